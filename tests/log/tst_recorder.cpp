// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement recorder: rows in a log the Log tab opens and in a CSV
// file, never a file written over unasked nor a half-made one, a log that
// opens after a kill -9 of the recording process, a full disk, the end of
// the grid. Run as "tst_recorder --record-child FILE" it is the process that
// records and gets killed.
#include "filesizelimit.h"
#include "logfile.h"
#include "logmodel.h"
#include "logtesthelpers.h"
#include "recorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// Tests the measurement recorder: how one sample becomes six display texts, and whether a
// recording reads back the same through the log parser or a CSV parser. Each test starts a
// TRecorder with Start, feeds it Append, and either waits on RowsOnDisk or listens to its signals
// before Stop. It then compares the file with the rows that Sample and the formatter give for the
// same numbers. One shared temporary folder holds the files, each under its own name. The killed
// test reruns this same executable in child mode, reads the progress lines it prints, and kills it
// with SIGKILL.
Q_DECLARE_METATYPE(TRecordFormat)

namespace {

// The n-th measurement of a run, n from 1: each one different.
TMeasurementSample Sample(qint64 n)
{
    // Distinct numbers stand behind each n, e.g. n = 5 gives distance 185, direction 2,
    // temperature 25 and current 65, so a row read back from the wrong place fails the comparison.
    TMeasurementSample s;
    s.distance = std::uint16_t(n * 37 % 65536);
    s.direction = std::uint8_t(n % 3);
    s.temperature = std::uint8_t(20 + n % 60);
    s.current = std::uint16_t(n * 13 % 3000);
    // The wall time grows by 200 ms per sample, so date and time cells differ from row to row.
    s.wallMs = 1717000000000 + n * 200;
    s.monotonicNs = n * 200000000;
    return s;
}

qint64 SteadyNs()
{
    // The steady clock is used on both sides of the process boundary, so child and parent
    // timestamps compare directly.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QStringList Texts(const TRecordRow& r)
{
    // The cells in the file's column order, the order the header row and the grid use.
    return {r.date, r.time, r.distance, r.direction, r.amperage, r.temperature};
}

// The cells of one grid row.
QStringList GridRow(const TLogData& grid, int row)
{
    QStringList cells;
    // Six columns, as the header row checked in roundTrip has.
    for (int c = 0; c < 6; ++c)
        cells << grid.Cell(row, c);
    return cells;
}

// RFC 4180 records from UTF-8 bytes.
QList<QStringList> ParseCsv(const QByteArray& bytes)
{
    // Only CRLF ends a record, so a last record without CRLF is dropped, and a lone LF stays
    // inside the field.
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field is one literal quote, and the second one is
            // skipped.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            field.clear();
            rows << row;
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// What a display with decimal commas shows, a quote in the direction.
TRecordRow CommaRow(const TMeasurementSample& s)
{
    TRecordRow r = RecordRowOf(s);
    // The German locale writes decimal commas, e.g. Sample(1) gives distance "0,04" and amperage
    // "0,013", so the CSV writer has to quote these fields.
    const QLocale german(QLocale::German);
    r.distance = german.toString(s.distance / 1000.0, 'f', 2);
    r.amperage = german.toString(s.current / 1000.0, 'f', 3);
    // A quote inside the direction makes the CSV writer double it, which ParseCsv then undoes.
    r.direction = QStringLiteral("\"%1\"").arg(r.direction);
    return r;
}

// Every file in a folder, with its size and time.
QStringList Listing(const QString& dir)
{
    QStringList out;
    // Hidden entries are listed as well, so a temporary file left beside the target would show up
    // as a difference.
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
    for (const QFileInfo& f : QDir(dir).entryInfoList(filter, QDir::Name))
        out << QStringLiteral("%1 %2 %3").arg(f.fileName()).arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch());
    return out;
}

// The child: records into the file as fast as a 1 ms timer lets it, and
// prints "appended N NS" now and then, N rows appended by the steady clock
// at NS. Never stops by itself: it is killed.
int RecordChild(const QString& path)
{
    TRecorder recorder;
    // A start failure goes to stderr, which the parent forwards, and ends the child with 1 before
    // any line is printed.
    const QString error = recorder.Start(path, TRecordFormat::Log);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qint64 n = 0;
    QTimer tick;
    // A precise 1 ms timer keeps rows coming faster than the recorder's batches.
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (int k = 0; k < 2; ++k)
            recorder.Append(Sample(++n));
        // n grows by two per tick, so a line is printed every tenth tick, e.g. at n = 20, 40, 60.
        if (n % 20 == 0) {
            std::printf("appended %lld %lld\n", static_cast<long long>(n), static_cast<long long>(SteadyNs()));
            // Flushed at once, because buffered output would be lost when the process is killed.
            std::fflush(stdout);
        }
    });
    tick.start(1);
    // The event loop only ends when the parent kills the process.
    return QCoreApplication::exec();
}

} // namespace

class TestRecorder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void plainRow_data();
    void plainRow();
    void roundTrip_data();
    void roundTrip();
    void everyPageCutOpens();
    void neverWritesOverUnasked();
    void failedCreateLeavesNothing_data();
    void failedCreateLeavesNothing();
    void killedWhileRecording_data();
    void killedWhileRecording();
    void fullDisk_data();
    void fullDisk();
    void endOfGrid();

private:
    // One folder for the whole run, made once in initTestCase; each test and data row uses its own
    // file name in it.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestRecorder::initTestCase()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestRecorder::plainRow_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("temperature");
    QTest::addColumn<QStringList>("expected"); // distance, direction, amperage, temperature

    QTest::newRow("nothing") << 0 << 0 << 0 << 0 << QStringList{"0.00", "-", "0", "0"};
    // 12345 becomes 12.345 and rounds up to "12.35"; direction 1 reads "Up".
    QTest::newRow("rounded half up") << 12345 << 1 << 1234 << 56 << QStringList{"12.35", "Up", "1.234", "56"};
    // The amperage drops its trailing zeros, so 1000 reads "1" while the distance keeps two
    // decimals.
    QTest::newRow("whole") << 10000 << 2 << 1000 << 100 << QStringList{"10.00", "Down", "1", "100"};
    // A direction code other than 1 or 2 reads "-", as 0 does in the first row.
    QTest::newRow("top of the range") << 65535 << 7 << 65535 << 255 << QStringList{"65.54", "-", "65.535", "255"};
    QTest::newRow("milliamperes") << 4 << 2 << 5 << 1 << QStringList{"0.00", "Down", "0.005", "1"};
}

void TestRecorder::plainRow()
{
    QFETCH(int, distance);
    QFETCH(int, direction);
    QFETCH(int, current);
    QFETCH(int, temperature);
    QFETCH(QStringList, expected);
    TMeasurementSample s;
    s.distance = std::uint16_t(distance);
    s.direction = std::uint8_t(direction);
    s.current = std::uint16_t(current);
    s.temperature = std::uint8_t(temperature);
    // The date and time cells come from local time, so this instant reads 03.05.2024 and 07:08:09
    // in any zone, and the 600 ms are dropped.
    const QDateTime when(QDate(2024, 5, 3), QTime(7, 8, 9, 600)); // local time
    s.wallMs = when.toMSecsSinceEpoch();
    const TRecordRow r = RecordRowOf(s);
    QCOMPARE(r.date, QStringLiteral("03.05.2024"));
    QCOMPARE(r.time, QStringLiteral("07:08:09"));
    QCOMPARE((QStringList{r.distance, r.direction, r.amperage, r.temperature}), expected);
}

void TestRecorder::roundTrip_data()
{
    QTest::addColumn<TRecordFormat>("format");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<int>("rows");

    QTest::newRow("log") << TRecordFormat::Log << false << 700;
    QTest::newRow("log, decimal comma") << TRecordFormat::Log << true << 50;
    QTest::newRow("log, no rows") << TRecordFormat::Log << false << 0;
    QTest::newRow("csv") << TRecordFormat::Csv << false << 700;
    QTest::newRow("csv, decimal comma") << TRecordFormat::Csv << true << 50;
}

void TestRecorder::roundTrip()
{
    QFETCH(TRecordFormat, format);
    QFETCH(bool, decimalComma);
    QFETCH(int, rows);
    // The formatter is handed to the recorder, and the same one builds the expected rows, so the
    // comma variant checks that the recorder writes whatever the formatter returns.
    const TRecordFormatter formatter = decimalComma ? TRecordFormatter(CommaRow) : TRecordFormatter(RecordRowOf);
    const QString path = dir_->filePath(QStringLiteral("round-%1").arg(QTest::currentDataTag()));
    TRecorder recorder(formatter);
    // A 50 ms batch keeps the wait at the halfway point short.
    recorder.SetBatchMs(50);
    QSignalSpy written(&recorder, &TRecorder::RowsWritten);
    QCOMPARE(recorder.Start(path, format), QString());
    QVERIFY(recorder.IsRecording());
    for (int i = 1; i <= rows; ++i) {
        QVERIFY(recorder.Append(Sample(i)));
        // For zero rows i never equals rows / 2, so no wait takes place.
        if (i == rows / 2) // a batch on the disk before the rest
            QTRY_COMPARE(recorder.RowsOnDisk(), qint64(i));
    }
    QCOMPARE(recorder.Stop(), QString());
    QVERIFY(!recorder.IsRecording());
    QCOMPARE(recorder.RowsOnDisk(), qint64(rows));
    // The RowsWritten argument is the running total, so its last value equals all rows appended;
    // with zero rows no signal is required.
    if (rows > 0)
        QCOMPARE(written.last().at(0).toLongLong(), qint64(rows));
    // After Stop, Append refuses rows and returns false.
    QVERIFY(!recorder.Append(Sample(1)));

    const QStringList header = Texts(RecordHeaderRow());
    QCOMPARE(header, (QStringList{"Date", "Time", "Distance", "Direction", "Amperage", "Temperature"}));
    if (format == TRecordFormat::Log) {
        const TLogData grid = ReadLogFile(path);
        QCOMPARE(grid.ColCount(), 6);
        // One more row than appended, for the header.
        QCOMPARE(grid.RowCount(), rows + 1);
        // A recorded log has the same column widths as a new empty log.
        QCOMPARE(grid.ColWidths(), TLogData::Fresh().ColWidths());
        QCOMPARE(GridRow(grid, 0), header);
        for (int i = 1; i <= rows; ++i)
            QCOMPARE(GridRow(grid, i), Texts(formatter(Sample(i))));
        // The counts line, in the same digits as any log's.
        QVERIFY(FileBytes(path).startsWith(LogBytes({QStringLiteral("6,%1").arg(rows + 1, 7, 10, QLatin1Char('0'))})));
    } else {
        const QByteArray bytes = FileBytes(path);
        QVERIFY(bytes.startsWith("Date,Time,Distance,Direction,Amperage,Temperature\r\n"));
        const QList<QStringList> records = ParseCsv(bytes);
        QCOMPARE(records.size(), rows + 1);
        QCOMPARE(records[0], header);
        for (int i = 1; i <= rows; ++i)
            QCOMPARE(records[i], Texts(formatter(Sample(i))));
        if (decimalComma) // "12,34" is one field, in quotes
            QVERIFY(bytes.contains(",\"" + CommaRow(Sample(1)).distance.toUtf8() + "\","));
    }
}

void TestRecorder::everyPageCutOpens()
{
    // A kill in the middle of a write cuts the file at a page boundary: the
    // file must open wherever it is cut so, with the rows before the cut.
    const QString path = dir_->filePath(QStringLiteral("pages.log"));
    TRecorder recorder;
    // Flushing every 20 ms with a wait every 97 rows leaves batch ends at many offsets within a
    // page.
    recorder.SetBatchMs(20);
    QCOMPARE(recorder.Start(path, TRecordFormat::Log), QString());
    const int rows = 2000;
    for (int i = 1; i <= rows; ++i) {
        recorder.Append(Sample(i));
        if (i % 97 == 0) // batches of different sizes, some of them mid-page
            QTRY_COMPARE(recorder.RowsOnDisk(), qint64(i));
    }
    QCOMPARE(recorder.Stop(), QString());
    // The empty first entry lines expected[i] up with grid row i, since row 0 is the header and is
    // not compared here.
    QList<QStringList> expected{{}};
    for (int i = 1; i <= rows; ++i)
        expected << Texts(RecordRowOf(Sample(i)));
    const QByteArray bytes = FileBytes(path);
    const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
    // More than 20 pages, so at least 20 cuts are tried.
    QVERIFY(bytes.size() > 20 * page);
    int cuts = 0;
    for (qsizetype cut = page; cut < bytes.size(); cut += page, ++cuts) {
        TLogData grid;
        try {
            // A parse error at any cut fails the test and names the cut offset.
            grid = ParseLogBytes(bytes.left(cut), QStringLiteral("cut"));
        } catch (const TLogError& e) {
            QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(QString::fromStdString(e.what()))));
        }
        // Whole rows up to the cut, then at most one row in part.
        int whole = 0;
        while (whole < rows && GridRow(grid, whole + 1) == expected[whole + 1])
            ++whole;
        // Even the first page must hold at least one whole row.
        QVERIFY2(whole > 0, qPrintable(QString::number(cut)));
        // The header, the whole rows and one partial row make at most whole + 2 rows of six cells.
        QVERIFY2(grid.CellCount() <= 6 * (whole + 2), qPrintable(QStringLiteral("cut %1").arg(cut)));
    }
    QVERIFY(cuts >= 20);
}

void TestRecorder::neverWritesOverUnasked()
{
    const QString path = dir_->filePath(QStringLiteral("kept.log"));
    WriteBytes(path, "the operator's earlier file");
    // These permissions differ from a new file's, so losing them on replacement would show in the
    // check below.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QStringList before = Listing(dir_->path());

    TRecorder recorder;
    const QString error = recorder.Start(path, TRecordFormat::Csv);
    // Without the replace flag an existing file is an error, EEXIST, and nothing in the folder
    // changes, not even a file beside it.
    QCOMPARE(error, LogCannotCreateText(path, QString::fromLocal8Bit(std::strerror(EEXIST))));
    QVERIFY(!recorder.IsRecording());
    QCOMPARE(FileBytes(path), QByteArray("the operator's earlier file"));
    QCOMPARE(Listing(dir_->path()), before);

    // Asked: replaced, with the old file's permissions.
    QCOMPARE(recorder.Start(path, TRecordFormat::Csv, true), QString());
    QVERIFY(recorder.Append(Sample(1)));
    QCOMPARE(recorder.Stop(), QString());
    // One appended row plus the header make two records.
    QCOMPARE(ParseCsv(FileBytes(path)).size(), 2);
    QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // The count stays the same: the old file was replaced in place, with no backup or temporary
    // file left.
    QCOMPARE(Listing(dir_->path()).size(), before.size()); // no file beside it
}

void TestRecorder::failedCreateLeavesNothing_data()
{
    QTest::addColumn<QString>("name"); // below the test's own folder
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("reason");

    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    QTest::newRow("folder missing") << "missing/rec.log" << false << reason(ENOENT);
    QTest::newRow("folder missing, replace") << "missing/rec.log" << true << reason(ENOENT);
    QTest::newRow("path is a folder") << "folder" << false << reason(EISDIR);
    QTest::newRow("path is a folder, replace") << "folder" << true << reason(EISDIR);
    // Only the replace case is run here: the target exists and the folder holds no write
    // permission.
    QTest::newRow("folder read-only, replace") << "locked/old.log" << true << reason(EACCES);
}

void TestRecorder::failedCreateLeavesNothing()
{
    // Restored before QSKIP and at the end, so the temporary folder can delete what is inside
    // locked.
    const auto kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFETCH(QString, name);
    QFETCH(bool, replace);
    QFETCH(QString, reason);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("folder")));
    // A file inside keeps folder a non-empty directory.
    WriteBytes(root.filePath(QStringLiteral("folder/inside")), "x");
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("locked")));
    WriteBytes(root.filePath(QStringLiteral("locked/old.log")), "old");
    QVERIFY(QFile::setPermissions(root.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
    // Permission bits do not stop root, so this row cannot fail as expected and is skipped.
    if (name.startsWith(QLatin1String("locked")) && geteuid() == 0) {
        QFile::setPermissions(root.filePath(QStringLiteral("locked")), kOpen);
        QSKIP("root writes into a read-only folder");
    }
    auto listing = [&] {
        // The two subfolders are listed too, so a stray file inside them is caught.
        return Listing(root.path()) + Listing(root.filePath(QStringLiteral("folder")))
               + Listing(root.filePath(QStringLiteral("locked")));
    };
    const QStringList before = listing();

    const QString path = root.filePath(name);
    for (const TRecordFormat format : {TRecordFormat::Log, TRecordFormat::Csv}) {
        TRecorder recorder;
        // Both formats must fail the same way and leave the three listings unchanged.
        const QString error = recorder.Start(path, format, replace);
        QCOMPARE(error, LogCannotCreateText(path, reason));
        QVERIFY(!recorder.IsRecording());
        QVERIFY(!recorder.Append(Sample(1)));
        // Stop on a recorder that never started reports no error.
        QCOMPARE(recorder.Stop(), QString());
        QCOMPARE(listing(), before);
    }
    QCOMPARE(FileBytes(root.filePath(QStringLiteral("locked/old.log"))), QByteArray("old"));
    QFile::setPermissions(root.filePath(QStringLiteral("locked")), kOpen);
}

void TestRecorder::killedWhileRecording_data()
{
    QTest::addColumn<int>("recordMs");
    QTest::newRow("killed in its first second") << 700;
    QTest::newRow("killed after two seconds") << 2000;
}

void TestRecorder::killedWhileRecording()
{
    QFETCH(int, recordMs);
    const QString path = dir_->filePath(QStringLiteral("killed-%1.log").arg(recordMs));
    QProcess child;
    // The child's stderr is forwarded, so a start error appears in the test output; stdout stays
    // readable for parsing.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--record-child"), path});
    QVERIFY(child.waitForStarted(10000));
    // The first printed line shows the recorder has started and written rows.
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 10000); // it records
    QTest::qWait(recordMs);
    const qint64 killedNs = SteadyNs();
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    // A process killed by a signal is reported as a crash exit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // Every row appended a second before the kill is in the file.
    qint64 appended = 0;
    // The last printed count taken at least one second before the kill: e.g. a kill at 10 s after
    // lines at 8.9 s (N = 1000) and 9.3 s (N = 1040) makes 1000 due.
    qint64 dueOnDisk = 0;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 3 || f[0] != "appended")
            continue;
        appended = f[1].toLongLong();
        // Lines printed less than a second before the kill do not raise what must be on disk, only
        // the upper bound.
        if (f[2].toLongLong() <= killedNs - 1000000000LL)
            dueOnDisk = appended;
    }
    QVERIFY(appended > 0);
    TLogData grid;
    try {
        grid = ReadLogFile(path);
    } catch (const TLogError& e) {
        QFAIL(e.what());
    }
    // Less one for the header row.
    const qint64 rows = grid.RowCount() - 1;
    qInfo("%lld rows appended by the kill, %lld due on the disk, %lld in the file", static_cast<long long>(appended),
          static_cast<long long>(dueOnDisk), static_cast<long long>(rows));
    QVERIFY2(rows >= dueOnDisk, qPrintable(QStringLiteral("%1 < %2").arg(rows).arg(dueOnDisk)));
    QVERIFY(rows <= appended + 40); // printed every 20, two a tick
    QCOMPARE(GridRow(grid, 0), Texts(RecordHeaderRow()));
    for (int r = 1; r <= rows; ++r)
        QCOMPARE(GridRow(grid, r), Texts(RecordRowOf(Sample(r))));
}

void TestRecorder::fullDisk_data()
{
    QTest::addColumn<TRecordFormat>("format");
    QTest::newRow("log") << TRecordFormat::Log;
    QTest::newRow("csv") << TRecordFormat::Csv;
}

void TestRecorder::fullDisk()
{
    QFETCH(TRecordFormat, format);
    // The data tag makes one file name per format.
    const QString path = dir_->filePath(QStringLiteral("full-%1").arg(QTest::currentDataTag()));
    TRecorder recorder;
    recorder.SetBatchMs(50);
    QSignalSpy failed(&recorder, &TRecorder::Failed);
    QCOMPARE(recorder.Start(path, format), QString());
    for (int i = 1; i <= 100; ++i)
        recorder.Append(Sample(i));
    // The first 100 rows are on disk before the limit is lowered, so they have to survive it.
    QTRY_COMPARE(recorder.RowsOnDisk(), qint64(100));

    qint64 appended = 100;
    qint64 slowestAppendNs = 0;
    bool refusedAfter = false;
    {
        // Room for some more rows, the limit in the middle of a line.
        TFileSizeLimit limit(rlim_t(QFileInfo(path).size() + 5001));
        QElapsedTimer clock;
        clock.start();
        // Stops at the first Failed signal, or after 20 s so a recorder that never fails cannot
        // hang the test.
        while (clock.elapsed() < 20000 && failed.isEmpty()) {
            for (int k = 0; k < 20; ++k) {
                const qint64 from = SteadyNs();
                recorder.Append(Sample(++appended));
                // The longest single Append is tracked: appending must not wait for the disk.
                slowestAppendNs = std::max(slowestAppendNs, SteadyNs() - from);
            }
            // Events are processed, so the recorder's batch timer runs and reaches the limit.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        // Afterwards rows are refused at once.
        for (int k = 0; k < 100; ++k) {
            const qint64 from = SteadyNs();
            // Only the last attempt is kept in refusedAfter.
            refusedAfter = !recorder.Append(Sample(appended + 1 + k));
            slowestAppendNs = std::max(slowestAppendNs, SteadyNs() - from);
        }
        // Gives a second Failed signal time to arrive, so the count check would see it.
        QTest::qWait(200);
    }
    // The failure is reported once, and its text holds the EFBIG reason and the rows on disk.
    QCOMPARE(failed.size(), 1);
    QVERIFY(refusedAfter);
    QVERIFY(!recorder.IsRecording());
    const QString text = failed.at(0).at(0).toString();
    QCOMPARE(text, RecordWriteFailedText(path, QString::fromLocal8Bit(std::strerror(EFBIG)), recorder.RowsOnDisk()));
    // 50 ms, in nanoseconds.
    QVERIFY2(slowestAppendNs < 50000000, qPrintable(QString::number(slowestAppendNs)));
    QCOMPARE(recorder.Stop(), QString());

    // Every row written before is there, in a file that opens.
    const qint64 rows = recorder.RowsOnDisk();
    // At least the first 100 rows, and fewer than all appended, since the limit stopped some.
    QVERIFY(rows >= 100 && rows < appended);
    if (format == TRecordFormat::Log) {
        const TLogData grid = ReadLogFile(path);
        QCOMPARE(grid.RowCount(), rows + 1);
        for (int r = 1; r <= rows; ++r)
            QCOMPARE(GridRow(grid, r), Texts(RecordRowOf(Sample(r))));
    } else {
        const QByteArray bytes = FileBytes(path);
        // A CSV that ends in CRLF has no partial row left in it.
        QVERIFY(bytes.endsWith("\r\n"));
        const QList<QStringList> records = ParseCsv(bytes);
        QCOMPARE(records.size(), rows + 1);
        for (int r = 1; r <= rows; ++r)
            QCOMPARE(records[r], Texts(RecordRowOf(Sample(r))));
    }
}

void TestRecorder::endOfGrid()
{
    const QString path = dir_->filePath(QStringLiteral("full-grid.log"));
    TRecorder recorder;
    // Sets the row limit to 150, so the 150th row is accepted and ends the recording.
    recorder.SetRowLimit(150);
    QSignalSpy full(&recorder, &TRecorder::LimitReached);
    QSignalSpy failed(&recorder, &TRecorder::Failed);
    QCOMPARE(recorder.Start(path, TRecordFormat::Log), QString());
    for (int i = 1; i <= 149; ++i)
        QVERIFY(recorder.Append(Sample(i)));
    QVERIFY(recorder.IsRecording());
    QVERIFY(recorder.Append(Sample(150))); // the last one it takes
    // Recording stops at the row that reaches the limit, not at the one after it.
    QVERIFY(!recorder.IsRecording());
    QVERIFY(!recorder.Append(Sample(151)));
    // LimitReached may come after Append returns, so the test waits for it.
    QTRY_COMPARE(full.size(), 1);
    QCOMPARE(full.at(0).at(0).toString(), RecordFullText(path, 150));
    // Reaching the limit is not a failure.
    QVERIFY(failed.isEmpty());
    QCOMPARE(recorder.RowsOnDisk(), qint64(150));
    QCOMPARE(recorder.Stop(), QString());
    const TLogData grid = ReadLogFile(path);
    // 150 rows and the header.
    QCOMPARE(grid.RowCount(), 151);
    QCOMPARE(GridRow(grid, 150), Texts(RecordRowOf(Sample(150))));
    // And the next recording starts afresh.
    QCOMPARE(recorder.Start(path, TRecordFormat::Log, true), QString());
    QVERIFY(recorder.Append(Sample(1)));
    QCOMPARE(recorder.Stop(), QString());
    QCOMPARE(ReadLogFile(path).RowCount(), 2);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The child mode is checked before QTest reads the arguments, so its flag never reaches the
    // test runner.
    if (argc == 3 && QByteArray(argv[1]) == "--record-child")
        return RecordChild(QString::fromLocal8Bit(argv[2]));
    TestRecorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recorder.moc"
