// SPDX-License-Identifier: GPL-3.0-or-later
// The running board on its pseudo-terminal, in this process: what
// --sent-measurements writes is what went onto the line.
#include "boardapp.h"
#include "boardtesthelpers.h"
#include "codec.h"
#include "options.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Runs the board application in this process on its own pseudo-terminal, talks to it through raw
// POSIX file calls, and checks each line of the --sent-measurements log against the frame read
// back for the same request.
class TestBoardSent : public QObject {
    Q_OBJECT
private slots:
    void sentMeasurements_data();
    void sentMeasurements();
};

// Each row adds fault options to the board's command line, then gives the word expected after each
// log line. An empty tag expects identical bytes. "corrupt" expects the logged frame and the frame
// read to differ by exactly one bit.
void TestBoardSent::sentMeasurements_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("tag");

    QTest::newRow("clean line") << QStringList{} << QString();
    QTest::newRow("every reply damaged") << QStringList{"--corrupt", "1"} << QStringLiteral("corrupt");
}

void TestBoardSent::sentMeasurements()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, tag);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("measurements.log"));
    TBoardOptions options;
    QString message;
    // The first list element stands for the program name. With these arguments the parser must ask
    // to run, not to print help or fail.
    QCOMPARE(int(ParseBoardOptions(QStringList{"tarmisk-board", "--link", dir.filePath("board"), "--flash",
                                               dir.filePath("flash.json"), "--sent-measurements", log}
                                       + faults,
                                   options, message)),
             int(prRun));
    QCOMPARE(options.sentMeasurements, log);
    TBoardApp board(options);
    QString error;
    QVERIFY2(board.Start(error), qPrintable(error));
    // O_NONBLOCK makes read return at once when nothing is waiting, so the loop below can keep
    // pumping events. O_NOCTTY keeps the terminal from becoming this process's controlling
    // terminal.
    const int fd = ::open(QFile::encodeName(board.Device()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);

    // Asks and takes n bytes of the answer off the line.
    auto exchange = [&](std::uint8_t code, qsizetype n) {
        const QByteArray command = Command(code);
        QByteArray got;
        // If the write is short, the empty answer makes the caller's size check fail.
        if (::write(fd, command.constData(), std::size_t(command.size())) != command.size())
            return got;
        QElapsedTimer clock;
        clock.start();
        // Stops when n bytes have come or after 5 s. The events are pumped on each pass so the
        // board in this same thread can read the command and write its answer.
        while (got.size() < n && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            char buf[64];
            // A read of 0 or less means nothing is there yet, so the loop waits 2 ms and tries
            // again.
            const ssize_t k = ::read(fd, buf, sizeof buf);
            if (k > 0)
                got.append(buf, qsizetype(k));
            else
                QTest::qSleep(2);
        }
        return got;
    };
    QCOMPARE(exchange(fcConnect, 3).size(), 3); // no measurement: no line
    // Only the measure replies are checked, so the start reply is taken off the line and dropped.
    exchange(fcStart, 3);
    QList<QByteArray> received;
    for (int i = 0; i < 5; ++i) {
        received << exchange(fcMeasure, qsizetype(MeasurementFrameSize));
        QCOMPARE(received.last().size(), qsizetype(MeasurementFrameSize));
        QTest::qWait(30); // the bar moves between two
    }
    ::close(fd);

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting on '\n' gives one more part than there are ended lines. Five lines give six parts,
    // and the last one is empty.
    QCOMPARE(lines.size(), received.size() + 1);
    QVERIFY(lines.last().isEmpty()); // every line ended
    // Group 1 is a number, group 2 is fifteen hex bytes with single spaces between them, groups 3
    // to 6 are the decoded fields, and group 7 is an optional tag with its leading space.
    static const QRegularExpression re(QStringLiteral("^(\\d+) ((?:[0-9A-F]{2} ){14}[0-9A-F]{2}) distance=(\\d+) "
                                                      "direction=(\\d+) temperature=(\\d+) current=(\\d+)( \\w+)?$"));
    for (int i = 0; i < received.size(); ++i) {
        const auto m = re.match(QString::fromLatin1(lines[i]));
        QVERIFY2(m.hasMatch(), lines[i].constData());
        const QByteArray sent = Hex(m.captured(2).toLatin1().constData());
        // With no tag, group 7 captures nothing, which compares equal to the empty QString of the
        // clean row.
        QCOMPARE(m.captured(7).trimmed(), tag);
        if (tag.isEmpty())
            QCOMPARE(sent, received[i]);
        else
            QCOMPARE(BitDifference(sent, received[i]), 1);
        // What the line says is what the bytes the board built say.
        const auto decoded = DecodeMeasurement(U8(sent));
        // The logged bytes must decode, even when the frame that was read differs from them.
        QVERIFY(decoded);
        QCOMPARE(m.captured(3).toInt(), int(decoded->distance));
        QCOMPARE(m.captured(4).toInt(), int(decoded->direction));
        QCOMPARE(m.captured(5).toInt(), int(decoded->temperature));
        QCOMPARE(m.captured(6).toInt(), int(decoded->current));
    }
}

// Makes a QCoreApplication without widgets, which the processEvents calls in exchange need.
QTEST_GUILESS_MAIN(TestBoardSent)
#include "tst_boardsent.moc"
