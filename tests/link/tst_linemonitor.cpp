// SPDX-License-Identifier: GPL-3.0-or-later
// The line monitor on the reply dispatcher: what each frame means, what
// became of each reply and of each run of dropped bytes, over a real
// pseudo-terminal with the test playing the board and against tarmisk-board
// on a noisy line; the history stays bounded.
#include "boardprocess.h"
#include "bytes.h"
#include "codec.h"
#include "comport.h"
#include "dispatcher.h"
#include "linemonitor.h"
#include "ptyboard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// The fields render as "4.660 mm up 25 °C 1.000 A" in the meanings test: 4660 shows as 4.660 mm, 1
// as up, 25 as °C and 1000 as 1.000 A.
const TMeasurement kMeasurement{4660, 1, 25, 1000, 0, {}};

// Encodes the measurement into its wire bytes. The incomplete row's text "7 of 15 bytes" shows
// that a whole frame is 15 bytes long.
QByteArray Measurement(const TMeasurement& m = kMeasurement)
{
    return Bytes(EncodeMeasurement(m));
}

// Each slot gets 100 times its index plus one, so index 0 holds 100. PwmDown is then overwritten
// with -300, so the rendering of a negative value is also checked.
TParameterValues SomeValues()
{
    TParameterValues v{};
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = std::int32_t(100 * (i + 1));
    v[PwmDownIndex] = -300;
    return v;
}

// The text expected for SomeValues, in index order. PwmDown shows -300, not the 1300 its index
// would give.
const char* kValuesText = "HighLimit 100, LowLimit 200, Tidle 300, Tstady 400, Tup 500, TupStd 600, Tdown 700, "
                          "tdownstd 800, PidP 900, PidI 1000, PidD 1100, PwmUp 1200, PwmDown -300, CurrLimit 1400";

// "fate|meaning" of each entry, oldest first.
QStringList Summary(const TLineMonitor& m)
{
    // Walks from FirstSeq up to EndSeq, so entries already pushed out by the capacity limit are
    // not listed.
    QStringList out;
    for (std::uint64_t s = m.FirstSeq(); s < m.EndSeq(); ++s)
        out << TLineMonitor::FateText(m.At(s).fate) + QLatin1Char('|') + m.At(s).meaning;
    return out;
}

// The console's end of a pseudo-terminal: port, dispatcher with a handler
// for every reply code but STOP's (a STOP answer has no handler), a monitor.
struct Line {
    TPtyBoard board;
    TComPort port;
    TRxBuffer rx{};
    // Declared after port and rx, so both exist before the dispatcher takes them by reference. The
    // monitor, declared last, is destroyed first and detaches while the dispatcher still lives.
    TReplyDispatcher dispatcher{port, rx};
    TLineMonitor monitor;
    int handled = 0;

    // The capacity bounds how many entries the monitor keeps. historyStaysBounded passes 50.
    explicit Line(std::size_t capacity = TLineMonitor::DefaultCapacity)
        : monitor(capacity)
    {
        TComPortSettings s;
        s.port = board.Path();
        port.SetSettings(s);
        port.Open();
        // 0xAF (stop) gets no handler, so the no-handler fate can arise. 0xCB gets the throwing
        // handler below instead of a counter.
        for (int code : {0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xCA, 0xCC, 0xEE})
            dispatcher.SetHandler(std::uint8_t(code), [this](std::uint8_t*) { ++handled; });
        // Used by the handler-failed row. The reply is listed as handled, then a second entry
        // records the failure with this message as its note.
        dispatcher.SetHandler(fcStoreFlash, [](std::uint8_t*) { throw std::runtime_error("flash is full"); });
        // Attached after every handler is in place. From now on, frames written through the port
        // and replies read back are both recorded.
        monitor.Attach(dispatcher);
    }

    // Writes a bare command frame straight to the port. This alone opens the request: rows that
    // send a reply without any Ask end up refused.
    void Ask(std::uint8_t code)
    {
        const TCommandFrame frame = MakeCommandFrame(code);
        port.Write(frame.data(), int(frame.size()));
    }
};

} // namespace

class TestLineMonitor : public QObject {
    Q_OBJECT
private slots:
    void meanings_data();
    void meanings();
    void fates_data();
    void fates();
    void stampsTimeOfDay();
    void historyStaysBounded();
    void detachStopsRecording();
    void noisyBoard();
};

// Pure rendering, with no line involved. The sent flag picks the reading: AC 02 AE written is
// "connect", received is "connect ack ok".
void TestLineMonitor::meanings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("meaning");

    const auto command = [](std::uint8_t code) { return Bytes(MakeCommandFrame(code)); };
    const auto ack = [](std::uint8_t code, std::uint8_t status) { return Bytes(MakeAckFrame(code, status)); };
    QByteArray parameters(qsizetype(ParameterFrameSize), 0);
    // The mode argument here is 1 while the expected text says mode 2. The row checks the
    // rendering as the codec produces it.
    EncodeParameterFrame(reinterpret_cast<std::uint8_t*>(parameters.data()), SomeValues(), 1);
    QByteArray dump(qsizetype(ParameterFrameSize), 0);
    EncodeParameterDump(reinterpret_cast<std::uint8_t*>(dump.data()), SomeValues(), 3);
    // Cut down to DumpReadSize, the length of a parameter dump as it is read back, from the full
    // parameter-frame buffer.
    dump.truncate(qsizetype(DumpReadSize));
    QByteArray badCheck = Measurement();
    // Flipping bit 4 of byte 5 leaves the leading code alone, so the frame is still named a
    // measurement but fails its check.
    badCheck[5] = char(badCheck[5] ^ 0x10);

    QTest::newRow("write request") << command(fcWriteRequest) << true << "write request";
    QTest::newRow("connect") << command(fcConnect) << true << "connect";
    QTest::newRow("disconnect") << command(fcDisconnect) << true << "disconnect";
    QTest::newRow("start") << command(fcStart) << true << "start";
    QTest::newRow("stop") << command(fcStop) << true << "stop";
    QTest::newRow("read parameters") << command(fcReadParameters) << true << "read parameters";
    QTest::newRow("store in flash") << command(fcStoreFlash) << true << "store in flash";
    QTest::newRow("reset parameters") << command(fcResetParameters) << true << "reset parameters";
    QTest::newRow("poll") << command(fcMeasure) << true << "measurement request";
    QTest::newRow("parameter frame") << parameters << true << QStringLiteral("parameters %1, mode 2").arg(kValuesText);
    // A sent frame with an unknown code is described only by its length.
    QTest::newRow("unknown frame") << Hex("01 02 03") << true << "unknown frame, 3 bytes";

    QTest::newRow("connect ack") << ack(fcConnect, ackOk) << false << "connect ack ok";
    QTest::newRow("connect refused") << ack(fcConnect, ackFailed) << false << "connect ack failed";
    // A status that is neither ok nor failed is shown as hex.
    QTest::newRow("odd status") << ack(fcDisconnect, 5) << false << "disconnect ack status 0x05";
    QTest::newRow("start ack") << ack(fcStart, ackOk) << false << "start ack ok";
    QTest::newRow("stop answer") << ack(fcStop, ackOk) << false << "stop ack ok";
    QTest::newRow("write request ack") << ack(fcWriteRequest, ackOk) << false << "write request ack ok";
    QTest::newRow("parameters ack") << ack(fcParameters, ackOk) << false << "parameters ack ok";
    QTest::newRow("flash ack") << ack(fcStoreFlash, ackOk) << false << "store in flash ack ok";
    QTest::newRow("reset ack") << ack(fcResetParameters, ackOk) << false << "reset parameters ack ok";
    QTest::newRow("measurement up") << Measurement() << false << "measurement 4.660 mm up 25 °C 1.000 A";
    QTest::newRow("measurement down") << Measurement({12, 2, 31, 2500, 0, {}}) << false
                                      << "measurement 0.012 mm down 31 °C 2.500 A";
    QTest::newRow("measurement still") << Measurement({0, 0, 0, 0, 0, {}}) << false
                                       << "measurement 0.000 mm direction 0 0 °C 0.000 A";
    QTest::newRow("dump") << dump << false << QStringLiteral("parameter dump %1, mode 3").arg(kValuesText);
    QTest::newRow("bad check") << badCheck << false << "measurement with a bad check";
    // Seven of the fifteen bytes: named by its code, with how much of it came.
    QTest::newRow("incomplete") << Measurement().left(7) << false << "incomplete measurement (7 of 15 bytes)";
    // Bytes after a complete reply are counted in the text, not decoded.
    QTest::newRow("reply and tail") << ack(fcConnect, ackOk) + Hex("7C 00 13") << false << "connect ack ok, then 3 bytes";
    // Bytes that start no known reply are only counted.
    QTest::newRow("one stray byte") << Hex("13") << false << "1 byte";
    QTest::newRow("noise") << Hex("00 FF 7C 13") << false << "4 bytes";
}

void TestLineMonitor::meanings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sent);
    QFETCH(QString, meaning);
    QCOMPARE(TLineMonitor::Meaning(bytes, sent), meaning);
}

// Each row lists the codes to write first, the bytes the board then sends, and the expected
// "fate|meaning" entries, oldest first.
void TestLineMonitor::fates_data()
{
    QTest::addColumn<QList<int>>("ask");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("entries");

    QByteArray badCheck = Measurement();
    badCheck[5] = char(badCheck[5] ^ 0x10);
    // Twenty bytes with no reply in them give one noise entry for the whole run.
    const QByteArray noise = Hex("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14");

    QTest::newRow("handled") << QList<int>{fcConnect} << Hex("AC 02 AE 7C")
                             << QStringList{"sent|connect", "handled|connect ack ok"};
    QTest::newRow("measurement") << QList<int>{fcMeasure} << Measurement()
                                 << QStringList{"sent|measurement request",
                                                "handled|measurement 4.660 mm up 25 °C 1.000 A"};
    // One byte ahead of the ack is dropped as stray, and the ack behind it is still handled.
    QTest::newRow("stray byte") << QList<int>{fcStart} << Hex("13 AE 02 AC")
                                << QStringList{"sent|start", "stray bytes dropped|1 byte", "handled|start ack ok"};
    // Two bytes after a complete ack are dropped as a trailer, recorded ahead of the handled
    // reply.
    QTest::newRow("trailer") << QList<int>{fcConnect} << Hex("AC 02 AE 01 02")
                             << QStringList{"sent|connect", "trailer dropped|2 bytes", "handled|connect ack ok"};
    QTest::newRow("check failed") << QList<int>{fcMeasure} << badCheck
                                  << QStringList{"sent|measurement request",
                                                 "check failed, dropped|measurement with a bad check"};
    QTest::newRow("noise") << QList<int>{} << noise << QStringList{"noise skipped|20 bytes"};
    QTest::newRow("unsolicited") << QList<int>{} << Hex("AC 02 AE")
                                 << QStringList{"unsolicited or late, refused|connect ack ok"};
    // No request is open, yet the fate is no handler rather than refused, because Line has no
    // handler for 0xAF.
    QTest::newRow("no handler") << QList<int>{} << Hex("AF 02 AD") << QStringList{"no handler|stop ack ok"};
    // Three entries: the reply is listed as handled before its handler throws, and the failure
    // follows as its own entry.
    QTest::newRow("handler failed") << QList<int>{fcStoreFlash} << Hex("CB 02 C9")
                                    << QStringList{"sent|store in flash", "handled|store in flash ack ok",
                                                   "handler failed|store in flash ack ok"};
    // Seven bytes and then silence: the partial frame goes stale and is dropped whole.
    QTest::newRow("stale") << QList<int>{fcMeasure} << Measurement().left(7)
                           << QStringList{"sent|measurement request",
                                          "stale bytes dropped|incomplete measurement (7 of 15 bytes)"};
}

// Runs each row over a real pseudo-terminal. QTRY polls for up to 3 s while the event loop reads
// the port.
void TestLineMonitor::fates()
{
    QFETCH(QList<int>, ask);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, entries);
    Line line;
    for (int code : ask)
        line.Ask(std::uint8_t(code));
    line.board.Send(reply);
    // The extra wait catches any late entry, such as a second fate for the same bytes.
    QTRY_COMPARE_WITH_TIMEOUT(Summary(line.monitor), entries, 3000);
    // Nothing more comes of it.
    QTest::qWait(50);
    QCOMPARE(Summary(line.monitor), entries);
    // Every entry carries bytes. BytesText is their uppercase, space-separated hex, and a note
    // appears only on a failed handler.
    for (std::uint64_t s = line.monitor.FirstSeq(); s < line.monitor.EndSeq(); ++s) {
        const TLineEntry& e = line.monitor.At(s);
        QVERIFY(!e.bytes.isEmpty());
        QCOMPARE(TLineMonitor::BytesText(e), QString::fromLatin1(e.bytes.toHex(' ').toUpper()));
        QCOMPARE(TLineMonitor::DirText(e), e.Sent() ? QStringLiteral("sent") : QStringLiteral("recv"));
        QCOMPARE(e.note.isEmpty(), e.fate != TLineFate::handlerFailed);
    }
    // The dropped bytes are the very bytes the board sent.
    const TLineEntry& last = line.monitor.At(line.monitor.EndSeq() - 1);
    // For dropped fates, the entry holds every byte of the reply, not just the part that was
    // examined.
    if (last.fate == TLineFate::noise || last.fate == TLineFate::checkFailed || last.fate == TLineFate::stale)
        QCOMPARE(last.bytes, reply);
    if (last.fate == TLineFate::handlerFailed)
        QCOMPARE(last.note, QStringLiteral("flash is full"));
}

void TestLineMonitor::stampsTimeOfDay()
{
    Line line;
    // before and after bracket the exchange, so the two wall stamps must fall between them.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    line.Ask(fcConnect);
    line.board.Send(Hex("AC 02 AE"));
    QTRY_COMPARE(line.monitor.Size(), std::size_t(2));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const TLineEntry& sent = line.monitor.At(0);
    // At takes a sequence number. A fresh monitor numbers from 0, so these are the sent frame and
    // its reply.
    const TLineEntry& reply = line.monitor.At(1);
    // Both clocks are read in whole milliseconds: a millisecond either way.
    QVERIFY2(sent.wallMs >= before - 1 && sent.wallMs <= reply.wallMs + 1,
             qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(sent.wallMs).arg(reply.wallMs)));
    // The reply carries the time its first byte came, not the time it was routed.
    QVERIFY(reply.wallMs <= after - TReplyDispatcher::SettleMs + 5);
    // TimeText is the time of day as HH:MM:SS.mmm.
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
    QVERIFY(time.match(TLineMonitor::TimeText(reply)).hasMatch());
    // A full line is tab-separated: time, direction, hex bytes, meaning, fate.
    QCOMPARE(TLineMonitor::Line(reply),
             TLineMonitor::TimeText(reply) + QStringLiteral("\trecv\tAC 02 AE\tconnect ack ok\thandled"));
}

// With capacity 50, 40 polls plus one answer give 41 entries. Thirty connects then raise EndSeq to
// 71, and 71 - 50 = 21 of the oldest are pushed out.
void TestLineMonitor::historyStaysBounded()
{
    Line line(50);
    QSignalSpy appended(&line.monitor, &TLineMonitor::Appended);
    for (int i = 0; i < 40; ++i)
        line.Ask(fcMeasure);
    line.board.Send(Measurement());
    QTRY_COMPARE(line.monitor.EndSeq(), std::uint64_t(41));
    QCOMPARE(appended.count(), 41);
    QCOMPARE(line.monitor.Size(), std::size_t(41));
    for (int i = 0; i < 30; ++i)
        line.Ask(fcConnect);
    // No wait is needed here: sent entries are already recorded once Write returns.
    QCOMPARE(line.monitor.EndSeq(), std::uint64_t(71));
    QCOMPARE(line.monitor.Size(), std::size_t(50));
    QCOMPARE(line.monitor.FirstSeq(), std::uint64_t(21));
    QCOMPARE(line.monitor.Overflowed(), std::uint64_t(21));
    // The oldest kept: the 22nd entry, a poll (the 41st was the measurement).
    QCOMPARE(line.monitor.At(21).seq, std::uint64_t(21));
    QCOMPARE(line.monitor.At(21).meaning, QStringLiteral("measurement request"));
    QVERIFY(line.monitor.At(21).poll);
    // Seq 40 is the measurement. It answers a poll, so it carries the poll flag like the requests
    // do.
    QCOMPARE(line.monitor.At(40).fate, TLineFate::handled);
    QVERIFY(line.monitor.At(40).poll);
    QVERIFY(!line.monitor.At(70).poll);
    // Clear empties the history but keeps the numbering, so the next entry is seq 71.
    line.monitor.Clear();
    QVERIFY(line.monitor.Empty());
    QCOMPARE(line.monitor.FirstSeq(), std::uint64_t(71));
    line.Ask(fcConnect);
    QCOMPARE(line.monitor.At(71).meaning, QStringLiteral("connect"));
}

void TestLineMonitor::detachStopsRecording()
{
    Line line;
    // Line's constructor attached the monitor, so the dispatcher starts with an observer.
    QVERIFY(line.dispatcher.HasObserver());
    line.monitor.Detach();
    QVERIFY(!line.monitor.Attached());
    QVERIFY(!line.dispatcher.HasObserver());
    line.Ask(fcConnect);
    // An ack with ten 0x13 bytes after it. Depending on how the framer judges the tail, either the
    // ack is handled or the whole run is a noise burst, so the sum below reaches 1 either way.
    line.board.Send(Hex("AC 02 AE 13 13 13 13 13 13 13 13 13 13"));
    QTRY_COMPARE(line.handled + int(line.dispatcher.FramerStats().noiseBursts), 1);
    QVERIFY(line.monitor.Empty());
    // A monitor that goes first takes its observer with it.
    {
        // Destroying an attached monitor removes its observer from the dispatcher.
        TLineMonitor passing;
        passing.Attach(line.dispatcher);
        QVERIFY(line.dispatcher.HasObserver());
    }
    QVERIFY(!line.dispatcher.HasObserver());
    line.Ask(fcConnect);
    // A dispatcher that goes first leaves the monitor detached.
    auto dispatcher = std::make_unique<TReplyDispatcher>(line.port, line.rx);
    TLineMonitor monitor;
    monitor.Attach(*dispatcher);
    QVERIFY(monitor.Attached());
    dispatcher.reset();
    QVERIFY(!monitor.Attached());
    // Detach on a monitor that is already detached is allowed.
    monitor.Detach();
}

void TestLineMonitor::noisyBoard()
{
    // The board process is given its own runtime directory, owner-only, and its own data home
    // inside the temporary directory.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    const QString log = dir.filePath(QStringLiteral("sent.log"));
    TBoardProcess board;
    // The board runs with the noise, corruption and seed options shown. It logs each frame it
    // built before any fault is applied, and keeps its flash in the temporary directory.
    QVERIFY2(board.Start({"--noise", "0.5", "--corrupt", "0.3", "--seed", "7", "--sent-log", log, "--flash",
                          dir.filePath(QStringLiteral("flash.json"))},
                         env),
             qPrintable(board.firstLine));

    TComPort port;
    TComPortSettings s;
    s.port = board.link;
    port.SetSettings(s);
    port.Open();
    TRxBuffer rx{};
    TReplyDispatcher dispatcher(port, rx);
    int measurements = 0;
    dispatcher.SetHandler(fcMeasure, [&](std::uint8_t*) { ++measurements; });
    TLineMonitor monitor;
    monitor.Attach(dispatcher);

    const int polls = 40;
    // Forty polls, 40 ms apart. The later 300 ms wait lets the last replies arrive before
    // detaching, and detaching before Stop keeps shutdown bytes out of the history.
    for (int i = 0; i < polls; ++i) {
        const TCommandFrame poll = MakeCommandFrame(fcMeasure);
        port.Write(poll.data(), int(poll.size()));
        QTest::qWait(40);
    }
    QTest::qWait(300);
    monitor.Detach();
    board.Stop();

    // What the board built, before its faults.
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QSet<QString> built;
    while (!file.atEnd()) {
        // Each log line is split on spaces. The first field is skipped, and the next
        // MeasurementFrameSize fields, joined, are compared with BytesText of handled entries.
        const QStringList parts = QString::fromLatin1(file.readLine()).simplified().split(QLatin1Char(' '));
        built.insert(parts.mid(1, int(MeasurementFrameSize)).join(QLatin1Char(' ')));
    }

    static const QRegularExpression shown(
        QStringLiteral("^measurement \\d+\\.\\d{3} mm (up|down|direction \\d+) \\d+ °C \\d+\\.\\d{3} A$"));
    int sent = 0;
    int handled = 0;
    std::uint64_t stray = 0;
    std::uint64_t trailer = 0;
    std::uint64_t dropped = 0;
    int checkFailed = 0;
    // Any fate outside these cases fails the test, with the whole monitor line printed.
    for (std::uint64_t i = monitor.FirstSeq(); i < monitor.EndSeq(); ++i) {
        const TLineEntry& e = monitor.At(i);
        switch (e.fate) {
        case TLineFate::sent:
            ++sent;
            QCOMPARE(e.meaning, QStringLiteral("measurement request"));
            QVERIFY(e.poll);
            break;
        case TLineFate::handled:
            ++handled;
            QVERIFY2(shown.match(e.meaning).hasMatch(), qPrintable(e.meaning));
            QVERIFY2(built.contains(TLineMonitor::BytesText(e)), qPrintable(TLineMonitor::BytesText(e)));
            QVERIFY(e.poll);
            break;
        case TLineFate::stray:
            stray += std::uint64_t(e.bytes.size());
            // A single stray entry never holds more than MaxStray bytes.
            QVERIFY(e.bytes.size() <= int(TReplyFramer::MaxStray));
            break;
        case TLineFate::trailer:
            trailer += std::uint64_t(e.bytes.size());
            break;
        case TLineFate::checkFailed:
            ++checkFailed;
            QVERIFY(e.meaning.contains(QStringLiteral("with a bad check")));
            // Bytes that failed their check, like stale and noise bytes, count toward the framer's
            // noiseBytes total, so all three are summed together.
            dropped += std::uint64_t(e.bytes.size());
            break;
        case TLineFate::noise:
        case TLineFate::stale:
            dropped += std::uint64_t(e.bytes.size());
            break;
        default:
            QFAIL(qPrintable(TLineMonitor::Line(e)));
        }
        QVERIFY(!e.bytes.isEmpty());
    }
    // Every frame written and every reply handed out is listed, and the
    // dropped bytes are exactly those the framer counted.
    QCOMPARE(sent, polls);
    // Handled entries must match the handler calls and the ledger's answered count for polls.
    QCOMPARE(handled, measurements);
    QCOMPARE(std::uint64_t(handled), dispatcher.Ledger().Counts(fcMeasure).answered);
    const TReplyFramer::TStats& stats = dispatcher.FramerStats();
    QCOMPARE(stray, stats.strayBytes);
    QCOMPARE(trailer, stats.trailerBytes);
    QCOMPARE(dropped, stats.noiseBytes);
    qInfo("%d polls: %d handled, %llu stray bytes, %d failed checks, %llu bytes of noise", polls, handled,
          (unsigned long long)stray, checkFailed, (unsigned long long)dropped);
    // A line this bad shows each kind.
    QVERIFY(handled > polls / 3);
    QVERIFY(stray > 0);
    QVERIFY(checkFailed > 0);
}

// A core application with no GUI: the event loop drives the port reads and the QTRY and qWait
// calls.
QTEST_GUILESS_MAIN(TestLineMonitor)
#include "tst_linemonitor.moc"
