// SPDX-License-Identifier: GPL-3.0-or-later
#include "boardapp.h"

#include "linerate.h"
#include "signalpipe.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

QString PhaseName(std::uint8_t phase)
{
    switch (phase) {
    case mpSettle:
        return QStringLiteral("settle");
    case mpUp:
        return QStringLiteral("up");
    case mpUpSteady:
        return QStringLiteral("steady at the top");
    case mpDown:
        return QStringLiteral("down");
    case mpDownSteady:
        return QStringLiteral("steady at the bottom");
    case mpIdle:
        return QStringLiteral("idle");
    default:
        return QStringLiteral("stopped");
    }
}

} // namespace

QString HexText(const std::uint8_t* data, std::size_t n)
{
    QString s;
    s.reserve(int(n * 3));
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            s += QLatin1Char(' ');
        s += QStringLiteral("%1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}

template <class F>
void TBoardApp::Guarded(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarmisk-board: %s\n", e.what());
        Shutdown(1);
    } catch (...) {
        std::fprintf(stderr, "tarmisk-board: unknown error\n");
        Shutdown(1);
    }
}

TBoardApp::TBoardApp(const TBoardOptions& options, QObject* parent)
    : QObject(parent), options_(options), shaper_(options.faults, StreamSeed(options.seed, 2)),
      scheduler_(options.schedule), noise_(StreamSeed(options.seed, 3)), noiseBaud_(options.faults.baud)
{
    // The log timestamps count from this point.
    clock_.start();
    staleTimer_.setSingleShot(true);
    outputTimer_.setSingleShot(true);
    // The output, hangup and schedule timers pace bytes and deadlines to the millisecond, so they
    // use the precise timer type.
    outputTimer_.setTimerType(Qt::PreciseTimer);
    hangupTimer_.setSingleShot(true);
    hangupTimer_.setTimerType(Qt::PreciseTimer);
    scheduleTimer_.setSingleShot(true);
    scheduleTimer_.setTimerType(Qt::PreciseTimer);
    // The noise goes out a millisecond's worth at a time, as a line carries it.
    noiseTimer_.setInterval(1);
    noiseTimer_.setTimerType(Qt::PreciseTimer);
    // The noise report fires once a second, which matches the "last second" that ReportNoise
    // reports.
    noiseReportTimer_.setInterval(1000);
    connect(&staleTimer_, &QTimer::timeout, this, [this] { Guarded([this] { ProcessFrames(); }); });
    connect(&outputTimer_, &QTimer::timeout, this, [this] { Guarded([this] { Flush(); }); });
    connect(&hangupTimer_, &QTimer::timeout, this, [this] { Guarded([this] { Hangup(); }); });
    connect(&scheduleTimer_, &QTimer::timeout, this, [this] { Guarded([this] { OnScheduled(); }); });
    connect(&noiseTimer_, &QTimer::timeout, this, [this] { Guarded([this] { OnNoiseTick(); }); });
    noiseStartTimer_.setSingleShot(true);
    connect(&noiseStartTimer_, &QTimer::timeout, this, [this] { Guarded([this] { StartNoise(); }); });
    connect(&noiseReportTimer_, &QTimer::timeout, this, [this] { Guarded([this] { ReportNoise(); }); });
}

TBoardApp::~TBoardApp()
{
    readNotifier_.reset();
    writeNotifier_.reset();
    ClosePty();
}

void TBoardApp::Log(const QString& text) const
{
    // Nothing is logged unless the board runs verbose. Each line carries seconds with milliseconds
    // and is flushed at once.
    if (!options_.verbose)
        return;
    std::fprintf(stderr, "[%9.3f] %s\n", double(clock_.elapsed()) / 1000.0, text.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool TBoardApp::Start(QString& error)
{
    // The signal pipe is created first; if it cannot be made, Start fails before any file or
    // terminal is opened.
    const int signalFd = TerminationSignalFd();
    if (signalFd < 0) {
        error = QStringLiteral("cannot create the signal pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // With SIGPIPE ignored, a write to a closed end returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!options_.sentLog.isEmpty()) {
        sentLog_.setFileName(options_.sentLog);
        // Unbuffered: every line is with the system as soon as it is written,
        // however the board ends.
        if (!sentLog_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            error = QStringLiteral("cannot open the sent log %1: %2").arg(options_.sentLog, sentLog_.errorString());
            return false;
        }
    }
    if (!options_.sentMeasurements.isEmpty()) {
        sentMeasurements_.setFileName(options_.sentMeasurements);
        if (!sentMeasurements_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            error = QStringLiteral("cannot open the sent measurements log %1: %2")
                        .arg(options_.sentMeasurements, sentMeasurements_.errorString());
            return false;
        }
    }
    // The notifier on the signal pipe turns a termination signal into a call to OnSignal inside
    // the event loop.
    signalNotifier_ = std::make_unique<QSocketNotifier>(signalFd, QSocketNotifier::Read);
    connect(signalNotifier_.get(), &QSocketNotifier::activated, this, [this] { Guarded([this] { OnSignal(); }); });

    char name[256] = {};
    // master_ is the board's end of the pseudo-terminal and slave_ is the console's end. name
    // receives the device path, which is printed and passed to the link.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Raw line: no echo, no translation, so every byte passes as sent. The
    // board keeps its own handle on the console's end open, so that the
    // console may close and reopen the port at will.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    device_ = QString::fromLocal8Bit(name);

    // The link is set up from the configured path and the device name. If that fails, Start stops
    // with the error that Create filled in.
    if (!link_.Create(options_.link, device_, error))
        return false;

    flash_ = std::make_unique<TFlashFile>(options_.flash.isEmpty() ? TFlashFile::DefaultPath() : options_.flash);
    board_ = std::make_unique<TBoard>(*flash_, options_.seed, NowMs());
    // An unreadable flash is reported on stderr whether or not the board runs verbose, and the
    // board carries on with factory values. A missing flash is not reported.
    if (board_->BootLoad().status == fsCorrupt) {
        std::fprintf(stderr, "tarmisk-board: the flash file %s cannot be read (%s); starting with factory values\n",
                     QFile::encodeName(flash_->Path()).constData(), board_->BootLoad().error.toLocal8Bit().constData());
    }

    readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, [this] { Guarded([this] { OnReadable(); }); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
    // The write notifier stays off until Flush leaves bytes that the line could not yet take.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, [this] { Guarded([this] { OnWritable(); }); });

    if (options_.hangupAfterS > 0)
        hangupTimer_.start(int(options_.hangupAfterS * 1000.0 + 0.5));
    scheduler_.Start(NowUs());
    ArmSchedule();

    std::printf("tarmisk-board: listening on %s (link %s)\n", name, QFile::encodeName(link_.Path()).constData());
    std::fflush(stdout);
    Log(QStringLiteral("flash %1, seed %2%3").arg(flash_->Path()).arg(options_.seed).arg(options_.silent ? QStringLiteral(", silent") : QString()));
    return true;
}

// The master descriptor is non-blocking, so this loop reads until EAGAIN. Bytes that arrive while
// the board runs silent or noise is armed are logged but never fed to the cutter.
void TBoardApp::OnReadable()
{
    if (master_ < 0)
        return;
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            const QString ignored = noiseArmed_        ? QStringLiteral("  (thrown away: pure noise)")
                                    : options_.silent ? QStringLiteral("  (silent)")
                                                      : QString();
            Log(QStringLiteral("<- %1%2").arg(HexText(buf, std::size_t(n)), ignored));
            if (!options_.silent && !noiseArmed_)
                cutter_.Feed(buf, std::size_t(n), NowMs());
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // For any other read error, the notifier is paused for 100 ms instead of firing again at
        // once.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // Not expected while the board holds the other end open; do not
            // spin on it.
            Log(QStringLiteral("read failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            readNotifier_->setEnabled(false);
            QTimer::singleShot(100, this, [this] {
                if (readNotifier_)
                    readNotifier_->setEnabled(true);
            });
        }
        break;
    }
    // Frames are processed after every wake-up, including one that read nothing.
    ProcessFrames();
}

// This also runs from the stale timer, so a partial frame can time out in the cutter without new
// bytes arriving.
void TBoardApp::ProcessFrames()
{
    if (!board_ || noiseArmed_)
        return;
    TIncomingFrame frame;
    while (cutter_.Next(frame, NowMs())) {
        const TBoardReply reply = board_->Handle(frame, NowMs());
        QString note = reply.note;
        if (frame.code == fcMeasure && !reply.bytes.empty())
            note += QStringLiteral(" (%1)").arg(PhaseName(reply.bytes[4]));
        // An empty reply, as for stop or an unknown code, is only logged. It is not sent, and the
        // scheduler is not told about it.
        if (reply.bytes.empty()) {
            Log(note);
            continue;
        }
        SendReply(reply.bytes, note, rkAnswer);
        // The scheduler learns of each answer after the answer has been handed to the shaper.
        scheduler_.Answered(reply.bytes, NowUs());
        // After START has been answered with pure noise configured, noise mode is armed and no
        // further frame in this pass is handled.
        if (frame.code == fcStart && options_.pureNoise.rate != TPureNoiseOptions::nrOff) {
            ArmPureNoise();
            break;
        }
    }
    if (const std::size_t skipped = cutter_.TakeSkipped())
        Log(QStringLiteral("skipped %1 bytes that begin no frame").arg(skipped));
    if (noiseArmed_) {
        // Whatever came after START is not answered either.
        cutter_.Clear();
        staleTimer_.stop();
    } else if (cutter_.Pending() > 0) {
        // For a pending partial frame, the timer wakes 1 ms after the cutter's stale time, and
        // never sooner than 1 ms: a stale time 5 ms ahead gives 6 ms.
        staleTimer_.start(int(std::max<std::int64_t>(1, cutter_.StaleAt() - NowMs() + 1)));
    }
    ArmSchedule();
    // Flush runs last, so a reply goes on the line in this same pass as far as the shaper lets it.
    Flush();
}

void TBoardApp::SendReply(const std::vector<std::uint8_t>& bytes, const QString& note, TReplyKind kind)
{
    // The line rate is read from the console's end on each reply, but only when baud pacing and
    // following the line rate are both on.
    if (options_.faults.baudPace && options_.followLineRate)
        shaper_.SetLineRate(LineRate(slave_));
    const TReplyShaper::TShaped shaped = shaper_.Push(bytes, NowUs());
    QStringList tags;
    if (shaped.dropped)
        tags << QStringLiteral("dropped");
    if (shaped.flippedByte >= 0)
        tags << QStringLiteral("corrupt");
    if (kind == rkRepeat)
        tags << QStringLiteral("repeat");
    if (kind == rkUnsolicited)
        tags << QStringLiteral("unsolicited");
    WriteSentLog(bytes, tags);

    const QString hex = HexText(bytes.data(), bytes.size());
    if (shaped.dropped) {
        Log(QStringLiteral("%1: reply %2 dropped").arg(note, hex));
        return;
    }
    QString faults;
    if (shaped.flippedByte >= 0)
        faults += QStringLiteral(", bit %1 of byte %2 flipped").arg(shaped.flippedBit).arg(shaped.flippedByte);
    if (shaped.stray) {
        const auto stray = std::uint8_t(options_.faults.stray);
        faults += QStringLiteral(", %1 right before it").arg(HexText(&stray, 1));
    }
    if (shaped.noiseBytes > 0)
        faults += QStringLiteral(", %1 stray bytes before it").arg(shaped.noiseBytes);
    if (shaped.pieces > 1)
        faults += QStringLiteral(", in %1 pieces").arg(shaped.pieces);
    Log(QStringLiteral("%1: reply %2%3").arg(note, hex, faults));
}

void TBoardApp::WriteSentLog(const std::vector<std::uint8_t>& bytes, const QStringList& tags)
{
    // The measurements log receives only the lines that SentMeasurementLine makes, which are empty
    // for frames that are not measurements. The sent log then takes every frame as milliseconds,
    // hex and tags.
    if (sentMeasurements_.isOpen()) {
        const QString line = SentMeasurementLine(NowMs(), bytes, tags);
        const QByteArray text = line.toLatin1() + '\n';
        if (!line.isEmpty() && sentMeasurements_.write(text) != text.size())
            Log(QStringLiteral("cannot write the sent measurements log: %1").arg(sentMeasurements_.errorString()));
    }
    if (!sentLog_.isOpen())
        return;
    QString line = QString::number(NowMs()) + QLatin1Char(' ') + HexText(bytes.data(), bytes.size());
    if (!tags.isEmpty())
        line += QLatin1Char(' ') + tags.join(QLatin1Char(' '));
    line += QLatin1Char('\n');
    const QByteArray text = line.toLatin1();
    if (sentLog_.write(text) != text.size())
        Log(QStringLiteral("cannot write the sent log: %1").arg(sentLog_.errorString()));
}

QString SentMeasurementLine(std::int64_t ms, const std::vector<std::uint8_t>& bytes, const QStringList& tags)
{
    // The line is empty for anything shorter than a measurement frame, for a frame that does not
    // begin with the measure code, and for one that DecodeMeasurement rejects.
    if (bytes.size() < MeasurementFrameSize || bytes[0] != fcMeasure)
        return {};
    const auto m = DecodeMeasurement(bytes.data());
    if (!m)
        return {};
    QString line = QStringLiteral("%1 %2 distance=%3 direction=%4 temperature=%5 current=%6")
                       .arg(ms)
                       .arg(HexText(bytes.data(), bytes.size()))
                       .arg(m->distance)
                       .arg(m->direction)
                       .arg(m->temperature)
                       .arg(m->current);
    if (!tags.isEmpty())
        line += QLatin1Char(' ') + tags.join(QLatin1Char(' '));
    return line;
}

void TBoardApp::OnScheduled()
{
    if (!board_ || noiseArmed_)
        return;
    for (const TReplyScheduler::TDue& due : scheduler_.TakeDue(NowUs())) {
        // A console that does not read cannot make the board pile them up.
        if (shaper_.Queued() + backlog_.size() > MaxBacklog) {
            Log(QStringLiteral("the line is full: %1 %2 not made")
                    .arg(due.repeat ? QStringLiteral("repeat of") : QStringLiteral("unasked"))
                    .arg(due.code, 2, 16, QLatin1Char('0')));
            continue;
        }
        if (due.repeat) {
            SendReply(due.bytes, QStringLiteral("repeat"), rkRepeat);
            continue;
        }
        const TBoardReply reply = board_->Unasked(due.code, NowMs());
        QString note = reply.note;
        if (due.code == fcMeasure && !reply.bytes.empty())
            note += QStringLiteral(" (%1)").arg(PhaseName(reply.bytes[4]));
        // An unasked code that gives no bytes is neither sent nor logged.
        if (!reply.bytes.empty())
            SendReply(reply.bytes, note, rkUnsolicited);
    }
    ArmSchedule();
    Flush();
}

void TBoardApp::ArmSchedule()
{
    if (noiseArmed_ || master_ < 0 || scheduler_.Idle()) {
        scheduleTimer_.stop();
        return;
    }
    const std::int64_t waitUs = scheduler_.NextDueUs() - NowUs();
    // The wait is rounded up to whole milliseconds and held between 0 and INT_MAX, so 1500 µs
    // becomes 2 ms and an overdue item fires at once.
    scheduleTimer_.start(int(std::clamp<std::int64_t>((waitUs + 999) / 1000, 0, INT_MAX)));
}

void TBoardApp::Flush()
{
    // While noise runs, the noise code owns the line and Flush writes nothing.
    if (master_ < 0 || noiseRunning_)
        return;
    // Bytes that the shaper has made due join the backlog, and the backlog is written until the
    // non-blocking line stops taking bytes.
    const std::vector<std::uint8_t> due = shaper_.TakeDue(NowUs());
    backlog_.insert(backlog_.end(), due.begin(), due.end());
    std::size_t done = 0;
    while (done < backlog_.size()) {
        const ssize_t n = ::write(master_, backlog_.data() + done, backlog_.size() - done);
        if (n > 0) {
            Log(QStringLiteral("-> %1").arg(HexText(backlog_.data() + done, std::size_t(n))));
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // On EAGAIN or any other error, writing stops and the rest waits for the write notifier.
        break;
    }
    backlog_.erase(backlog_.begin(), backlog_.begin() + std::ptrdiff_t(done));
    // The backlog is held to MaxBacklog by dropping its oldest bytes.
    if (backlog_.size() > MaxBacklog) {
        const std::size_t lost = backlog_.size() - MaxBacklog;
        backlog_.erase(backlog_.begin(), backlog_.begin() + std::ptrdiff_t(lost));
        Log(QStringLiteral("the console does not read: %1 bytes lost").arg(lost));
    }
    writeNotifier_->setEnabled(!backlog_.empty());
    // Bytes that the shaper holds for later wake the output timer at their due time, rounded up to
    // whole milliseconds.
    if (!shaper_.Empty()) {
        const std::int64_t waitUs = shaper_.NextDueUs() - NowUs();
        outputTimer_.start(int(std::max<std::int64_t>(0, (waitUs + 999) / 1000)));
    }
    // Once noise is armed and everything queued has gone out, noise starts after
    // QuietBeforeNoiseMs of quiet. The isActive test keeps later Flush calls from restarting that
    // delay.
    if (noiseArmed_ && !noiseRunning_ && shaper_.Empty() && backlog_.empty() && !noiseStartTimer_.isActive())
        noiseStartTimer_.start(QuietBeforeNoiseMs);
}

void TBoardApp::OnWritable()
{
    // The notifier goes off first. In answer mode Flush turns it back on while bytes remain; in
    // noise mode only the max rate keeps it on.
    writeNotifier_->setEnabled(false);
    if (!noiseRunning_) {
        Flush();
        return;
    }
    WriteNoise();
    // At "max" the line takes more as soon as it has room: the notifier says
    // when, so a full line costs nothing.
    writeNotifier_->setEnabled(master_ >= 0 && options_.pureNoise.rate == TPureNoiseOptions::nrMax);
}

void TBoardApp::ArmPureNoise()
{
    // Stopping the scheduler ends unasked replies and repeats. The noise itself starts later, from
    // Flush.
    noiseArmed_ = true;
    scheduler_.Stop();
    scheduleTimer_.stop();
    Log(QStringLiteral("START answered: from now on nothing but noise"));
}

double TBoardApp::NoiseBytesPerS()
{
    switch (options_.pureNoise.rate) {
    case TPureNoiseOptions::nrFixed:
        return options_.pureNoise.bytesPerS;
    case TPureNoiseOptions::nrLine:
        if (options_.followLineRate) {
            if (const int baud = LineRate(slave_); baud > 0)
                noiseBaud_ = baud;
        }
        return double(noiseBaud_) / 10.0;
    default:
        return 0;
    }
}

void TBoardApp::StartNoise()
{
    noiseRunning_ = true;
    // The output timer is stopped because Flush no longer writes once noise runs.
    outputTimer_.stop();
    noise_.Begin(NowUs());
    if (options_.pureNoise.rate == TPureNoiseOptions::nrMax) {
        Log(QStringLiteral("noise as fast as the line takes it"));
        writeNotifier_->setEnabled(true);
    } else {
        Log(QStringLiteral("noise at %1 bytes a second").arg(NoiseBytesPerS()));
        noiseTimer_.start();
    }
    if (options_.verbose)
        noiseReportTimer_.start();
}

void TBoardApp::OnNoiseTick()
{
    if (master_ < 0)
        return;
    // Due gives the bytes owed at the current rate since Begin. They are appended to noiseOut_,
    // and as much as the line takes is written.
    noise_.Fill(noise_.Due(NowUs(), NoiseBytesPerS()), noiseOut_);
    WriteNoise();
    // The line keeps its pace whether the console reads or not: what it
    // cannot take is gone.
    if (noiseOut_.size() > TNoiseSource::MaxChunk) {
        const std::size_t lost = noiseOut_.size() - TNoiseSource::MaxChunk;
        noiseOut_.erase(noiseOut_.begin(), noiseOut_.begin() + std::ptrdiff_t(lost));
        noiseLost_ += lost;
    }
}

void TBoardApp::ReportNoise()
{
    Log(QStringLiteral("noise: %1 bytes sent in the last second%2")
            .arg(noiseSent_)
            .arg(noiseLost_ ? QStringLiteral(", %1 lost: the console does not read").arg(noiseLost_) : QString()));
    // The counts are reset at each report, so each report covers one second.
    noiseSent_ = noiseLost_ = 0;
}

void TBoardApp::WriteNoise()
{
    if (master_ < 0)
        return;
    // At the max rate an empty buffer is refilled with a full chunk, so each writable signal has
    // bytes to write.
    if (noiseOut_.empty() && options_.pureNoise.rate == TPureNoiseOptions::nrMax)
        noise_.Fill(TNoiseSource::MaxChunk, noiseOut_);
    std::size_t done = 0;
    while (done < noiseOut_.size()) {
        const ssize_t n = ::write(master_, noiseOut_.data() + done, noiseOut_.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    noiseOut_.erase(noiseOut_.begin(), noiseOut_.begin() + std::ptrdiff_t(done));
    noiseSent_ += done;
}

void TBoardApp::OnSignal()
{
    // The signals taken from the pipe are written to the log.
    Log(QStringLiteral("signal %1: stopping").arg(TakeTerminationSignals()));
    Shutdown(0);
}

void TBoardApp::Hangup()
{
    Log(QStringLiteral("hanging up"));
    // The hangup is announced on stdout, where a watching process can see it, and the board then
    // exits with code 0.
    std::printf("tarmisk-board: hung up %s\n", device_.toLocal8Bit().constData());
    std::fflush(stdout);
    Shutdown(0);
}

// The descriptors are set to -1, so later calls to OnReadable, Flush, OnNoiseTick and WriteNoise
// return early, and a second call closes nothing.
void TBoardApp::ClosePty()
{
    // Only disabled here: this may run inside one of their own signals.
    if (readNotifier_)
        readNotifier_->setEnabled(false);
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

void TBoardApp::Shutdown(int exitCode)
{
    // The timers are stopped first, so no timer callback can run against the closed terminal. exit
    // asks the event loop to end with the code; it returns here and does not stop the process at
    // once.
    staleTimer_.stop();
    outputTimer_.stop();
    hangupTimer_.stop();
    scheduleTimer_.stop();
    noiseTimer_.stop();
    noiseStartTimer_.stop();
    noiseReportTimer_.stop();
    link_.Remove();
    ClosePty();
    QCoreApplication::exit(exitCode);
}
