// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated board: its logic on its own (input cutting, motion, faults,
// options), and the program itself over its real pseudo-terminal.
#include "board.h"
#include "boardapp.h"
#include "boardprocess.h"
#include "boardtesthelpers.h"
#include "codec.h"
#include "cutter.h"
#include "flash.h"
#include "framer.h"
#include "motion.h"
#include "noise.h"
#include "options.h"
#include "ptyboard.h"
#include "scheduler.h"
#include "shaper.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSet>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {





// A stream of whole replies, back to back and undamaged, cut by their codes;
// false when a byte begins no reply or the last one is cut short.
bool SplitReplies(const QByteArray& stream, QList<QByteArray>& replies)
{
    // Walks the stream one reply at a time: the byte at the current offset is read as a code,
    // LineLength gives its length on the line, and the offset moves past it. For example, AC 02 AE
    // AD 02 AF splits into two three-byte replies. A code with a ReplyLength of 0 (no reply), a
    // reply running past the end, or a failed check stops the walk with false.
    qsizetype at = 0;
    while (at < stream.size()) {
        const auto code = std::uint8_t(stream[at]);
        const qsizetype n = LineLength(code);
        if (ReplyLength(code) == 0 || at + n > stream.size() ||
            !IsReplyCheckValid(U8(stream) + at, ReplyLength(code)))
            return false;
        // The replies so far stay in the list even when a later step returns false.
        replies << stream.mid(at, n);
        at += n;
    }
    return true;
}

// Whether the bytes end in a good reply with this code.
bool EndsWithReply(const QByteArray& got, std::uint8_t code)
{
    // Looks only at the last LineLength(code) bytes, so stray or noise bytes before the reply do
    // not matter. With AC and a three-byte reply, 5A AC 02 AE passes because its last three bytes
    // start with AC and pass the check.
    const qsizetype n = LineLength(code);
    return got.size() >= n && std::uint8_t(got[got.size() - n]) == code &&
           IsReplyCheckValid(U8(got) + got.size() - n, ReplyLength(code));
}

// The running sample count a measurement carries in bytes 8-9.
int SampleCount(const QByteArray& measurement)
{
    // Big-endian: byte 8 is the high byte, so 01 02 gives 258.
    return (int(std::uint8_t(measurement[8])) << 8) | int(std::uint8_t(measurement[9]));
}

// CPU time a process has used so far, in seconds.
double CpuSeconds(qint64 pid)
{
    // Returns -1 when the stat file cannot be read; the caller treats a negative start value as a
    // failed check.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Past the name in parentheses: state is field 0, utime 11, stime 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // Both times are in clock ticks, so 25 + 5 ticks at 100 ticks a second gives 0.3 s.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The bytes the board sends for a read of factory parameters, built with the same encoder the
// tests decode with. The unsolicited-dump row compares against them.
QByteArray FactoryDump()
{
    QByteArray dump(qsizetype(ParameterFrameSize), 0);
    EncodeParameterDump(reinterpret_cast<std::uint8_t*>(dump.data()), FactoryParameters().values,
                        FactoryParameters().mode);
    return dump;
}

// Mostly the ends of the 0..65535 range, with -32768 in one place, so that writing and reading
// back checks every field at its bounds.
const TParameterValues kExtremes = {65535, 0, 65535, 0, 1, 65535, 2, 0, 65535, 0, 0, 65535, -32768, 65535};

// Quick motion: a cycle in about a second.
const TParameterValues kQuick = {6000, 1000, 200, 100, 400, 100, 400, 100, 10, 2, 1, 900, -100, 900};




} // namespace

// Lets QTest::addColumn and QFETCH carry TParameterValues in data rows.
Q_DECLARE_METATYPE(TParameterValues)

class TestBoard : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before each test function and each data row, so every run gets its own
    // temporary directory.
    void init();
    // Runs after each test function, even a failed one.
    void cleanup();


    // ---- The program over its pseudo-terminal ----
    void helpDocumentsEveryOption_data();
    void helpDocumentsEveryOption();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();
    void commandAnswers_data();
    void commandAnswers();
    void dumpAndMeasurementShapes();
    void writeThenReadGivesSameValues_data();
    void writeThenReadGivesSameValues();
    void storeChangeResetRestoresStored();
    void resetWithoutFlashGivesFactoryValues();
    void flashStoreIsAtomic();
    void flashStoreFailureAnswersFailed_data();
    void flashStoreFailureAnswersFailed();
    void corruptFlashIsKeptAndRefused();
    void measurementsWhileMoving_data();
    void measurementsWhileMoving();
    void seedGivesSameMeasurements();
    void dropLosesReplies();
    void silentNeverAnswers();
    void corruptFlipsOneBit();
    void noisePutsStrayBytesBeforeReplies();
    void splitDeliversInPieces();
    void delayHoldsReplies();
    void baudPaceTakesLineTime_data();
    void baudPaceTakesLineTime();
    void faultyLineStillReadsParameters();
    void pureNoiseAfterStart_data();
    void pureNoiseAfterStart();
    void pureNoiseIsSeededNoise();
    void strayBytePrecedesReplies_data();
    void strayBytePrecedesReplies();
    void repeatResendsAnswers_data();
    void repeatResendsAnswers();
    void repeatTakesTheNewAnswer();
    void unsolicitedRepliesArrive_data();
    void unsolicitedRepliesArrive();
    void sentLogRecordsEveryReply();
    void sentLogThatCannotBeOpened();
    void hangupClosesLineAndLink();
    void defaultLinksAreNumbered();
    void deadLinkIsReplaced();
    void explicitLink();
    void signalRemovesLink_data();
    void signalRemovesLink();
    void serialPortReopens();

private:
    // The board is owned by boards_; the returned pointer is null when the program did not start
    // or its line could not be opened.
    TBoardProcess* StartBoard(const QStringList& args, bool open = true);
    QProcessEnvironment Environment() const;
    // The directory the board makes its links in, below the XDG_RUNTIME_DIR that Environment sets.
    QString RuntimeLinkDir() const { return dir_->path() + QStringLiteral("/runtime/tarmisk-boards"); }
    QString FlashPath() const { return dir_->path() + QStringLiteral("/flash.json"); }
    void WriteParameters(TBoardProcess& b, const TParameterValues& values, int modeIndex);
    TParameterDump ReadParameters(TBoardProcess& b);
    // Runs the program to its end and returns its standard output; the exit code comes back
    // through exitCode.
    QByteArray RunBoard(const QStringList& args, int& exitCode, QByteArray* err = nullptr);

    std::unique_ptr<QTemporaryDir> dir_;
    // Each entry's destructor closes the test's end of the line and stops the program.
    std::vector<std::unique_ptr<TBoardProcess>> boards_;
};

void TestBoard::init()
{
    // A fresh directory for each test, so flash files, logs and links of one test never reach the
    // next.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir().mkpath(dir_->path() + QStringLiteral("/runtime")));
    // Owner-only permissions, as the XDG base directory rules ask of a runtime directory.
    QFile::setPermissions(dir_->path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestBoard::cleanup()
{
    // The boards go first: stopping them while their link directory and flash file still exist
    // lets them tidy up before the directory is deleted.
    boards_.clear();
    dir_.reset();
}

QProcessEnvironment TestBoard::Environment() const
{
    // Starts from the test's own environment so that PATH and the like are kept, then moves the
    // runtime and data directories into the temporary directory. Links then land under
    // runtime/tarmisk-boards, and the default flash file under data/tarmisk-board.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_->path() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_->path() + QStringLiteral("/data"));
    return env;
}

TBoardProcess* TestBoard::StartBoard(const QStringList& args, bool open)
{
    auto b = std::make_unique<TBoardProcess>();
    // On failure, logs the first line read and the program's error output, so a failing QVERIFY(b)
    // can be traced.
    if (!b->Start(args, Environment())) {
        qWarning("board did not start: %s %s", qPrintable(b->firstLine),
                 b->process ? b->process->readAllStandardError().constData() : "");
        return nullptr;
    }
    // open is false for tests that open the line themselves, at a chosen speed or through
    // QSerialPort.
    if (open && !b->Open()) {
        qWarning("cannot open %s", qPrintable(b->link));
        // The unique_ptr b goes out of scope here, and its destructor stops the program that did
        // start.
        return nullptr;
    }
    boards_.push_back(std::move(b));
    return boards_.back().get();
}

QByteArray TestBoard::RunBoard(const QStringList& args, int& exitCode, QByteArray* err)
{
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(BoardProgram(), args);
    // Five seconds at most. A program that is still running is killed and reported as exit code -1
    // with no output.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        exitCode = -1;
        return {};
    }
    // A crash also reports -1, so a test for exit code 2 or 1 cannot pass on a signal death.
    exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (err)
        *err = p.readAllStandardError();
    return p.readAllStandardOutput();
}

void TestBoard::WriteParameters(TBoardProcess& b, const TParameterValues& values, int modeIndex)
{
    // Each step is acknowledged with status 02, its own code first. A failed compare here returns
    // only from this helper, and the calling test goes on already marked failed.
    QCOMPARE(b.Exchange(Command(fcWriteRequest), 3), Hex("AA 02 A8"));
    QCOMPARE(b.Exchange(ParameterFrame(values, modeIndex), 3), Hex("AB 02 A9"));
}

TParameterDump TestBoard::ReadParameters(TBoardProcess& b)
{
    // A dump is 32 bytes with the code first and FrameEnd last. Anything else, or a dump that does
    // not decode, gives an empty TParameterDump, so the caller's comparison fails.
    const QByteArray dump = b.Exchange(Command(fcReadParameters), 32);
    if (dump.size() != 32 || std::uint8_t(dump[0]) != fcReadParameters || std::uint8_t(dump[31]) != FrameEnd)
        return {};
    const auto d = DecodeParameterDump(U8(dump));
    return d ? *d : TParameterDump{};
}

// ---------------------------------------------------------------------------
// The board's logic

void TestBoard::helpDocumentsEveryOption_data()
{
    // One row per option, so a missing option is named in the failing row.
    QTest::addColumn<QString>("option");
    for (const char* o : {"--link", "--flash", "--seed", "--terminator", "--drop", "--corrupt", "--split", "--delay",
                          "--noise", "--baud-pace", "--baud", "--hangup-after", "--silent", "--verbose", "--help",
                          "--pure-noise", "--stray", "--stray-chance", "--stray-codes", "--repeat", "--repeat-every",
                          "--repeat-for", "--unsolicited", "--unsolicited-every", "--sent-log"})
        QTest::newRow(o) << QString::fromLatin1(o);
}

void TestBoard::helpDocumentsEveryOption()
{
    QFETCH(QString, option);
    int code = 0;
    const QString help = QString::fromLocal8Bit(RunBoard({"--help"}, code));
    QCOMPARE(code, 0);
    // The option and a description on its line.
    const QRegularExpression re(QStringLiteral("\\n\\s+(-\\w, )?%1( <\\w+>)?\\s+\\w").arg(QRegularExpression::escape(option)));
    QVERIFY2(re.match(help).hasMatch(), qPrintable(help));
}

void TestBoard::badOptionsAreRefused_data()
{
    // Each row holds one bad value or an option used without the one it needs.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("probability") << QStringList{"--corrupt", "2"};
    QTest::newRow("unknown") << QStringList{"--warp"};
    QTest::newRow("pure noise rate") << QStringList{"--pure-noise", "-5"};
    QTest::newRow("stray byte") << QStringList{"--stray", "G1"};
    QTest::newRow("stray chance without stray") << QStringList{"--stray-chance", "1"};
    QTest::newRow("stray codes") << QStringList{"--stray", "AD", "--stray-codes", "AF"};
    QTest::newRow("repeat code") << QStringList{"--repeat", "7C"};
    QTest::newRow("repeat every") << QStringList{"--repeat", "EE", "--repeat-every", "x"};
    QTest::newRow("repeat for") << QStringList{"--repeat", "EE", "--repeat-for", "-1"};
    QTest::newRow("unsolicited code") << QStringList{"--unsolicited", "EE,"};
    QTest::newRow("unsolicited every") << QStringList{"--unsolicited", "EE", "--unsolicited-every", "600001"};
    QTest::newRow("sent log") << QStringList{"--sent-log", ""};
}

void TestBoard::badOptionsAreRefused()
{
    QFETCH(QStringList, args);
    int code = 0;
    QByteArray err;
    const QByteArray out = RunBoard(args, code, &err);
    // Refused options exit with 2, which keeps them apart from run-time failures, which exit with
    // 1.
    QCOMPARE(code, 2);
    QVERIFY(out.isEmpty());
    QVERIFY(err.contains("tarmisk-board: "));
    // mid(2) drops the leading "--" of the first argument, so the message has to name that option.
    QVERIFY2(err.contains(args.first().mid(2).toLatin1()), err.constData()); // names the option
    // Refusal comes before the board sets up its line, so no link may appear.
    QVERIFY(!QFileInfo::exists(RuntimeLinkDir() + QStringLiteral("/board")));
}

void TestBoard::commandAnswers_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("send");
    QTest::addColumn<QByteArray>("answer");

    // Flipping one bit in byte 30 breaks the frame's check while keeping its shape, so the board
    // answers AB 01 AA, where a good frame gets 02.
    QByteArray badFrame = ParameterFrame(kSetA, 1);
    badFrame[30] = char(badFrame[30] ^ 0x01);
    const QStringList none;
    QTest::newRow("connect") << none << Command(fcConnect) << Hex("AC 02 AE");
    QTest::newRow("disconnect") << none << Command(fcDisconnect) << Hex("AD 02 AF");
    QTest::newRow("write request") << none << Command(fcWriteRequest) << Hex("AA 02 A8");
    QTest::newRow("parameter frame") << none << ParameterFrame(kSetA, 1) << Hex("AB 02 A9");
    QTest::newRow("parameter frame bad check") << none << badFrame << Hex("AB 01 AA");
    QTest::newRow("start") << none << Command(fcStart) << Hex("AE 02 AC");
    QTest::newRow("stop has no answer") << none << Command(fcStop) << QByteArray();
    QTest::newRow("store") << none << Command(fcStoreFlash) << Hex("CB 02 C9");
    QTest::newRow("reset") << none << Command(fcResetParameters) << Hex("CC 02 CE");
    // Bytes that begin no frame are skipped, the connect frame inside is found, and the trailing
    // 7C ends it.
    QTest::newRow("connect after line noise") << none << Hex("00 FF 7C 13 AC 02 AE 7C") << Hex("AC 02 AE");
    QTest::newRow("connect without terminator") << none << Hex("AC 02 AE") << Hex("AC 02 AE");
    // AC 03 AE does not pass the check, so it is dropped without an answer, unlike the AC 02 AE
    // above.
    QTest::newRow("broken frame has no answer") << none << Hex("AC 03 AE 7C") << QByteArray();
    // --terminator adds a 7C after each acknowledgement.
    QTest::newRow("terminator after ack") << QStringList{"--terminator"} << Command(fcConnect) << Hex("AC 02 AE 7C");
    QTest::newRow("terminator after parameter ack")
        << QStringList{"--terminator"} << ParameterFrame(kSetA, 1) << Hex("AB 02 A9 7C");
}

void TestBoard::commandAnswers()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, send);
    QFETCH(QByteArray, answer);
    TBoardProcess* b = StartBoard(args + QStringList{"--flash", FlashPath()});
    QVERIFY(b);
    QByteArray got;
    // An empty answer means none is expected, so the test listens for 300 ms and must hear
    // nothing.
    if (answer.isEmpty()) {
        b->Send(send);
        got = b->Collect(300);
    } else {
        // Exchange reads answer.size() bytes and then 60 ms more, so a reply longer than expected
        // shows in the compare.
        got = b->Exchange(send, answer.size());
    }
    QCOMPARE(got.toHex(' '), answer.toHex(' '));
    // The board goes on answering.
    const QByteArray connected = args.contains(QStringLiteral("--terminator")) ? Hex("AC 02 AE 7C") : Hex("AC 02 AE");
    QCOMPARE(b->Exchange(Command(fcConnect), connected.size()), connected);
}

void TestBoard::dumpAndMeasurementShapes()
{
    // Each pass starts its own board, and without --flash, so it uses the default flash file in
    // the test's data directory, which does not exist yet.
    for (const bool terminator : {false, true}) {
        TBoardProcess* b = StartBoard(terminator ? QStringList{"--terminator"} : QStringList{});
        QVERIFY(b);
        // A fresh board without flash holds the factory values.
        const QByteArray dump = b->Exchange(Command(fcReadParameters), 32);
        // Exchange reads 32 bytes and then 60 ms more, so a 33rd byte would show here if
        // --terminator added one to a dump.
        QCOMPARE(dump.size(), 32); // a dump ends in 7C anyway
        QCOMPARE(std::uint8_t(dump[0]), std::uint8_t(fcReadParameters));
        QCOMPARE(std::uint8_t(dump[31]), FrameEnd);
        const auto d = DecodeParameterDump(U8(dump));
        QVERIFY(d);
        QVERIFY(SameParameters(*d, FactoryParameters()));

        // Asks for 15 bytes and the 60 ms that follow take in the terminator, so the size tells
        // whether one came.
        const QByteArray m = b->Exchange(Command(fcMeasure), 15);
        QCOMPARE(m.size(), terminator ? 16 : 15);
        if (terminator)
            QCOMPARE(std::uint8_t(m[15]), FrameEnd);
        QCOMPARE(std::uint8_t(m[0]), std::uint8_t(fcMeasure));
        const auto s = DecodeMeasurement(U8(m));
        QVERIFY(s);
        QCOMPARE(int(s->direction), 0); // not moving
        QCOMPARE(int(s->distance), 2000); // resting at LowLimit
        QCOMPARE(int(s->temperature), 55);
    }
}

void TestBoard::writeThenReadGivesSameValues_data()
{
    // modeIndex is 0, 1 or 2 for Single, Repeat and Oscillation.
    QTest::addColumn<TParameterValues>("values");
    QTest::addColumn<int>("modeIndex");
    QTest::newRow("Single") << kSetA << 0;
    QTest::newRow("Repeat") << kSetB << 1;
    QTest::newRow("Oscillation") << kSetA << 2;
    QTest::newRow("extremes") << kExtremes << 2;
}

void TestBoard::writeThenReadGivesSameValues()
{
    QFETCH(TParameterValues, values);
    QFETCH(int, modeIndex);
    TBoardProcess* b = StartBoard({"--flash", FlashPath()});
    QVERIFY(b);
    WriteParameters(*b, values, modeIndex);
    TParameterDump d = ReadParameters(*b);
    QCOMPARE(Describe(d.values), Describe(values));
    QCOMPARE(int(d.mode), modeIndex + 1); // the mode byte as written

    // A frame with a bad check is refused and changes nothing.
    QByteArray bad = ParameterFrame(kSetB == values ? kSetA : kSetB, 0);
    // Bit 0x40 of byte 9 is flipped, so the check fails while the length stays right.
    bad[9] = char(bad[9] ^ 0x40);
    QCOMPARE(b->Exchange(bad, 3), Hex("AB 01 AA"));
    d = ReadParameters(*b);
    QCOMPARE(Describe(d.values), Describe(values));
    QCOMPARE(int(d.mode), modeIndex + 1);
}

void TestBoard::storeChangeResetRestoresStored()
{
    {
        TBoardProcess* b = StartBoard({"--flash", FlashPath()});
        QVERIFY(b);
        // Written with mode index 1, which reads back as mode 2; that is why the dumps below
        // expect Dump(kSetA, 2).
        WriteParameters(*b, kSetA, 1);
        QCOMPARE(b->Exchange(Command(fcStoreFlash), 3), Hex("CB 02 C9"));
        WriteParameters(*b, kSetB, 2);
        QVERIFY(SameParameters(ReadParameters(*b), Dump(kSetB, 3)));
        // RESET reloads the set that was stored, not the factory values.
        QCOMPARE(b->Exchange(Command(fcResetParameters), 3), Hex("CC 02 CE"));
        QVERIFY(SameParameters(ReadParameters(*b), Dump(kSetA, 2)));
        // Stops the first board before the second starts on the same flash file.
        boards_.clear();
    }
    // The flash outlives the board: the next one boots with what was stored.
    TBoardProcess* b = StartBoard({"--flash", FlashPath()});
    QVERIFY(b);
    QVERIFY(SameParameters(ReadParameters(*b), Dump(kSetA, 2)));
    QFile f(FlashPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    TParameterDump stored;
    QString error;
    // The file on disk is checked with TFlashFile::Parse too, not only through the board.
    QVERIFY2(TFlashFile::Parse(f.readAll(), stored, error), qPrintable(error));
    QVERIFY(SameParameters(stored, Dump(kSetA, 2)));
}

void TestBoard::resetWithoutFlashGivesFactoryValues()
{
    // No --flash: the default file in the user's data directory, not there yet.
    TBoardProcess* b = StartBoard({});
    QVERIFY(b);
    // Mode index 0 and a different set, so that the reset has something to undo.
    WriteParameters(*b, kSetB, 0);
    QCOMPARE(b->Exchange(Command(fcResetParameters), 3), Hex("CC 02 CE"));
    QVERIFY(SameParameters(ReadParameters(*b), FactoryParameters()));
    QCOMPARE(b->Exchange(Command(fcStoreFlash), 3), Hex("CB 02 C9"));
    // Storing without --flash creates the default file below XDG_DATA_HOME.
    QVERIFY(QFileInfo::exists(dir_->path() + QStringLiteral("/data/tarmisk-board/flash.json")));
}

void TestBoard::flashStoreIsAtomic()
{
    TBoardProcess* b = StartBoard({"--flash", FlashPath()});
    QVERIFY(b);
    WriteParameters(*b, kSetA, 0);
    QCOMPARE(b->Exchange(Command(fcStoreFlash), 3), Hex("CB 02 C9"));
    QFile before(FlashPath());
    // before stays open across the second store. On Linux an open file keeps its contents when a
    // new file replaces its name, so reading it later still gives the first set; a rewrite in
    // place would show the second set or a mix of both.
    QVERIFY(before.open(QIODevice::ReadOnly));

    WriteParameters(*b, kSetB, 1);
    QCOMPARE(b->Exchange(Command(fcStoreFlash), 3), Hex("CB 02 C9"));

    // The new contents went in by replacing the file, not by rewriting it:
    // a reader of the old file still sees the old set, whole.
    TParameterDump p;
    QString error;
    QVERIFY2(TFlashFile::Parse(before.readAll(), p, error), qPrintable(error));
    QVERIFY(SameParameters(p, Dump(kSetA, 1)));
    QFile after(FlashPath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QVERIFY2(TFlashFile::Parse(after.readAll(), p, error), qPrintable(error));
    QVERIFY(SameParameters(p, Dump(kSetB, 2)));
    // No temporary file left behind.
    const QStringList files = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, QStringList{QStringLiteral("flash.json")});
}

void TestBoard::flashStoreFailureAnswersFailed_data()
{
    QTest::addColumn<QString>("kind");
    // A file stands where the flash file's directory should be, so the path beneath it cannot be
    // made.
    QTest::newRow("directory is a file") << "file";
    // The flash path itself is a directory, so no file can be written there.
    QTest::newRow("path is a directory") << "dir";
}

void TestBoard::flashStoreFailureAnswersFailed()
{
    QFETCH(QString, kind);
    QString path;
    if (kind == QLatin1String("file")) {
        QFile f(dir_->path() + QStringLiteral("/plain"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a directory");
        path = f.fileName() + QStringLiteral("/flash.json");
    } else {
        path = dir_->path() + QStringLiteral("/adir");
        QVERIFY(QDir().mkpath(path));
    }
    TBoardProcess* b = StartBoard({"--flash", path});
    QVERIFY(b);
    WriteParameters(*b, kSetA, 0);
    // CB 01 CA, where 02 means the store succeeded.
    QCOMPARE(b->Exchange(Command(fcStoreFlash), 3), Hex("CB 01 CA"));
    // RAM is untouched and the board carries on.
    QVERIFY(SameParameters(ReadParameters(*b), Dump(kSetA, 1)));
    QCOMPARE(b->Exchange(Command(fcConnect), 3), Hex("AC 02 AE"));
}

void TestBoard::corruptFlashIsKeptAndRefused()
{
    {
        QFile f(FlashPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A flash file the board cannot accept, holding a value over 65535.
        f.write("{\"format\": \"tarmisk-board flash\", \"version\": 1, \"HighLimit\": 99999}");
    }
    TBoardProcess* b = StartBoard({"--flash", FlashPath()});
    QVERIFY(b);
    // The board boots on factory values when the flash cannot be read.
    QVERIFY(SameParameters(ReadParameters(*b), FactoryParameters()));
    WriteParameters(*b, kSetB, 1);
    // RESET answers 01 and leaves the parameters in RAM as they were: kSetB with mode index 1,
    // read back as mode 2.
    QCOMPARE(b->Exchange(Command(fcResetParameters), 3), Hex("CC 01 CD"));
    QVERIFY(SameParameters(ReadParameters(*b), Dump(kSetB, 2)));
    QFile f(FlashPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("99999")); // left as it was
    // Standard error is read only after the program has ended, so all of it is there.
    b->process->terminate();
    QVERIFY(b->process->waitForFinished(3000));
    QVERIFY(b->process->readAllStandardError().contains("cannot be read"));
}

void TestBoard::measurementsWhileMoving_data()
{
    // One row for each mode index.
    QTest::addColumn<int>("modeIndex");
    QTest::newRow("Single") << 0;
    QTest::newRow("Repeat") << 1;
    QTest::newRow("Oscillation") << 2;
}

void TestBoard::measurementsWhileMoving()
{
    QFETCH(int, modeIndex);
    TBoardProcess* b = StartBoard({"--flash", FlashPath()});
    QVERIFY(b);
    // kQuick moves fast enough that up and down moves both fall within the 1.8 s window.
    WriteParameters(*b, kQuick, modeIndex);
    QCOMPARE(b->Exchange(Command(fcStart), 3), Hex("AE 02 AC"));
    QElapsedTimer clock;
    clock.start();
    struct TSample {
        qint64 at;
        TMeasurement m;
    };
    std::vector<TSample> samples;
    // About 1.8 s of polling, with 15 ms between a reply and the next request.
    while (clock.elapsed() < 1800) {
        // The board samples after the request left: at this time or later.
        const qint64 asked = clock.elapsed();
        b->Send(Command(fcMeasure));
        const QByteArray r = b->Receive(15, 1000);
        QCOMPARE(r.size(), 15);
        const auto m = DecodeMeasurement(U8(r));
        QVERIFY(m);
        samples.push_back({asked, *m});
        QThread::msleep(15);
    }
    // More than 30 samples, so every phase of the motion is seen several times.
    QVERIFY(samples.size() > 30);

    int maxCurrent = 0;
    bool sawUp = false, sawDown = false, restAfterMoving = false;
    std::vector<std::vector<int>> upRuns;
    int previousDirection = -1;
    // Every sample must stay within the written limits. Samples that move up are gathered into
    // runs of consecutive ones, and the direction before each sample marks where a new run starts.
    for (const auto& s : samples) {
        const TMeasurement& m = s.m;
        QVERIFY2(m.distance >= kQuick[piLowLimit] && m.distance <= kQuick[piHighLimit],
                 qPrintable(QString::number(m.distance)));
        QVERIFY2(m.current <= kQuick[piCurrLimit], qPrintable(QString::number(m.current)));
        QVERIFY(m.direction <= 2);
        QVERIFY(m.temperature >= 55 && m.temperature <= 90);
        if (m.direction == 1) {
            if (previousDirection != 1)
                upRuns.emplace_back();
            upRuns.back().push_back(m.distance);
        }
        // Only samples taken while moving count toward the peak current.
        if (m.direction != 0)
            maxCurrent = std::max<int>(maxCurrent, m.current);
        // Set once a resting sample comes after any move up.
        restAfterMoving |= (sawUp && m.direction == 0);
        sawUp |= m.direction == 1;
        sawDown |= m.direction == 2;
        previousDirection = m.direction;
    }
    QVERIFY(sawUp && sawDown);
    // The coil has to draw more than half its limit while moving, so a board whose current stays
    // near zero fails.
    QVERIFY2(maxCurrent > kQuick[piCurrLimit] / 2, qPrintable(QString::number(maxCurrent)));
    // A run of three or more up samples must end higher than it began; shorter runs may fall
    // between two readings.
    for (const auto& run : upRuns)
        if (run.size() >= 3)
            QVERIFY(run.back() > run.front());
    // Oscillation never rests once it moves; the others rest between moves.
    QCOMPARE(restAfterMoving, modeIndex != 2);
    if (modeIndex == 0) {
        // One cycle of 1.1 s, then the bar stays at the bottom, the coil off.
        int resting = 0;
        for (const auto& s : samples)
            if (s.at > 1400) {
                QCOMPARE(int(s.m.direction), 0);
                QVERIFY(s.m.current <= 2);
                QVERIFY(qAbs(int(s.m.distance) - kQuick[piLowLimit]) <= 1);
                ++resting;
            }
        // At least five resting samples, so the check above cannot pass on no samples at all.
        QVERIFY(resting >= 5);
    }

    // STOP holds the bar where it is.
    b->Send(Command(fcStop));
    // Gives the board time to stop before the readings are taken.
    QThread::msleep(50);
    std::vector<TMeasurement> held;
    for (int i = 0; i < 4; ++i) {
        const QByteArray r = b->Exchange(Command(fcMeasure), 15);
        QCOMPARE(r.size(), 15);
        held.push_back(*DecodeMeasurement(U8(r)));
        QThread::msleep(100);
    }
    for (const auto& m : held) {
        QCOMPARE(int(m.direction), 0);
        QVERIFY(m.current <= 2);
        // All four readings stay within 2 of the first.
        QVERIFY(qAbs(int(m.distance) - int(held.front().distance)) <= 2);
    }
}

void TestBoard::seedGivesSameMeasurements()
{
    // Each run starts its own board with the given seed and takes 12 measurements. The trailing
    // Collect(60) adds anything more that arrives, so the size check also proves nothing extra
    // came.
    auto run = [this](const char* seed) {
        TBoardProcess* b = StartBoard({"--seed", seed, "--flash", FlashPath()});
        QByteArray all;
        if (!b)
            return all;
        for (int i = 0; i < 12; ++i) {
            b->Send(Command(fcMeasure));
            all += b->Receive(15, 2000);
        }
        return all + b->Collect(60); // and nothing more
    };
    const QByteArray a = run("7");
    // 12 measurements of 15 bytes each make 180 bytes.
    QCOMPARE(a.size(), 12 * 15);
    QCOMPARE(run("7"), a);
    // A different seed must give different bytes, so the seed is really used.
    QVERIFY(run("8") != a);
}

void TestBoard::dropLosesReplies()
{
    // --drop 1 loses every reply.
    TBoardProcess* b = StartBoard({"--drop", "1", "--flash", FlashPath()});
    QVERIFY(b);
    for (std::uint8_t code : {fcConnect, fcReadParameters, fcMeasure}) {
        b->Send(Command(code));
        QCOMPARE(b->Collect(250), QByteArray());
    }
    // The commands themselves were carried out: the parameters went in.
    b->Send(Command(fcWriteRequest));
    b->Send(ParameterFrame(kSetB, 1));
    b->Send(Command(fcStoreFlash));
    // The write request, the frame and the store still take effect even though none is answered.
    QCOMPARE(b->Collect(300), QByteArray());
    QFile f(FlashPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    TParameterDump p;
    QString error;
    QVERIFY(TFlashFile::Parse(f.readAll(), p, error));
    // The stored set is kSetB with mode index 1, which reads back as mode 2.
    QVERIFY(SameParameters(p, Dump(kSetB, 2)));
}

void TestBoard::silentNeverAnswers()
{
    TBoardProcess* b = StartBoard({"--silent", "--flash", FlashPath()});
    QVERIFY(b);
    for (std::uint8_t code : {fcConnect, fcReadParameters, fcStart, fcMeasure, fcStoreFlash})
        b->Send(Command(code));
    QCOMPARE(b->Collect(400), QByteArray());
    QCOMPARE(b->process->state(), QProcess::Running);
    // Even the store command did nothing: no flash file exists.
    QVERIFY(!QFileInfo::exists(FlashPath())); // switched off: nothing stored either
}

void TestBoard::corruptFlipsOneBit()
{
    TBoardProcess* b = StartBoard({"--corrupt", "1", "--flash", FlashPath()});
    QVERIFY(b);
    for (int i = 0; i < 15; ++i)
        QCOMPARE(BitDifference(b->Exchange(Command(fcConnect), 3), Hex("AC 02 AE")), 1);
    // The same bytes as FactoryDump builds.
    QByteArray expected(32, 0);
    EncodeParameterDump(reinterpret_cast<std::uint8_t*>(expected.data()), FactoryParameters().values,
                        FactoryParameters().mode);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(BitDifference(b->Exchange(Command(fcReadParameters), 32), expected), 1);
}

void TestBoard::noisePutsStrayBytesBeforeReplies()
{
    TBoardProcess* b = StartBoard({"--noise", "1", "--flash", FlashPath()});
    QVERIFY(b);
    for (int i = 0; i < 15; ++i) {
        b->Send(Command(fcConnect));
        // Reads until the good reply ends the bytes, then 30 ms more in case anything follows it.
        QByteArray got = b->ReceiveUntil([](const QByteArray& g) { return g.endsWith(Hex("AC 02 AE")); }, 1000);
        got += b->Collect(30);
        // Four to six bytes ending in the reply means one to three noise bytes came before it and
        // none after.
        QVERIFY2(got.size() >= 4 && got.size() <= 6 && got.endsWith(Hex("AC 02 AE")), got.toHex(' ').constData());
    }
}

void TestBoard::splitDeliversInPieces()
{
    TBoardProcess* b = StartBoard({"--split", "--flash", FlashPath()});
    QVERIFY(b);
    QByteArray expected(32, 0);
    EncodeParameterDump(reinterpret_cast<std::uint8_t*>(expected.data()), FactoryParameters().values,
                        FactoryParameters().mode);
    for (int i = 0; i < 8; ++i) {
        std::vector<std::pair<qint64, QByteArray>> chunks;
        b->Send(Command(fcReadParameters));
        // The dump must arrive whole and in order.
        const QByteArray got = b->Receive(32, 2000, &chunks);
        QCOMPARE(got, expected);
        QVERIFY(chunks.size() >= 2);
        // At least two reads, 2 ms or more apart between the first and the last, so the pieces
        // really came at different times.
        QVERIFY2(chunks.back().first - chunks.front().first >= 2, qPrintable(QString::number(chunks.size())));
    }
}

void TestBoard::delayHoldsReplies()
{
    TBoardProcess* b = StartBoard({"--delay", "300", "--flash", FlashPath()});
    QVERIFY(b);
    QElapsedTimer clock;
    clock.start();
    b->Send(Command(fcConnect));
    b->Send(Command(fcDisconnect));
    QByteArray got = b->Receive(1, 2000);
    // 290 rather than 300 leaves room for timer coarseness between the board and this process.
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    // Both answers, in order.
    got += b->Receive(6 - got.size(), 2000);
    QCOMPARE(got, Hex("AC 02 AE AD 02 AF"));
}

void TestBoard::baudPaceTakesLineTime_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("lineSpeed"); // as the console sets it on its end
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("minChunks"); // the reader may be slow to look: a bound that holds under load
    // At 9600 baud and 10 bits a byte the line carries 960 bytes a second, so a 32-byte dump takes
    // about 33 ms; 31 leaves a little slack.
    QTest::newRow("line at 9600") << QStringList{"--baud-pace"} << int(B9600) << 31 << 1;
    // At 2400 baud it is 240 bytes a second, so 32 bytes take about 133 ms; 128 leaves slack.
    QTest::newRow("line at 2400") << QStringList{"--baud-pace"} << int(B2400) << 128 << 2;
    // --baud overrides the speed of the line for pacing: 2400 is used although the line is set to
    // 115200.
    QTest::newRow("--baud 2400 on a 115200 line") << QStringList{"--baud-pace", "--baud", "2400"} << int(B115200)
                                                  << 128 << 2;
}

void TestBoard::baudPaceTakesLineTime()
{
    QFETCH(QStringList, args);
    QFETCH(int, lineSpeed);
    QFETCH(int, minMs);
    QFETCH(int, minChunks);
    // Not opened by StartBoard, so the test's end can be opened at the row's speed.
    TBoardProcess* b = StartBoard(args + QStringList{"--flash", FlashPath()}, false);
    QVERIFY(b);
    QVERIFY(b->Open(speed_t(lineSpeed)));
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<qint64, QByteArray>> chunks;
    b->Send(Command(fcReadParameters));
    QCOMPARE(b->Receive(32, 3000, &chunks).size(), 32);
    QVERIFY2(clock.elapsed() >= minMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(int(chunks.size()) >= minChunks); // bytes trickle in
}

void TestBoard::faultyLineStillReadsParameters()
{
    // The console's own framer finds every good dump in a messy line, and
    // nothing else.
    TBoardProcess* b = StartBoard({"--split", "--noise", "0.05", "--corrupt", "0.02", "--flash", FlashPath()});
    QVERIFY(b);
    TReplyFramer framer;
    QElapsedTimer clock;
    clock.start();
    int good = 0;
    const int asked = 30;
    for (int i = 0; i < asked; ++i) {
        b->Send(Command(fcReadParameters));
        // Each request gets 130 ms of listening before the next is sent.
        QDeadlineTimer deadline(130);
        while (!deadline.hasExpired()) {
            // Returns as soon as any bytes arrive, up to 512 in a read, or with nothing when the
            // time is up.
            const QByteArray bytes = b->Receive(1, int(std::max<qint64>(1, deadline.remainingTime())));
            // Fed with the time of arrival. Next is asked with the current time even after an
            // empty read.
            framer.Feed(U8(bytes), std::size_t(bytes.size()), clock.elapsed());
            TReply reply;
            while (framer.Next(reply, clock.elapsed())) {
                const std::vector<std::uint8_t>& frame = reply.bytes;
                // The framer may hand over only whole, good dumps here, since no other command was
                // sent.
                QCOMPARE(int(frame[0]), int(fcReadParameters));
                const auto d = DecodeParameterDump(frame.data());
                QVERIFY(d);
                QVERIFY(SameParameters(*d, FactoryParameters()));
                ++good;
            }
        }
    }
    // At least three quarters of the requests: 30 * 3 / 4 is 22 in integer division.
    QVERIFY2(good >= asked * 3 / 4, qPrintable(QString::number(good)));
}

void TestBoard::pureNoiseAfterStart_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("lineSpeed");    // as the console sets it on its end
    QTest::addColumn<double>("bytesPerS"); // 0: as fast as the line takes them
    // A fixed rate, independent of the line speed.
    QTest::newRow("2000 bytes a second") << QStringList{"--pure-noise", "2000"} << int(B9600) << 2000.0;
    // "line" follows the line's own speed: 9600 baud at 10 bits a byte gives 960 bytes a second.
    QTest::newRow("line at 9600") << QStringList{"--pure-noise", "line"} << int(B9600) << 960.0;
    QTest::newRow("line at 2400") << QStringList{"--pure-noise", "line"} << int(B2400) << 240.0;
    // --baud sets the rate instead of the line: 4800 gives 480 bytes a second although the line
    // runs at 9600.
    QTest::newRow("--baud 4800 on a 9600 line") << QStringList{"--pure-noise", "line", "--baud", "4800"}
                                                << int(B9600) << 480.0;
    // 0 stands for "max": no rate to check, only a lower bound.
    QTest::newRow("max") << QStringList{"--pure-noise", "max"} << int(B9600) << 0.0;
}

void TestBoard::pureNoiseAfterStart()
{
    QFETCH(QStringList, args);
    QFETCH(int, lineSpeed);
    QFETCH(double, bytesPerS);
    const QString log = dir_->path() + QStringLiteral("/sent.log");
    // The sent log is set so the test can check at the end that noise never enters it.
    TBoardProcess* b = StartBoard(args + QStringList{"--sent-log", log, "--flash", FlashPath()}, false);
    QVERIFY(b);
    QVERIFY(b->Open(speed_t(lineSpeed)));
    // Until START the board answers as ever, and the line is quiet between.
    QCOMPARE(b->Exchange(Command(fcConnect), 3), Hex("AC 02 AE"));
    QCOMPARE(b->Exchange(Command(fcMeasure), 15).size(), 15);
    b->Send(Command(fcStart));
    QByteArray got = b->Receive(3, 2000);
    QCOMPARE(got.left(3), Hex("AE 02 AC"));
    // A quiet line, in which the console takes the answer in.
    QCOMPARE(b->Receive(1, TBoardApp::QuietBeforeNoiseMs - 150), QByteArray());
    // Waits for the first noise, so the timed window below starts inside the noise.
    got += b->Receive(1, 1000);

    // Then noise, whatever the console sends.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<qint64, QByteArray>> chunks;
    for (const std::uint8_t code : {fcConnect, fcMeasure, fcReadParameters, fcStop}) {
        b->Send(Command(code));
        const qint64 from = clock.elapsed();
        std::vector<std::pair<qint64, QByteArray>> window;
        // Each command gets 250 ms, and everything that comes in is read. Chunk times are kept
        // only when a rate is checked, shifted by from onto this clock.
        got += b->Receive(1 << 30, 250, bytesPerS > 0 ? &window : nullptr);
        for (auto& c : window)
            chunks.emplace_back(from + c.first, std::move(c.second));
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    // The 3 bytes of the START answer are not noise; bytes read just before the clock started fall
    // within the 16-byte slack.
    const double noise = double(got.size() - 3);
    if (bytesPerS > 0) {
        // Within 20% of the rate, with 16 bytes to spare. At 960 bytes a second over about 1 s,
        // that accepts 752 to 1168 bytes.
        QVERIFY2(noise >= 0.8 * bytesPerS * seconds - 16 && noise <= 1.2 * bytesPerS * seconds + 16,
                 qPrintable(QStringLiteral("%1 bytes in %2 s").arg(noise).arg(seconds)));
        // Spread evenly, as a line carries them: no lumps, no long silences.
        qint64 previous = 0;
        qint64 longestGap = 0;
        qsizetype biggest = 0;
        for (const auto& c : chunks) {
            longestGap = std::max(longestGap, c.first - previous);
            previous = c.first;
            biggest = std::max(biggest, c.second.size());
        }
        QVERIFY2(longestGap <= 150, qPrintable(QString::number(longestGap)));
        // No read may hold more than about 0.15 s worth of bytes: at 960 bytes a second, that is
        // 160 bytes.
        QVERIFY2(double(biggest) <= bytesPerS * 0.15 + 16, qPrintable(QString::number(biggest)));
    } else {
        // Far beyond any serial line: 4000000 baud carries 400000 bytes a second.
        QVERIFY2(noise > 400000.0 * seconds, qPrintable(QStringLiteral("%1 bytes in %2 s").arg(noise).arg(seconds)));
    }

    // The console stops reading: the board waits for room on the line, it
    // does not spin; and goes on once the line is read again.
    const qint64 pid = b->process->processId();
    // Nothing reads the line during the 600 ms. A board that blocks when the line is full uses
    // little CPU; one that retried without waiting would use most of the 600 ms.
    const double before = CpuSeconds(pid);
    QThread::msleep(600);
    const double spent = CpuSeconds(pid) - before;
    QVERIFY2(before >= 0 && spent < 0.25, qPrintable(QString::number(spent)));
    // Reading again must bring more noise, so the board did not give up.
    QVERIFY(!b->Collect(100).isEmpty());

    // SIGTERM stops it at once. The sent log holds the replies, not the noise.
    QVERIFY(b->Stop());
    QCOMPARE(b->process->exitCode(), 0);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The split leaves one empty element after the final line break, so three logged replies give
    // four elements.
    QCOMPARE(lines.size(), 4); // connect, measure, start, and the end of the last line
    // Each log line is a time in milliseconds followed by the reply's bytes; the third one is the
    // START answer.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ AE 02 AC$")).match(QString::fromLatin1(lines[2])).hasMatch(),
             lines[2].constData());
}

void TestBoard::pureNoiseIsSeededNoise()
{
    // The same seed gives the same noise, and commands sent into it change
    // nothing: they are not answered.
    auto run = [this](const char* seed, bool talk) {
        QByteArray got;
        // 4000 bytes a second, so 1603 bytes come in under half a second.
        TBoardProcess* b = StartBoard({"--pure-noise", "4000", "--seed", seed, "--flash", FlashPath()});
        if (!b)
            return got;
        b->Send(Command(fcStart));
        // With talk set, a command follows each of the eight reads, cycling through these four.
        const std::uint8_t codes[] = {fcConnect, fcMeasure, fcReadParameters, fcWriteRequest};
        for (int i = 0; i < 8; ++i) {
            got += b->Receive(200, 2000);
            if (talk)
                b->Send(Command(codes[i % 4]));
        }
        // Reads whatever is still short of 1603, at least one byte, so the same amount is compared
        // from every run.
        got += b->Receive(std::max<qsizetype>(1, 1603 - got.size()), 2000);
        b->Stop();
        // 1603 is the 3-byte START answer and 1600 noise bytes.
        return got.left(1603);
    };
    const QByteArray quiet = run("7", false);
    QCOMPARE(quiet.size(), 1603);
    QCOMPARE(quiet.left(3), Hex("AE 02 AC"));
    // Commands sent into the noise leave every noise byte as it was.
    QCOMPARE(run("7", true).toHex(' '), quiet.toHex(' '));
    const QByteArray other = run("8", false);
    QCOMPARE(other.left(3), Hex("AE 02 AC"));
    // Only the noise differs between seeds; the START answer is the same.
    QVERIFY(other.mid(3) != quiet.mid(3));
    // Uniform bytes: 1600 draws leave hardly any of the 256 values out.
    QSet<char> values;
    for (const char c : quiet.mid(3))
        values.insert(c);
    // With 1600 uniform draws, each value is missed with a chance of about (255/256)^1600, roughly
    // 0.002, so fewer than one value of 256 is missing on average; 240 is a loose bound.
    QVERIFY2(values.size() >= 240, qPrintable(QString::number(values.size())));
}

void TestBoard::strayBytePrecedesReplies_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code"); // the command sent
    QTest::addColumn<int>("stray");
    QTest::addColumn<int>("noiseMax"); // --noise bytes allowed after the stray byte
    QTest::addColumn<int>("strayMin"); // of 20 replies, how many get the stray byte
    QTest::addColumn<int>("strayMax");
    // Every reply gets the stray byte.
    QTest::newRow("before every reply") << QStringList{"--stray", "AD"} << int(fcConnect) << 0xAD << 0 << 20 << 20;
    // A byte written with a 0x prefix is accepted too.
    QTest::newRow("0x5A before dumps") << QStringList{"--stray", "0x5A"} << int(fcReadParameters) << 0x5A << 0 << 20
                                       << 20;
    // --stray-codes limits the stray byte to measurement replies.
    QTest::newRow("measurements only: a measurement")
        << QStringList{"--stray", "AD", "--stray-codes", "EE"} << int(fcMeasure) << 0xAD << 0 << 20 << 20;
    // The same option leaves acknowledgements without the byte.
    QTest::newRow("measurements only: an acknowledgement")
        << QStringList{"--stray", "AD", "--stray-codes", "EE"} << int(fcConnect) << 0xAD << 0 << 0 << 0;
    // Lower-case hex works, and the one to three noise bytes come after the stray byte.
    QTest::newRow("ahead of noise bytes") << QStringList{"--stray", "5a", "--noise", "1"} << int(fcConnect) << 0x5A
                                          << 3 << 20 << 20;
    QTest::newRow("chance 0") << QStringList{"--stray", "AD", "--stray-chance", "0"} << int(fcConnect) << 0xAD << 0
                              << 0 << 0;
    // At chance 0.5 over 20 replies, 3 to 17 keeps a random run well inside the bounds.
    QTest::newRow("chance one half") << QStringList{"--stray", "AD", "--stray-chance", "0.5"} << int(fcMeasure)
                                     << 0xAD << 0 << 3 << 17;
}

void TestBoard::strayBytePrecedesReplies()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(int, stray);
    QFETCH(int, noiseMax);
    QFETCH(int, strayMin);
    QFETCH(int, strayMax);
    TBoardProcess* b = StartBoard(args + QStringList{"--flash", FlashPath()});
    QVERIFY(b);
    const auto c = std::uint8_t(code);
    int strays = 0;
    for (int i = 0; i < 20; ++i) {
        b->Send(Command(c));
        // Waits until the bytes end in a good reply to this command, then 30 ms more, so bytes
        // after the reply would make the next check fail.
        QByteArray got = b->ReceiveUntil([c](const QByteArray& g) { return EndsWithReply(g, c); }, 2000);
        got += b->Collect(30);
        QVERIFY2(EndsWithReply(got, c), got.toHex(' ').constData());
        // What came before the reply: nothing when no stray byte was sent.
        const QByteArray before = got.left(got.size() - LineLength(c));
        if (before.isEmpty())
            continue;
        // The stray byte comes first, right before the reply or its noise bytes.
        QCOMPARE(int(std::uint8_t(before[0])), stray);
        // Counting the stray byte, at most noiseMax bytes may follow it; with noise on, at least
        // one must.
        QVERIFY2(before.size() - 1 <= noiseMax && (noiseMax == 0 || before.size() >= 2), got.toHex(' ').constData());
        ++strays;
    }
    QVERIFY2(strays >= strayMin && strays <= strayMax, qPrintable(QString::number(strays)));
}

void TestBoard::repeatResendsAnswers_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // The length on the line, so the --terminator row counts the trailing 7C.
    QTest::addColumn<int>("length"); // of the reply on the line
    QTest::newRow("write request") << QStringList{"--repeat", "AA"} << int(fcWriteRequest) << 3;
    // A repeated measurement is the same bytes, not a new sample.
    QTest::newRow("measurement, the same bytes") << QStringList{"--repeat", "0xEE"} << int(fcMeasure) << 15;
    QTest::newRow("dump") << QStringList{"--repeat", "CA"} << int(fcReadParameters) << 32;
    QTest::newRow("with --terminator") << QStringList{"--repeat", "AC", "--terminator"} << int(fcConnect) << 4;
}

void TestBoard::repeatResendsAnswers()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(int, length);
    // A repeat every 50 ms for 0.4 s.
    TBoardProcess* b =
        StartBoard(args + QStringList{"--repeat-every", "50", "--repeat-for", "0.4", "--flash", FlashPath()});
    QVERIFY(b);
    std::vector<std::pair<qint64, QByteArray>> chunks;
    b->Send(Command(std::uint8_t(code)));
    const QByteArray got = b->Receive(1 << 20, 800, &chunks);
    QVERIFY(!chunks.empty());
    // Only whole copies may arrive.
    QCOMPARE(got.size() % length, 0);
    const QByteArray first = got.left(length);
    // The first copy starts with a good reply to the command sent, its terminator, if any,
    // excluded.
    QVERIFY(EndsWithReply(first.left(LineLength(std::uint8_t(code))), std::uint8_t(code)));
    // Every copy must equal the first, byte for byte.
    QCOMPARE(got.toHex(' '), first.repeated(got.size() / length).toHex(' '));
    // Eight repeats in 0.4 s; a beat may fall while the machine is busy.
    const qsizetype copies = got.size() / length;
    // 0.4 s at 50 ms gives eight repeats plus the answer itself, which is 9 copies; down to 7
    // allows two missed beats.
    QVERIFY2(copies >= 1 + 6 && copies <= 1 + 8, qPrintable(QString::number(copies)));
    const qint64 span = chunks.back().first - chunks.front().first;
    // From the first read to the last should be close to 400 ms: at least 300, at most 480.
    QVERIFY2(span >= 300 && span <= 480, qPrintable(QString::number(span)));
    // Then the line is quiet again, and the board answers as ever.
    QCOMPARE(b->Collect(150), QByteArray());
    // left(3) drops the terminator in the --terminator row.
    QCOMPARE(b->Exchange(Command(fcDisconnect), 3).left(3), Hex("AD 02 AF"));
}

void TestBoard::repeatTakesTheNewAnswer()
{
    TBoardProcess* b =
        StartBoard({"--repeat", "EE", "--repeat-every", "40", "--repeat-for", "0.3", "--flash", FlashPath()});
    QVERIFY(b);
    b->Send(Command(fcMeasure));
    // About 130 ms, so the first measurement has been repeated a few times at 40 ms.
    QByteArray got = b->Receive(1 << 20, 130);
    // Other commands are answered between the repeats.
    b->Send(Command(fcConnect));
    b->Send(Command(fcMeasure));
    got += b->Receive(1 << 20, 600);
    QList<QByteArray> replies;
    QVERIFY2(SplitReplies(got, replies), got.toHex(' ').constData());
    const QByteArray m1 = replies.first();
    qsizetype next = 1;
    // Skips copies of the first measurement and the connect answer, wherever it falls between
    // them.
    while (next < replies.size() && (replies[next] == m1 || replies[next] == Hex("AC 02 AE")))
        ++next;
    // At least the first measurement, one repeat of it and the connect answer.
    QVERIFY(next >= 3); // m1, a repeat of it at least, the answer to connect
    // Connect is not listed in --repeat, so its answer comes once.
    QCOMPARE(replies.mid(0, next).count(Hex("AC 02 AE")), 1);
    QVERIFY(next < replies.size());
    // The new measurement takes over: only its bytes from then on, for 0.3 s.
    const QByteArray m2 = replies[next];
    QCOMPARE(std::uint8_t(m2[0]), std::uint8_t(fcMeasure));
    // The second measurement is the next sample: its count is one more than the first one's.
    QCOMPARE(SampleCount(m2), SampleCount(m1) + 1);
    const qsizetype copies = replies.size() - next;
    QCOMPARE(replies.mid(next).count(m2), copies);
    // 0.3 s at 40 ms gives about 7 repeats; 5 to 7 of them, plus the answer itself.
    QVERIFY2(copies >= 1 + 5 && copies <= 1 + 7, qPrintable(QString::number(copies)));
}

void TestBoard::unsolicitedRepliesArrive_data()
{
    QTest::addColumn<QStringList>("args");
    // A measurement is given as "EE" because its bytes change from one beat to the next.
    QTest::addColumn<QStringList>("beat"); // the replies of one beat: their bytes, or "EE" for a measurement
    QTest::newRow("acknowledgement") << QStringList{"--unsolicited", "CB"} << QStringList{"CB 02 C9"};
    QTest::newRow("dump") << QStringList{"--unsolicited", "CA"}
                          << QStringList{QString::fromLatin1(FactoryDump().toHex(' '))};
    QTest::newRow("measurement") << QStringList{"--unsolicited", "0xEE"} << QStringList{"EE"};
    QTest::newRow("several codes, in the order given")
        << QStringList{"--unsolicited", "AC,EE", "--unsolicited", "AA"} << QStringList{"AC 02 AE", "EE", "AA 02 A8"};
    // A silent board still sends its unsolicited replies.
    QTest::newRow("silent board") << QStringList{"--silent", "--unsolicited", "AD"} << QStringList{"AD 02 AF"};
}

void TestBoard::unsolicitedRepliesArrive()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, beat);
    // A beat every 100 ms.
    TBoardProcess* b = StartBoard(args + QStringList{"--unsolicited-every", "100", "--flash", FlashPath()});
    QVERIFY(b);
    // A silent board talks on its own but still does not answer.
    if (args.contains(QStringLiteral("--silent")))
        b->Send(Command(fcConnect));
    std::vector<std::pair<qint64, QByteArray>> chunks;
    // 550 ms of listening with the time of each read.
    const QByteArray got = b->Receive(1 << 20, 550, &chunks);
    // The first beat is there already: it went out when the line opened.
    QVERIFY(!chunks.empty());
    QVERIFY2(chunks.front().first < 50, qPrintable(QString::number(chunks.front().first)));
    QList<QByteArray> replies;
    QVERIFY2(SplitReplies(got, replies), got.toHex(' ').constData());
    // Only whole beats may arrive.
    QCOMPARE(replies.size() % beat.size(), 0);
    const qsizetype beats = replies.size() / beat.size();
    // 550 ms at 100 ms with the first beat at once gives about 6 beats; 4 to 8 allows for timing.
    QVERIFY2(beats >= 4 && beats <= 8, qPrintable(QString::number(beats)));
    int lastCount = -1;
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const QString& expected = beat[i % beat.size()];
        const QByteArray& r = replies[i];
        if (expected == QLatin1String("EE")) {
            QCOMPARE(std::uint8_t(r[0]), std::uint8_t(fcMeasure));
            // The next measurement each time, as a poll would take it.
            if (lastCount >= 0)
                QCOMPARE(SampleCount(r), lastCount + 1);
            lastCount = SampleCount(r);
        } else {
            // Acknowledgements and dumps must be these exact bytes every beat.
            QCOMPARE(r.toHex(' '), Hex(expected.toLatin1().constData()).toHex(' '));
        }
    }
}

void TestBoard::sentLogRecordsEveryReply()
{
    const QString log = dir_->path() + QStringLiteral("/sent.log");
    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A line from an earlier run, so the test can tell appending from overwriting.
        f.write("earlier run\n");
    }
    // Every fault at once with a fixed seed, so the log holds dropped, corrupt, repeated and
    // unsolicited replies in one run.
    TBoardProcess* b = StartBoard({"--sent-log", log, "--seed", "5", "--drop", "0.25", "--corrupt", "0.25", "--noise",
                                   "0.2", "--stray", "AD", "--stray-chance", "0.5", "--repeat", "AC", "--repeat-every",
                                   "40", "--repeat-for", "0.3", "--unsolicited", "EE", "--unsolicited-every", "50",
                                   "--flash", FlashPath()});
    QVERIFY(b);
    // What came off the line, and what the console's own framer takes from it.
    QByteArray stream;
    TReplyFramer framer;
    std::vector<QByteArray> framed;
    QElapsedTimer clock;
    clock.start();
    // Each chunk is fed to the framer at its own arrival time, shifted onto this clock, and the
    // framer's finished replies are kept as the console would see them.
    auto listen = [&](int ms) {
        const qint64 from = clock.elapsed();
        std::vector<std::pair<qint64, QByteArray>> chunks;
        stream += b->Receive(1 << 20, ms, &chunks);
        for (const auto& c : chunks)
            framer.Feed(U8(c.second), std::size_t(c.second.size()), from + c.first);
        TReply reply;
        while (framer.Next(reply, clock.elapsed()))
            framed.push_back(Bytes(reply.bytes.data(), reply.bytes.size()));
    };
    b->Send(Command(fcConnect));
    listen(100);
    for (int i = 0; i < 10; ++i) {
        b->Send(Command(fcMeasure));
        listen(40);
    }
    // 400 ms more after the last poll, for the repeats and unsolicited replies that follow it.
    listen(400);
    // SIGTERM: the log is whole when the board has gone.
    QVERIFY(b->Stop());
    QCOMPARE(b->process->exitCode(), 0);

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The old contents stay, so the log is appended to.
    QVERIFY(text.startsWith("earlier run\n")); // appended to
    QVERIFY(text.endsWith('\n'));
    // A time in milliseconds, the reply's bytes in upper-case hex separated by spaces, then any of
    // the tags.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d+) ((?:[0-9A-F]{2} )*[0-9A-F]{2})((?: (?:dropped|corrupt|repeat|unsolicited))*)$"));
    qint64 previousMs = 0;
    int answers = 0, repeats = 0, unsolicited = 0, dropped = 0, corrupt = 0;
    QSet<QByteArray> clean;
    bool heard = true; // made while this test still listened: after the last poll's answer comes 0.4 s more
    // mid(12) skips "earlier run\n", and chopped(1) drops the final line break so the split leaves
    // no empty last line.
    for (const QByteArray& line : text.mid(12).chopped(1).split('\n')) {
        const auto m = re.match(QString::fromLatin1(line));
        QVERIFY2(m.hasMatch(), line.constData());
        const qint64 ms = m.captured(1).toLongLong();
        // Times never go backward.
        QVERIFY(ms >= previousMs);
        previousMs = ms;
        // The bytes as the board built them: a good reply, whatever befell it.
        const QByteArray bytes = Hex(m.captured(2).toLatin1().constData());
        const auto code = std::uint8_t(bytes[0]);
        // The log holds each reply as built, before any fault: whole and with a good check.
        QCOMPARE(bytes.size(), LineLength(code));
        QVERIFY(IsReplyCheckValid(U8(bytes), ReplyLength(code)));
        const QStringList tags = m.captured(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only AC is listed with --repeat, so every repeat is the connect answer.
        if (tags.contains(QStringLiteral("repeat"))) {
            QCOMPARE(bytes, Hex("AC 02 AE"));
            ++repeats;
        } else if (tags.contains(QStringLiteral("unsolicited"))) {
            QCOMPARE(code, std::uint8_t(fcMeasure));
            ++unsolicited;
        } else {
            // The first answer is to connect, all the others to the ten measure polls.
            QCOMPARE(code, answers == 0 ? std::uint8_t(fcConnect) : std::uint8_t(fcMeasure));
            ++answers;
        }
        const bool lost = tags.contains(QStringLiteral("dropped"));
        const bool damaged = tags.contains(QStringLiteral("corrupt"));
        dropped += lost;
        corrupt += damaged;
        // Every reply sent whole reached the line as built; a measurement lost
        // or damaged never did (each one is unique).
        if (heard && !lost && !damaged)
            QVERIFY2(stream.contains(bytes), line.constData());
        // Each measurement carries its own sample count, so one that was lost or damaged must be
        // absent from the stream as built.
        if (heard && (lost || damaged) && code == fcMeasure)
            QVERIFY2(!stream.contains(bytes), line.constData());
        if (!lost && !damaged)
            clean.insert(bytes);
        // Lines after the eleventh answer are no longer checked against the stream.
        if (answers == 11)
            heard = false;
    }
    // One connect and ten measure polls.
    QCOMPARE(answers, 11);
    // Repeats of AC every 40 ms for 0.3 s give about 7.
    QVERIFY2(repeats >= 5 && repeats <= 7, qPrintable(QString::number(repeats)));
    // One every 50 ms over more than a second of listening.
    QVERIFY2(unsolicited >= 10, qPrintable(QString::number(unsolicited)));
    // With seed 5 both faults occur at least once.
    QVERIFY(dropped > 0 && corrupt > 0);
    // Every measurement the console would show was sent uncorrupted.
    int measurements = 0;
    for (const QByteArray& r : framed) {
        if (std::uint8_t(r[0]) != fcMeasure)
            continue;
        // The framer never passes a measurement that was damaged on the way: each one it hands
        // over was sent clean.
        QVERIFY2(clean.contains(r), r.toHex(' ').constData());
        ++measurements;
    }
    QVERIFY2(measurements >= 5, qPrintable(QString::number(measurements)));
}

void TestBoard::sentLogThatCannotBeOpened()
{
    int code = 0;
    QByteArray err;
    // The log path is a directory, so the log cannot be opened.
    const QByteArray out = RunBoard({"--sent-log", dir_->path(), "--flash", FlashPath()}, code, &err);
    // Exit code 1 for a failure at run time.
    QCOMPARE(code, 1);
    // It ends before printing its listening line.
    QVERIFY(out.isEmpty()); // it never listened
    QVERIFY2(err.contains("sent log"), err.constData());
    // And it made no link.
    QVERIFY(!QFileInfo::exists(RuntimeLinkDir() + QStringLiteral("/board")));
}

void TestBoard::hangupClosesLineAndLink()
{
    QElapsedTimer clock;
    clock.start();
    // The board hangs up 0.5 s after it starts.
    TBoardProcess* b = StartBoard({"--hangup-after", "0.5", "--flash", FlashPath()});
    QVERIFY(b);
    QCOMPARE(b->Exchange(Command(fcConnect), 3), Hex("AC 02 AE"));
    // Waits on the test's end of the line until the board's side closes.
    pollfd p{b->fd, POLLIN, 0};
    bool hungUp = false;
    while (!hungUp && clock.elapsed() < 5000) {
        // revents is reset before each poll so that a hang-up is seen only when it happens.
        p.revents = 0;
        if (::poll(&p, 1, 100) > 0 && (p.revents & POLLHUP))
            hungUp = true;
    }
    QVERIFY(hungUp);
    // 450 rather than 500 allows for timer coarseness.
    QVERIFY(clock.elapsed() >= 450);
    QTRY_COMPARE(b->process->state(), QProcess::NotRunning);
    QCOMPARE(b->process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(b->process->exitCode(), 0);
    // The board removes its link when it hangs up.
    QVERIFY(!QFileInfo(b->link).isSymLink());
    QVERIFY(b->process->readAllStandardOutput().contains("hung up"));
}

void TestBoard::defaultLinksAreNumbered()
{
    TBoardProcess* first = StartBoard({"--flash", FlashPath()});
    QVERIFY(first);
    // The first board in the directory takes the plain name.
    QCOMPARE(first->link, RuntimeLinkDir() + QStringLiteral("/board"));
    QCOMPARE(QFileInfo(first->link).symLinkTarget(), first->device);
    TBoardProcess* second = StartBoard({"--flash", FlashPath()});
    QVERIFY(second);
    // A second board takes the next number, since board is in use.
    QCOMPARE(second->link, RuntimeLinkDir() + QStringLiteral("/board-2"));
    QCOMPARE(second->Exchange(Command(fcConnect), 3), Hex("AC 02 AE"));

    // The test's end is closed first, then the program is asked to stop.
    first->Close();
    first->process->terminate();
    QVERIFY(first->process->waitForFinished(3000));
    // Only the stopped board's link goes; the running one's stays.
    QVERIFY(!QFileInfo(RuntimeLinkDir() + QStringLiteral("/board")).isSymLink());
    QVERIFY(QFileInfo(second->link).isSymLink());

    TBoardProcess* third = StartBoard({"--flash", FlashPath()});
    QVERIFY(third);
    // A freed name is taken again: the third board gets board, not board-3.
    QCOMPARE(third->link, RuntimeLinkDir() + QStringLiteral("/board"));
}

void TestBoard::deadLinkIsReplaced()
{
    QVERIFY(QDir().mkpath(RuntimeLinkDir()));
    const QString link = RuntimeLinkDir() + QStringLiteral("/board");
    // A link already there whose target is not a running board's device.
    QVERIFY(QFile::link(QStringLiteral("/dev/pts/987654"), link));
    TBoardProcess* b = StartBoard({"--flash", FlashPath()});
    QVERIFY(b);
    // The board takes the name anyway and points it at its own device.
    QCOMPARE(b->link, link);
    QCOMPARE(QFileInfo(link).symLinkTarget(), b->device);
    QCOMPARE(b->Exchange(Command(fcConnect), 3), Hex("AC 02 AE"));
}

void TestBoard::explicitLink()
{
    // The links directory is not made beforehand.
    const QString link = dir_->path() + QStringLiteral("/links/my-board");
    TBoardProcess* b = StartBoard({"--link", link, "--flash", FlashPath()});
    QVERIFY(b);
    QCOMPARE(b->link, link);
    QCOMPARE(QFileInfo(link).symLinkTarget(), b->device);
    // An explicit link means no default link is made.
    QVERIFY(!QFileInfo::exists(RuntimeLinkDir() + QStringLiteral("/board")));

    // A second board may not take the link of a running one, nor a file.
    int code = 0;
    QByteArray err;
    // Same link, no --flash: the second program checks the link first and ends with code 1.
    RunBoard({"--link", link}, code, &err);
    QCOMPARE(code, 1);
    QVERIFY(err.contains("running board"));
    // The running board's link still points at its device.
    QCOMPARE(QFileInfo(link).symLinkTarget(), b->device);

    const QString plain = dir_->path() + QStringLiteral("/plain");
    {
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    RunBoard({"--link", plain}, code, &err);
    QCOMPARE(code, 1);
    QFile f(plain);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The board refuses to replace a plain file and leaves its contents untouched.
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

void TestBoard::signalRemovesLink_data()
{
    QTest::addColumn<int>("signal");
    // Both signals end the board in the same normal way.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestBoard::signalRemovesLink()
{
    QFETCH(int, signal);
    TBoardProcess* b = StartBoard({"--flash", FlashPath()});
    QVERIFY(b);
    QVERIFY(QFileInfo(b->link).isSymLink());
    QCOMPARE(b->Exchange(Command(fcConnect), 3), Hex("AC 02 AE"));
    ::kill(pid_t(b->process->processId()), signal);
    QVERIFY(b->process->waitForFinished(3000));
    QCOMPARE(b->process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(b->process->exitCode(), 0);
    QVERIFY(!QFileInfo(b->link).isSymLink());
    // QDir::System lists broken symlinks on Unix too, so an empty list means no link of any kind
    // was left.
    QVERIFY(QDir(RuntimeLinkDir()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
}

void TestBoard::serialPortReopens()
{
    // Not opened by TBoardProcess, so only QSerialPort uses the line.
    TBoardProcess* b = StartBoard({"--flash", FlashPath()}, false);
    QVERIFY(b);
    // Two rounds: the line must answer again after a console closes it and opens it anew.
    for (int round = 0; round < 2; ++round) {
        QSerialPort port;
        port.setPortName(b->link);
        port.setBaudRate(9600);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QSignalSpy ready(&port, &QSerialPort::readyRead);
        port.write(Command(fcConnect));
        QByteArray got;
        // QTRY_VERIFY keeps the event loop running until three bytes have been read, adding each
        // read to got.
        QTRY_VERIFY((got += port.readAll()).size() >= 3);
        QCOMPARE(got, Hex("AC 02 AE"));
        // The answer arrived through readyRead, as a console using QSerialPort would see it.
        QVERIFY(ready.count() >= 1);
        port.close();
    }
}

QTEST_MAIN(TestBoard)
#include "tst_board.moc"
