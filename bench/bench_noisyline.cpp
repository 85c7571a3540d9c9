// SPDX-License-Identifier: GPL-3.0-or-later
// What the console does on a bad line: the main window, connected to a
// tarmisk-board on a pseudo-terminal, polling, while the board's line adds
// faults. Each case prints what the operator would have seen.
//
//   bench_noisyline [CASE...] [--minutes M] [--board PATH]
//
// Cases (all of them when none is named):
//   clean        a clean line: every measurement the board sent is shown;
//   mild         --noise 0.05 --corrupt 0.02 --split: the share shown;
//   noisy        --noise 0.3 --corrupt 0.3 --split: no value shown that the
//                board did not send (the board logs every reply it made, with
//                its faults; shown values are matched byte for byte);
//   pure-noise   after START the line carries only random bytes at the line
//                rate: no measurement, dump, connect or disconnect, and no
//                parameter frame may come of it;
//   repeat       the board repeats its AA 02 A8 for 10 s after a write
//                request: one parameter frame per Write click, one box for a
//                panel that cannot be written, and how long the display
//                stalls at most;
//   paced        the line at the pace of 9600 baud: how long replies take,
//                the gaps inside and between them as the console reads them,
//                and every measurement shown;
//   garbage-cpu  random bytes as fast as the line takes them: CPU of the
//                console, beside a bare QSerialPort reader of the same flood
//                (5 runs after a warm-up each; min / median / max, ratio of
//                the medians).
// --minutes sets the length of the clean, mild, noisy and pure-noise soaks
// (defaults 2, 2, 10, 10). BOARD is the tarmisk-board program (default:
// $TARMISK_BOARD, else ../tools/board/tarmisk-board beside this program).
// Settings, links, flash and logs live in a temporary folder.
#include "benchloop.h"
#include "codec.h"
#include "mainform.h"
#include "parameterfields.h"
#include "prompt.h"
#include "recordingprompt.h"
#include "setpanel.h"
#include "advspinedit.h"
#include "radiogroup.h"
#include "vrshadowbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>


namespace {

QString gBoardProgram;
QTemporaryDir* gHome = nullptr;
int gRun = 0;

double CpuSeconds()
{
    return CpuNow().Total();
}

QString Hex(const std::uint8_t* p, std::size_t n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)).toHex(' ').toUpper());
}

// One line of the board's sent log.
struct TSent {
    QString hex;
    bool dropped = false;
    bool corrupt = false;
};

struct TBoard {
    QProcess process;
    QString link;
    QString log;

    bool Start(const QStringList& faults)
    {
        ++gRun;
        link = gHome->filePath(QStringLiteral("board-%1").arg(gRun));
        log = gHome->filePath(QStringLiteral("sent-%1.log").arg(gRun));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(gBoardProgram, QStringList{QStringLiteral("--link"), link, QStringLiteral("--flash"),
                                                 gHome->filePath(QStringLiteral("flash-%1.json").arg(gRun)),
                                                 QStringLiteral("--sent-log"), log, QStringLiteral("--seed"),
                                                 QString::number(gRun)}
                                         + faults);
        return process.waitForStarted(5000) && RunUntil([this] { return QFileInfo::exists(link); }, 5000);
    }

    void Stop()
    {
        process.terminate();
        process.waitForFinished(5000);
    }

    // The measurements in the log, first 14 bytes (the checked ones) in hex.
    QList<TSent> Measurements() const
    {
        QList<TSent> out;
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        while (!f.atEnd()) {
            const QString line = QString::fromLatin1(f.readLine()).trimmed();
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() < 16 || parts[1] != QLatin1String("EE"))
                continue;
            TSent s;
            s.hex = parts.mid(1, 14).join(QLatin1Char(' '));
            s.dropped = parts.contains(QStringLiteral("dropped"));
            s.corrupt = parts.contains(QStringLiteral("corrupt"));
            out << s;
        }
        return out;
    }
};

// The console and what it did.
struct TConsole {
    std::unique_ptr<TMainForm> form;
    QStringList shown;        // measurements shown, first 14 bytes in hex
    int parameterFrames = 0;  // 32-byte frames written
    int indicatorChanges = 0; // connect and disconnect acknowledgements acted on

    TRecordingPrompt& Prompt() { return static_cast<TRecordingPrompt&>(::Prompt()); }

    bool Open(const QString& port)
    {
        SetPrompt(std::make_unique<TRecordingPrompt>());
        form = std::make_unique<TMainForm>();
        TComPortSettings s = form->ComPort1.Settings();
        s.port = port;
        form->ComPort1.SetSettings(s);
        form->show();
        QObject::connect(form.get(), &TMainForm::MeasurementAccepted, [this] {
            // The stream is emitted while the reply is in the receive buffer.
            shown << Hex(form->rx_byte.data(), 14);
        });
        QObject::connect(&form->ComPort1, &TComPort::OnWritten, [this](const QByteArray& b) {
            parameterFrames += b.size() == int(ParameterFrameSize);
        });
        // As an operator does on a bad line: click again when no answer comes.
        for (int attempt = 0; attempt < 20; ++attempt) {
            form->Connect->click();
            if (RunUntil([this] { return form->IndicatorConnected(); }, 1500))
                return true;
        }
        return false;
    }

    bool Start()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (form->StartStop->text() == QLatin1String("STOP"))
                form->StartStop->click(); // STOP, so that the next click starts again
            form->StartStop->click();
            if (RunUntil([this] { return form->MeasureTimer.isActive(); }, 1500))
                return true;
        }
        return false;
    }

    // Asks the board to disconnect, which stops the poll, and lets the last
    // replies come in.
    void Finish()
    {
        if (form->IndicatorConnected())
            form->Connect->click();
        RunFor(1500);
    }

    std::uint64_t Answered(std::uint8_t code) const { return form->Dispatcher().Ledger().Counts(code).answered; }
    std::uint64_t Refused() const { return form->Dispatcher().Ledger().Total().refused; }

    void Close()
    {
        form.reset();
        SetPrompt(nullptr);
    }
};

struct TSoak {
    int sent = 0;      // measurements the board put on the line
    int clean = 0;     // of them, not corrupted
    int shown = 0;
    int genuine = 0;   // shown and sent uncorrupted
    int phantoms = 0;  // shown and never sent so
    double seconds = 0;
};

TSoak Compare(const TConsole& c, const TBoard& b, double seconds)
{
    TSoak s;
    s.seconds = seconds;
    QSet<QString> genuine;
    for (const TSent& m : b.Measurements()) {
        if (m.dropped)
            continue;
        ++s.sent;
        if (!m.corrupt) {
            ++s.clean;
            genuine.insert(m.hex);
        }
    }
    s.shown = int(c.shown.size());
    for (const QString& h : c.shown) {
        if (genuine.contains(h))
            ++s.genuine;
        else
            ++s.phantoms;
    }
    return s;
}

void PrintSoak(const char* name, const TSoak& s, const TConsole& c)
{
    const auto& fs = c.form->Dispatcher().FramerStats();
    std::printf("%-10s %6.1f min: board sent %d measurements (%d uncorrupted); console showed %d: %d genuine, "
                "%d never sent (phantoms)\n",
                name, s.seconds / 60.0, s.sent, s.clean, s.shown, s.genuine, s.phantoms);
    std::printf("           shown / sent %.2f %%, shown / sent uncorrupted %.2f %%; replies refused %llu; "
                "stray bytes %llu, tails %llu, noise %llu bytes in %llu bursts\n",
                s.sent ? 100.0 * s.genuine / s.sent : 0.0, s.clean ? 100.0 * s.genuine / s.clean : 0.0,
                (unsigned long long)c.Refused(), (unsigned long long)fs.strayBytes,
                (unsigned long long)fs.trailerBytes, (unsigned long long)fs.noiseBytes,
                (unsigned long long)fs.noiseBursts);
    std::fflush(stdout);
}

int Soak(const char* name, const QStringList& faults, double minutes)
{
    TBoard b;
    if (!b.Start(faults))
        return std::printf("%s: the board did not start\n", name), 1;
    TConsole c;
    if (!c.Open(b.link) || !c.Start())
        return std::printf("%s: the board did not answer connect and START\n", name), 1;
    QElapsedTimer clock;
    clock.start();
    RunFor(int(minutes * 60000));
    c.Finish();
    b.Stop();
    const TSoak s = Compare(c, b, double(clock.elapsed()) / 1000.0);
    PrintSoak(name, s, c);
    c.Close();
    return 0;
}

int PureNoise(double minutes)
{
    TBoard b;
    if (!b.Start({QStringLiteral("--pure-noise"), QStringLiteral("line")}))
        return std::printf("pure-noise: the board did not start\n"), 1;
    TConsole c;
    if (!c.Open(b.link) || !c.Start())
        return std::printf("pure-noise: the board did not answer connect and START\n"), 1;
    // From here on the line carries nothing but noise.
    const std::uint64_t connects = c.Answered(fcConnect), disconnects = c.Answered(fcDisconnect);
    const int framesBefore = c.parameterFrames;
    QStringList panel;
    for (std::size_t i = 0; i < pfCount; ++i)
        panel << c.form->SetPanel->Field(TParamField(i)).Text();
    const int mode = c.form->SetPanel->Mode().ItemIndex();
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = CpuSeconds();
    RunFor(int(minutes * 60000));
    const double cpu = CpuSeconds() - cpu0;
    const double seconds = double(clock.elapsed()) / 1000.0;
    const auto& fs = c.form->Dispatcher().FramerStats();
    bool panelSame = c.form->SetPanel->Mode().ItemIndex() == mode;
    for (std::size_t i = 0; i < pfCount; ++i)
        panelSame = panelSame && c.form->SetPanel->Field(TParamField(i)).Text() == panel[qsizetype(i)];
    std::printf("pure-noise %6.1f min of random bytes at the line rate (%llu bytes): measurements shown %d, "
                "dumps taken %llu (panel %s), connect/disconnect changes %llu, parameter frames sent %d, "
                "boxes %d\n",
                seconds / 60.0, (unsigned long long)fs.noiseBytes, int(c.shown.size()),
                (unsigned long long)c.Answered(fcReadParameters), panelSame ? "unchanged" : "CHANGED",
                (unsigned long long)(c.Answered(fcConnect) - connects + c.Answered(fcDisconnect) - disconnects),
                c.parameterFrames - framesBefore, int(c.Prompt().boxes.size()));
    std::printf("           indicator \"%s\"; replies framed %llu, refused %llu; CPU %.2f %% of one core\n",
                qPrintable(c.form->Connect->text()), (unsigned long long)fs.replies,
                (unsigned long long)c.Refused(), 100.0 * cpu / seconds);
    std::fflush(stdout);
    b.Stop();
    c.Close();
    return 0;
}

// The longest the event loop went without running a 10 ms timer, while
// `during` runs the loop.
struct TStallMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    TStallMeter()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
};

int Repeat()
{
    TBoard b;
    if (!b.Start({QStringLiteral("--repeat"), QStringLiteral("AA"), QStringLiteral("--repeat-for"),
                  QStringLiteral("10")}))
        return std::printf("repeat: the board did not start\n"), 1;
    TConsole c;
    if (!c.Open(b.link))
        return std::printf("repeat: the board did not answer connect\n"), 1;
    TStallMeter stall;
    // A panel that can be written.
    c.form->WriteVcm->click();
    RunFor(11000);
    const int goodFrames = c.parameterFrames;
    // A panel that cannot: an empty field.
    c.form->SetPanel->Field(pfHighLimit).SetText(QString());
    c.Prompt().Clear();
    c.form->WriteVcm->click();
    RunFor(11000);
    std::printf("repeat     AA 02 A8 repeated every 10 ms for 10 s after each write request: good panel, 1 click: "
                "%d parameter frame(s) sent; empty field, 1 click: %d frame(s), %d box(es); replies refused %llu; "
                "longest display stall %lld ms\n",
                goodFrames, c.parameterFrames - goodFrames, int(c.Prompt().boxes.size()),
                (unsigned long long)c.Refused(), (long long)stall.worst);
    std::fflush(stdout);
    b.Stop();
    c.Close();
    return 0;
}

// The board's line read raw at 9600 baud: each request's reply, chunk by
// chunk as reads deliver it.
int Paced()
{
    TBoard b;
    if (!b.Start({QStringLiteral("--baud-pace")}))
        return std::printf("paced: the board did not start\n"), 1;
    QSerialPort port;
    port.setPortName(b.link);
    if (!port.open(QIODevice::ReadWrite))
        return std::printf("paced: cannot open the line\n"), 1;
    port.setBaudRate(9600);
    std::vector<qint64> replyMs, insideGapUs;
    qint64 minBetweenUs = -1;
    QElapsedTimer clock;
    clock.start();
    qint64 lastReplyEndUs = -1;
    for (const std::uint8_t code : {fcConnect, fcReadParameters, fcMeasure}) {
        const std::size_t want = code == fcReadParameters ? ParameterFrameSize
                                 : code == fcMeasure      ? MeasurementFrameSize
                                                          : AckFrameSize;
        for (int i = 0; i < 40; ++i) {
            const TCommandFrame f = MakeCommandFrame(code);
            port.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
            port.waitForBytesWritten(1000);
            const qint64 sentUs = clock.nsecsElapsed() / 1000;
            qint64 got = 0, lastUs = -1;
            while (got < qint64(want) && port.waitForReadyRead(1000)) {
                const qint64 now = clock.nsecsElapsed() / 1000;
                if (lastUs >= 0)
                    insideGapUs.push_back(now - lastUs);
                else if (lastReplyEndUs >= 0)
                    minBetweenUs = minBetweenUs < 0 ? now - lastReplyEndUs : std::min(minBetweenUs, now - lastReplyEndUs);
                lastUs = now;
                got += port.readAll().size();
            }
            replyMs.push_back((lastUs - sentUs + 999) / 1000);
            lastReplyEndUs = lastUs;
            QThread::msleep(5);
        }
    }
    std::sort(replyMs.begin(), replyMs.end());
    std::sort(insideGapUs.begin(), insideGapUs.end());
    const auto pct = [](const std::vector<qint64>& v, double p) {
        return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
    };
    std::printf("paced      9600 baud: request to last byte of the reply: median %lld ms, max %lld ms "
                "(ack, dump, measurement, 40 each)\n",
                (long long)pct(replyMs, 0.5), (long long)replyMs.back());
    std::printf("           gaps between reads inside a reply: median %.2f ms, 99th %.2f ms, max %.2f ms; "
                "shortest quiet before a reply %.2f ms\n",
                double(pct(insideGapUs, 0.5)) / 1000.0, double(pct(insideGapUs, 0.99)) / 1000.0,
                insideGapUs.empty() ? 0.0 : double(insideGapUs.back()) / 1000.0, double(minBetweenUs) / 1000.0);
    port.close();
    b.Stop();

    // And the console on that line.
    TBoard b2;
    if (!b2.Start({QStringLiteral("--baud-pace")}))
        return 1;
    TConsole c;
    if (!c.Open(b2.link) || !c.Start())
        return std::printf("paced: the board did not answer connect and START\n"), 1;
    QElapsedTimer soak;
    soak.start();
    RunFor(60000);
    c.Finish();
    b2.Stop();
    PrintSoak("paced", Compare(c, b2, double(soak.elapsed()) / 1000.0), c);
    c.Close();
    return 0;
}

std::vector<double> gConsoleCpu, gBareCpu;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int GarbageCpu()
{
    const int runMs = 12000;
    // The CPU share of this process while the board floods the line, once
    // `open` has its reader on it.
    const auto measure = [runMs](const std::function<bool(TBoard&)>& open) -> double {
        TBoard b;
        if (!b.Start({QStringLiteral("--pure-noise"), QStringLiteral("max")}) || !open(b))
            return -1;
        RunFor(1000); // the answer to START, the quiet line, then the flood
        const double cpu0 = CpuSeconds();
        QElapsedTimer t;
        t.start();
        RunFor(runMs);
        const double share = 100.0 * (CpuSeconds() - cpu0) / (double(t.elapsed()) / 1000.0);
        b.Stop();
        return share;
    };
    for (int run = 0; run <= 5; ++run) {
        // The console: connected and polling, then the flood.
        TConsole c;
        const double console = measure([&c](TBoard& b) { return c.Open(b.link) && c.Start(); });
        c.Close();
        // The reference: a bare QSerialPort that reads and throws away the
        // same flood.
        QSerialPort port;
        const double bare = measure([&port](TBoard& b) {
            port.setPortName(b.link);
            if (!port.open(QIODevice::ReadWrite))
                return false;
            QObject::connect(&port, &QSerialPort::readyRead, &port, [&port] { port.readAll(); });
            for (const std::uint8_t code : {fcConnect, fcStart}) {
                const TCommandFrame f = MakeCommandFrame(code);
                port.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
            }
            return true;
        });
        port.close();
        if (console < 0 || bare < 0)
            return std::printf("garbage-cpu: the board did not answer\n"), 1;
        if (run > 0) {
            gConsoleCpu.push_back(console);
            gBareCpu.push_back(bare);
        }
    }
    const auto mm = [](const std::vector<double>& v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    std::printf("garbage-cpu random bytes as fast as the line takes them, %d runs of %d s after a warm-up:\n",
                int(gConsoleCpu.size()), runMs / 1000);
    std::printf("           console    CPU %% of one core: min %.2f median %.2f max %.2f\n", mm(gConsoleCpu).first,
                Median(gConsoleCpu), mm(gConsoleCpu).second);
    std::printf("           bare reader CPU %% of one core: min %.2f median %.2f max %.2f; ratio of medians %.2f\n",
                mm(gBareCpu).first, Median(gBareCpu), mm(gBareCpu).second,
                Median(gBareCpu) > 0 ? Median(gConsoleCpu) / Median(gBareCpu) : 0.0);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    gHome = &home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QStringList cases;
    double minutes = -1;
    gBoardProgram = qEnvironmentVariable("TARMISK_BOARD");
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--minutes") && i + 1 < args.size())
            minutes = args[++i].toDouble();
        else if (args[i] == QLatin1String("--board") && i + 1 < args.size())
            gBoardProgram = args[++i];
        else
            cases << args[i];
    }
    if (gBoardProgram.isEmpty())
        gBoardProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/board/tarmisk-board");
    if (!QFileInfo(gBoardProgram).isExecutable()) {
        std::fprintf(stderr, "bench_noisyline: no board program at %s\n", qPrintable(gBoardProgram));
        return 1;
    }
    if (cases.isEmpty())
        cases = {"clean", "mild", "noisy", "pure-noise", "repeat", "paced", "garbage-cpu"};
    const auto len = [minutes](double byDefault) { return minutes > 0 ? minutes : byDefault; };
    const QStringList split{QStringLiteral("--split")};
    int failed = 0;
    for (const QString& c : cases) {
        if (c == QLatin1String("clean"))
            failed += Soak("clean", {}, len(2));
        else if (c == QLatin1String("mild"))
            failed += Soak("mild", split + QStringList{"--noise", "0.05", "--corrupt", "0.02"}, len(2));
        else if (c == QLatin1String("noisy"))
            failed += Soak("noisy", split + QStringList{"--noise", "0.3", "--corrupt", "0.3"}, len(10));
        else if (c == QLatin1String("pure-noise"))
            failed += PureNoise(len(10));
        else if (c == QLatin1String("repeat"))
            failed += Repeat();
        else if (c == QLatin1String("paced"))
            failed += Paced();
        else if (c == QLatin1String("garbage-cpu"))
            failed += GarbageCpu();
        else {
            std::fprintf(stderr, "bench_noisyline: unknown case %s\n", qPrintable(c));
            return 1;
        }
    }
    return failed ? 1 : 0;
}
