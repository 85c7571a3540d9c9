// SPDX-License-Identifier: GPL-3.0-or-later
// The log sheet widget: the grid, the five actions, their dialogs and error
// boxes, printing to PDF, export, loading with the events running, and what
// is not a log: a pipe, a folder or a device, and lines beyond the limit.
#include "logexport.h"
#include "logfile.h"
#include "logprint.h"
#include "logsheet.h"
#include "logtesthelpers.h"
#include "peakmemory.h"
#include "recordingprompt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts the program, waits up to 60 s for it to end and returns everything it wrote to standard
// output, read as UTF-8. If the program cannot start or runs past the wait, what was read so far
// comes back, possibly empty, and the caller's checks fail showing that text. printToPdf uses it
// for the external pdfinfo and pdftotext programs.
QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The kind of file at path, links followed; 0 when there is none.
mode_t KindOf(const QString& path)
{
    struct stat st {};
    // stat, unlike lstat, follows a symbolic link, so the link to /dev/zero made in
    // notRegularFiles reports S_IFCHR rather than S_IFLNK. Masking with S_IFMT keeps only the type
    // bits. 0 can stand for "nothing there" because every real type has some of those bits set.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Every name in a folder, whatever it is (QDir leaves pipes out), sorted.
QStringList Entries(const QString& folder)
{
    QStringList names;
    // A folder that cannot be opened yields an empty list. readdir reports every entry, a named
    // pipe included, so a stray file of any kind left by an action shows up here.
    if (DIR* d = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names << QFile::decodeName(e->d_name);
        ::closedir(d);
    }
    // Sorted so it compares equal to an expected list that is sorted the same way.
    names.sort();
    return names;
}

// While it lives, a pipe whose reader is stuck in open() is freed after a
// few seconds (the pipe is opened for writing and closed, so the reader
// sees its end): a test that would hang fails on its time instead.
class TPipeRelease {
public:
    // The thread starts here, in the member initializer. It reads done_, which is declared before
    // thread_ and so is already false when the thread starts.
    explicit TPipeRelease(const QString& path)
        : thread_([this, path = QFile::encodeName(path)] {
              // Up to 300 sleeps of 10 ms, about 3 s in all. The loop ends early once the
              // destructor sets done_.
              for (int i = 0; i < 300 && !done_; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (done_)
                  return;
              // On Linux, opening a FIFO read-write with O_NONBLOCK does not block and counts as a
              // writer, which lets a reader stuck in open() go on; closing at once then shows it
              // the end. For a folder the open fails and nothing happens. For the device link it
              // opens and closes /dev/zero.
              const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    // Sets done_ before joining. When the action under test has already returned, the thread
    // therefore stops within one 10 ms sleep and never touches the path.
    ~TPipeRelease()
    {
        done_ = true;
        thread_.join();
    }

private:
    // Shared between the test thread and the release thread, hence atomic.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A log of 40 MB in one of two shapes, written a piece at a time so that the
// test never holds it: one cell line of 40 MB, or cell lines that end in a
// bare LF. Either way a line of the file goes far past the limit.
void WriteOverlongLog(const QString& path, bool lineFeedsOnly)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const auto put = [&](const QString& text) {
        const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QCOMPARE(f.write(bytes), bytes.size());
    };
    put(QString(QChar(0xFEFF)) + QStringLiteral("6,100000\r\n0,0,Date\r\n"));
    QString piece;
    if (lineFeedsOnly) {
        for (int r = 1; piece.size() < (1 << 19); ++r)
            piece += QStringLiteral("0,%1,12.05.2024\n1,%1,10:00:%2\n").arg(r).arg(r % 60, 2, 10, QLatin1Char('0'));
    } else {
        // Opens cell (0,1), whose text is then the run of '7' characters written below.
        put(QStringLiteral("0,1,"));
        piece = QString(1 << 19, QLatin1Char('7'));
    }
    // Each piece is at least 524288 characters, 1 MiB in UTF-16, so about 39 pieces pass
    // 40,000,000 bytes. Only one piece is held in memory at a time.
    for (qint64 written = 0; written < 40'000'000; written += piece.size() * 2)
        put(piece);
    // The closing CR LF ends the overlong line, so the file cannot be refused as truncated and the
    // error must come from the length check.
    put(QStringLiteral("\r\n"));
}

} // namespace

// Qt Test runs each private slot as a test function. A slot named x_data supplies the rows for x,
// and init and cleanup run around each test function and each of its data rows.
class TestLogSheet : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void grid();
    void gridPainting();
    void dialogs();
    void freshSaveAsAndOpen();
    void openShowsWidths();
    void openErrors_data();
    void openErrors();
    void saveBeforeOpen();
    void saveWritesOpenedFile();
    void openMissingThenSave();
    void saveFailures_data();
    void saveFailures();
    void cancelled_data();
    void cancelled();
    void printToPdf();
    void printFailure();
    void exportWorkbook();
    void exportRefused();
    void loadKeepsEventsRunning();
    void loadCancelled();
    void largestGrid();
    void notRegularFiles_data();
    void notRegularFiles();
    void overlongLines_data();
    void overlongLines();
    void longJobCancelled_data();
    void longJobCancelled();

private:
    // A name inside this test's own temporary folder.
    QString Path(const QString& name) const { return dir_->filePath(name); }
    // Opens the file through the Open action.
    void Open(TLogSheet& sheet, const QString& path)
    {
        (*prompt_)->fileAnswers << path;
        // The path is queued first so that the file dialog OpenClick asks is answered with it.
        // With nothing queued, the dialogs in these tests end as cancelled, as dialogs and
        // cancelled show.
        sheet.OpenClick();
    }

    // A new temporary folder for every test function and data row, so file names never clash
    // between them.
    std::unique_ptr<QTemporaryDir> dir_;
    // Dereferenced as (*prompt_)-> to reach the recording prompt. fileAnswers, printAnswer and
    // onPrint set what the dialogs return; fileDialogs and boxes record what was asked and shown.
    std::unique_ptr<TPromptGuard> prompt_;
};

void TestLogSheet::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    prompt_ = std::make_unique<TPromptGuard>();
}

void TestLogSheet::cleanup()
{
    // Dropped in the reverse order of creation: the prompt before the folder.
    prompt_.reset();
    dir_.reset();
}

void TestLogSheet::grid()
{
    TLogSheet sheet;
    QTableView* log = sheet.findChild<QTableView*>(QStringLiteral("Log"));
    QVERIFY(log);
    QCOMPARE(log, sheet.Log());
    const QAbstractItemModel* m = log->model();
    QCOMPARE(m->columnCount(), 6);
    QCOMPARE(m->rowCount(), 1); // the empty data row; the header row is fixed
    const QStringList headers = {"Date", "Time", "Distance", "Direction", "Amperage", "Temperature"};
    // The widths a fresh sheet gives its six columns; freshSaveAsAndOpen expects the same numbers
    // in the saved cw lines.
    const QList<int> widths = {160, 156, 160, 159, 160, 158};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), headers[c]);
        QCOMPARE(log->columnWidth(c), widths[c]);
        QCOMPARE(m->data(m->index(0, c)).toString(), QString());
        // Cells can be selected but never edited, which matches NoEditTriggers below.
        QVERIFY(!(m->flags(m->index(0, c)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(0, c)) & Qt::ItemIsSelectable);
    }
    QCOMPARE(log->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(log->showGrid());
    QCOMPARE(log->gridStyle(), Qt::SolidLine);
    QVERIFY(log->verticalHeader()->isHidden());
    QCOMPARE(log->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(log->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // Rows take the shared constant LogRowHeight; the header is a fixed 22 pixels.
    QCOMPARE(log->rowHeight(0), LogRowHeight);
    QCOMPARE(log->horizontalHeader()->height(), 22);
    QCOMPARE(log->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(log->font().pixelSize(), 16);
    QCOMPARE(log->palette().color(QPalette::Text), QColor(Qt::black));
    const QHeaderView* header = log->horizontalHeader();
    QCOMPARE(header->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(header->font().pixelSize(), 13);
    QVERIFY(header->font().bold());
    QCOMPARE(header->palette().color(QPalette::ButtonText), QColor(128, 0, 0));
    QCOMPARE(log->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

void TestLogSheet::gridPainting()
{
    TLogSheet sheet;
    // A fixed size puts the header and the first column at known pixels in the grab.
    sheet.resize(1342, 662);
    const QImage image = sheet.grab().toImage();
    QCOMPARE(image.size(), QSize(1342, 662));
    QTableView* log = sheet.Log();
    const QRect header = log->horizontalHeader()->geometry().translated(log->pos());
    QCOMPARE(header.height(), 22);
    // The header texts are maroon.
    int maroon = 0;
    // Scans the header across column 0's 160-pixel width, counting pixels that are clearly red
    // with little green and blue. Antialiasing blends most text pixels, so more than five such
    // pixels are enough to show maroon text.
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left(); x < header.left() + 160; ++x) {
            const QColor c = image.pixelColor(x, y);
            maroon += c.red() > 90 && c.green() < 70 && c.blue() < 70;
        }
    QVERIFY(maroon > 5);
    // Under the header: a white cell, the grid line at the end of column 0
    // and the one under the empty row.
    const QPoint vp = log->viewport()->geometry().topLeft() + log->pos();
    // The viewport starts on the pixel row right under the header.
    QCOMPARE(vp.y(), header.bottom() + 1);
    // Point (80, 10) lies inside the first cell, away from its lines, so it shows the base colour.
    const QColor white = image.pixelColor(vp + QPoint(80, 10));
    QCOMPARE(white, log->palette().color(QPalette::Base));
    // x = 159 is the last pixel of the 160-wide column 0, where its right grid line is drawn.
    QVERIFY(image.pixelColor(vp + QPoint(159, 10)) != white);
    // The bottom pixel row of data row 0 holds the line under it. Five pixels further down is
    // empty space below the only row, painted in the base colour again.
    QVERIFY(image.pixelColor(vp + QPoint(80, LogRowHeight - 1)) != white);
    QCOMPARE(image.pixelColor(vp + QPoint(80, LogRowHeight + 5)), white);
}

void TestLogSheet::dialogs()
{
    TLogSheet sheet;
    const QString path = Path("first.log");
    WriteLogFile(MakeRealisticLog(3), path);
    Open(sheet, path);
    sheet.OpenClick(); // cancelled
    sheet.SaveAsClick();
    sheet.ExportClick();
    // d[0] and d[1] are the answered and the unanswered Open dialogs, d[2] is Save As and d[3] is
    // Export. The last two have no answer, so nothing is written.
    const auto& d = (*prompt_)->fileDialogs;
    QCOMPARE(d.size(), 4);

    // The Open dialog does not require the file to exist. A typed name that is missing reaches the
    // sheet, which reports "File does not exist." and keeps the name for Save
    // (openMissingThenSave).
    QCOMPARE(d[0].filters, QStringList{"Log files(*.log) (*.log)"});
    QCOMPARE(d[0].defaultSuffix, QStringLiteral("log"));
    QVERIFY(d[0].options & QFileDialog::HideNameFilterDetails);
    QVERIFY(d[0].pathMustExist);
    QVERIFY(d[0].rejectReadOnly);
    QVERIFY(!d[0].fileMustExist);
    QVERIFY(!d[0].promptOverwrite);
    QCOMPARE(d[0].selectedFile, QString());
    // The second Open dialog is preset to the name the first one returned.
    QCOMPARE(d[1].selectedFile, path); // the dialog keeps the confirmed name

    QCOMPARE(d[2].filters, QStringList{"Log files (*.log)"});
    QCOMPARE(d[2].defaultSuffix, QString());
    QVERIFY(d[2].promptOverwrite);
    QVERIFY(d[2].pathMustExist);

    QCOMPARE(d[3].filters, QStringList{"Excel files (*.xlsx)"});
    QCOMPARE(d[3].defaultSuffix, QStringLiteral("xlsx"));
    QVERIFY(d[3].promptOverwrite);
    QVERIFY(!d[3].pathMustExist);
    QVERIFY((*prompt_)->boxes.isEmpty());
}

void TestLogSheet::freshSaveAsAndOpen()
{
    TLogSheet sheet;
    const QString path = Path("fresh.log");
    (*prompt_)->fileAnswers << path;
    sheet.SaveAsClick();
    QVERIFY((*prompt_)->boxes.isEmpty());
    // The UTF-16 byte-order mark comes first. Then the counts line gives 6 columns and 2 rows, the
    // header row counting as one. Next comes a cw line per column width, then each header cell as
    // column,row,text. Every line ends in CR LF.
    const QString text = QStringLiteral("\uFEFF6,2\r\ncw 0,160\r\ncw 1,156\r\ncw 2,160\r\ncw 3,159\r\ncw 4,160\r\ncw 5,158\r\n"
                                        "0,0,Date\r\n1,0,Time\r\n2,0,Distance\r\n3,0,Direction\r\n4,0,Amperage\r\n5,0,Temperature\r\n");
    // The bytes are the UTF-16 code units as the host stores them.
    QCOMPARE(FileBytes(path), QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    QCOMPARE(sheet.OpenFileName(), QString()); // Save As does not set the Save name

    TLogSheet other;
    // A failed Open comes first. Its error box is cleared so the checks below see only what the
    // second Open shows.
    Open(other, Path("missing.log")); // something else first
    (*prompt_)->Clear();
    Open(other, path);
    QVERIFY((*prompt_)->boxes.isEmpty());
    // Reading back what Save As wrote gives the fresh grid, with its one empty data row.
    QVERIFY(other.Grid() == TLogData::Fresh());
    QCOMPARE(other.Log()->model()->rowCount(), 1);
    QCOMPARE(other.Log()->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Temperature"));
}

void TestLogSheet::openShowsWidths()
{
    TLogSheet sheet;
    QSignalSpy opened(&sheet, &TLogSheet::Opened);
    const QString path = Path("widths.log");
    // "3,3" declares 3 columns and 3 rows, the header row among them, hence two data rows. Column
    // 1 has no cw line and so takes LogDefaultColWidth.
    WriteBytes(path, LogBytes({"3,3", "cw 0,100", "cw 2,250", "0,0,A", "1,0,B", "2,0,C", "0,1,x", "2,2,z"}));
    Open(sheet, path);
    QVERIFY((*prompt_)->boxes.isEmpty());
    QCOMPARE(opened.size(), 1);
    QTableView* log = sheet.Log();
    QCOMPARE(log->model()->columnCount(), 3);
    QCOMPARE(log->model()->rowCount(), 2);
    QCOMPARE(log->columnWidth(0), 100);
    QCOMPARE(log->columnWidth(1), LogDefaultColWidth);
    QCOMPARE(log->columnWidth(2), 250);
    QCOMPARE(log->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
    // Data row 0 of the model is file row 1, so cell "0,1,x" lands at (0,0) and "2,2,z" at (1,2).
    QCOMPARE(log->model()->index(0, 0).data().toString(), QStringLiteral("x"));
    QCOMPARE(log->model()->index(1, 2).data().toString(), QStringLiteral("z"));
    QCOMPARE(log->rowHeight(1), LogRowHeight);
}

void TestLogSheet::openErrors_data()
{
    QTest::addColumn<QString>("file"); // in the temporary folder
    QTest::addColumn<QByteArray>("bytes"); // written there unless the file is "missing.log"
    QTest::addColumn<QString>("error"); // %1 is the path
    // Several malformed shapes share this one message.
    const QString noData = QStringLiteral("File contains no data or corrupt file %1");
    QTest::newRow("missing file") << "missing.log" << QByteArray() << "File does not exist.";
    QTest::newRow("empty file") << "empty.log" << QByteArray() << noData;
    QTest::newRow("empty counts line") << "bad.log" << LogBytes({"", "0,0,x"}) << noData;
    QTest::newRow("corrupt counts line") << "bad.log" << LogBytes({"six,two", "0,0,x"}) << noData;
    QTest::newRow("negative counts") << "bad.log" << LogBytes({"-6,2", "0,0,x"}) << noData;
    // The row limit counts the header row: largestGrid loads the largest allowed count, 1048576
    // rows, as 1048575 data rows.
    QTest::newRow("too many rows") << "bad.log" << LogBytes({"6,2000000"})
                                   << "File %1 declares 6 columns and 2000000 rows; a log holds at most 16384 columns and 1048576 rows";
    QTest::newRow("too many columns") << "bad.log" << LogBytes({"20000,2"})
                                      << "File %1 declares 20000 columns and 2 rows; a log holds at most 16384 columns and 1048576 rows";
    // Plain 8-bit bytes with no UTF-16 byte-order mark.
    QTest::newRow("no byte-order mark") << "bad.log" << QByteArray("6,2\r\n")
                                        << "File %1 is not a log file: it does not start with the UTF-16 byte-order mark";
    // chopped(4) drops the last four bytes, so the final line loses its line end.
    QTest::newRow("truncated") << "bad.log" << LogBytes({"6,2", "0,0,Date", "1,0,Ti"}).chopped(4)
                               << "File %1 is truncated: its last line has no line end";
    // This row's bytes go unused; the test makes a folder at the name instead.
    QTest::newRow("a folder") << "folder.log" << QByteArray() << "Cannot open file \"%1\". Is a directory";
}

void TestLogSheet::openErrors()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    TLogSheet sheet;
    const QString good = Path("good.log");
    // A good 40-row log is loaded first, so the test can show that a refused file leaves the grid
    // untouched. That is 41 rows in the grid, header included, and 40 in the model.
    WriteLogFile(MakeRealisticLog(40), good);
    Open(sheet, good);
    QVERIFY((*prompt_)->boxes.isEmpty());
    const TLogData before = sheet.Grid();
    QCOMPARE(before.RowCount(), 41);

    const QString path = Path(file);
    if (file == QLatin1String("folder.log"))
        QVERIFY(QDir().mkdir(path));
    else if (file != QLatin1String("missing.log"))
        WriteBytes(path, bytes);
    Open(sheet, path);
    // Only messages holding %1 get the path; "File does not exist." has none. Exactly one box is
    // shown, and it is an error box.
    QCOMPARE((*prompt_)->Texts(), QStringList{ErrorBoxText(error.contains(QLatin1String("%1")) ? error.arg(path) : error)});
    QCOMPARE((*prompt_)->boxes.first().kind, TRecordingPrompt::Box::Error);
    QVERIFY(sheet.Grid() == before);
    QCOMPARE(sheet.Log()->model()->rowCount(), 40);
    // OpenFileName takes the refused name even though the grid was kept, so a later Save writes
    // there.
    QCOMPARE(sheet.OpenFileName(), path); // kept though it did not load
    QVERIFY(!sheet.Busy());
}

void TestLogSheet::saveBeforeOpen()
{
    TLogSheet sheet;
    // With no file opened, Save writes to an empty name and reports that failure without asking
    // for a name.
    sheet.SaveClick();
    QCOMPARE((*prompt_)->Texts(), QStringList{"Cannot create file \"\". No such file or directory."});
    QVERIFY((*prompt_)->fileDialogs.isEmpty());
    QVERIFY(sheet.Grid() == TLogData::Fresh());
}

void TestLogSheet::saveWritesOpenedFile()
{
    TLogSheet sheet;
    const QString opened = Path("opened.log");
    const QString savedAs = Path("saved-as.log");
    const TLogData log = MakeRealisticLog(25);
    WriteLogFile(log, opened);
    Open(sheet, opened);
    (*prompt_)->fileAnswers << savedAs;
    // Save As writes a copy but leaves the Save name on the opened file.
    sheet.SaveAsClick();
    QVERIFY(ReadLogFile(savedAs) == log);

    // Spoil both files: Save must write the opened one only.
    WriteBytes(opened, "spoiled");
    WriteBytes(savedAs, "untouched");
    sheet.SaveClick();
    QVERIFY((*prompt_)->boxes.isEmpty());
    QCOMPARE(FileBytes(opened), LogFileBytes(log));
    QCOMPARE(FileBytes(savedAs), QByteArray("untouched"));
    QCOMPARE((*prompt_)->fileDialogs.size(), 2); // Save asks nothing
}

void TestLogSheet::openMissingThenSave()
{
    TLogSheet sheet;
    const QString name = Path("typed.log");
    // Open of a missing file refuses it but keeps the name. Save then creates the file from the
    // grid, still fresh, and shows no second box.
    Open(sheet, name);
    QCOMPARE((*prompt_)->Texts(), QStringList{"File does not exist."});
    sheet.SaveClick();
    QCOMPARE((*prompt_)->boxes.size(), 1);
    QVERIFY(ReadLogFile(name) == TLogData::Fresh());
}

void TestLogSheet::saveFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // A path under folders that do not exist.
    QTest::newRow("missing folder") << "no/such/folder/x.log" << "No such file or directory";
    // An empty name stands for the temporary folder itself, which is a directory.
    QTest::newRow("a folder") << "" << "Is a directory";
}

void TestLogSheet::saveFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    TLogSheet sheet;
    const QString path = name.isEmpty() ? dir_->path() : Path(name);
    (*prompt_)->fileAnswers << path;
    sheet.SaveAsClick();
    // Save As fails with the path quoted and the reason appended, and it leaves the grid fresh.
    QCOMPARE((*prompt_)->Texts(), QStringList{QStringLiteral("Cannot create file \"%1\". %2.").arg(path, reason)});
    QVERIFY(sheet.Grid() == TLogData::Fresh());

    // The same through Save, with the name kept from the Open dialog.
    (*prompt_)->Clear();
    // Opening the same path is refused as well, but the name is kept. Save then tries that name
    // and fails with the same text.
    Open(sheet, path);
    (*prompt_)->Clear();
    sheet.SaveClick();
    QCOMPARE((*prompt_)->Texts(), QStringList{QStringLiteral("Cannot create file \"%1\". %2.").arg(path, reason)});
}

void TestLogSheet::cancelled_data()
{
    // 0 is Open, 1 Save As, 2 Print, 3 Export. The file actions get no queued answer and Print
    // gets a false printAnswer, so each ends as cancelled.
    QTest::addColumn<int>("action");
    QTest::newRow("Open") << 0;
    QTest::newRow("Save As") << 1;
    QTest::newRow("Print") << 2;
    QTest::newRow("Export") << 3;
}

void TestLogSheet::cancelled()
{
    QFETCH(int, action);
    TLogSheet sheet;
    const QString path = Path("keep.log");
    WriteLogFile(MakeRealisticLog(5), path);
    Open(sheet, path);
    const TLogData before = sheet.Grid();
    bool printed = false;
    (*prompt_)->onPrint = [&](QPrinter&) { printed = true; };
    (*prompt_)->printAnswer = false;
    switch (action) {
    case 0: sheet.OpenClick(); break;
    case 1: sheet.SaveAsClick(); break;
    case 2: sheet.PrintClick(); break;
    case 3: sheet.ExportClick(); break;
    }
    // The print hook runs only when the print dialog is asked, which only Print does, even when
    // the answer is no.
    QCOMPARE(printed, action == 2);
    QVERIFY((*prompt_)->boxes.isEmpty());
    QVERIFY(sheet.Grid() == before);
    QCOMPARE(sheet.OpenFileName(), path);
    // Nothing was written beside keep.log, and no busy cursor is left behind.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.log"});
    QVERIFY(!QApplication::overrideCursor());
}

void TestLogSheet::printToPdf()
{
    // 150 rows of 10 columns, each text wide enough that the grid needs
    // several pages across and down.
    const int rows = 150;
    const int cols = 10;
    QList<QStringList> table;
    QStringList header;
    for (int c = 0; c < cols; ++c)
        header << QStringLiteral("Head%1").arg(c);
    table << header;
    for (int r = 1; r <= rows; ++r) {
        QStringList row;
        for (int c = 0; c < cols; ++c)
            row << QStringLiteral("R%1C%2-%3").arg(r, 3, 10, QLatin1Char('0')).arg(c).arg(QString(18, QLatin1Char('w')));
        table << row;
    }
    const QString log = Path("print.log");
    WriteLogFile(MakeGrid(table), log);
    TLogSheet sheet;
    Open(sheet, log);

    const QString pdf = Path("print.pdf");
    (*prompt_)->onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    (*prompt_)->printAnswer = true;
    sheet.PrintClick();
    QVERIFY((*prompt_)->boxes.isEmpty());
    QVERIFY(!QApplication::overrideCursor());

    // pdfinfo reports the page count. pdftotext puts a form feed after each page, so splitting on
    // it gives one string per page.
    const QString info = Run("pdfinfo", {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    QVERIFY2(m.hasMatch(), qPrintable(info));
    const int pageCount = m.captured(1).toInt();
    const QStringList pages = Run("pdftotext", {pdf, "-"}).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), pageCount);
    // At least six pages, since the grid has to split both across and down.
    QVERIFY2(pageCount >= 6, qPrintable(QString::number(pageCount)));

    QMap<QString, int> seen;
    const QRegularExpression cell(QStringLiteral("R(\\d{3})C(\\d+)-w+"));
    bool splitAcross = false;
    bool splitDown = false;
    for (int p = 0; p < pages.size(); ++p) {
        const QString& text = pages[p];
        // Every page carries a "Page n of N" line, numbered from 1.
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pageCount)), qPrintable(text));
        QSet<int> colsHere;
        QSet<int> rowsHere;
        for (auto it = cell.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch c = it.next();
            ++seen[c.captured(0)];
            colsHere << c.captured(2).toInt();
            rowsHere << c.captured(1).toInt();
        }
        QVERIFY(!colsHere.isEmpty());
        // The header row is repeated over the columns of every page.
        for (int c = 0; c < cols; ++c)
            QCOMPARE(text.contains(QStringLiteral("Head%1").arg(c)), colsHere.contains(c));
        // A page missing some column shows the grid was split across. A page missing some row
        // shows it was split down.
        splitAcross = splitAcross || colsHere.size() < cols;
        splitDown = splitDown || rowsHere.size() < rows;
    }
    QVERIFY(splitAcross);
    QVERIFY(splitDown);
    // Every cell exactly once.
    QCOMPARE(seen.size(), rows * cols);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QCOMPARE(it.value(), 1);
}

void TestLogSheet::printFailure()
{
    TLogSheet sheet;
    // The folder does not exist, so the PDF cannot be created.
    const QString pdf = Path("no/such/folder/out.pdf");
    (*prompt_)->onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    (*prompt_)->printAnswer = true;
    // Qt warns when the painter cannot begin on the printer. ignoreMessage expects that warning,
    // and the test fails if it is not emitted.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    sheet.PrintClick();
    QCOMPARE((*prompt_)->Texts(), QStringList{QStringLiteral("Cannot create file \"%1\". No such file or directory.").arg(pdf)});
    QVERIFY(!QApplication::overrideCursor());
}

void TestLogSheet::exportWorkbook()
{
    TLogSheet sheet;
    const QString log = Path("export.log");
    WriteLogFile(MakeRealisticLog(300), log);
    Open(sheet, log);
    (*prompt_)->fileAnswers << Path("book");
    sheet.ExportClick();
    QVERIFY((*prompt_)->boxes.isEmpty());
    QVERIFY(!QApplication::overrideCursor());
    const QString xlsx = Path("book.xlsx");
    QVERIFY(QFileInfo::exists(xlsx));
    QVERIFY(!QFileInfo::exists(Path("book")));
    bool ok = false;
    const TXlsxCells cells = ReadXlsxCells(xlsx, &ok);
    QVERIFY(ok);
    QCOMPARE(cells, GridCells(sheet.Grid()));
    QCOMPARE(cells.value({0, 0}), QStringLiteral("Date"));
    QCOMPARE(cells.value({0, 5}), QStringLiteral("Temperature"));
    // 6 columns × 301 rows (header plus 300 data rows) = 1806 cells, all compared with the grid
    // through GridCells.
    QCOMPARE(cells.size(), 6 * 301);
}

void TestLogSheet::exportRefused()
{
    // No log file holds such a cell (its line would be refused), but a grid
    // may: the export refuses it all the same.
    TLogSheet sheet;
    // Swap puts the grid straight into the model without a file, so a cell beyond the log line
    // limit can reach the export.
    sheet.Model()->Swap(MakeGrid({{"Date", "Time"}, {"x", QString(40000, QLatin1Char('9'))}}));
    const QString xlsx = Path("long.xlsx");
    WriteBytes(xlsx, "old workbook");
    (*prompt_)->fileAnswers << xlsx;
    sheet.ExportClick();
    // B2 is column index 1 in the row after the header, counting the header as row 1: the
    // 40000-character cell, and 40000 > 32767.
    QCOMPARE((*prompt_)->Texts(), QStringList{"Cell B2 holds 40000 characters; a spreadsheet cell holds at most 32767. Nothing was exported."});
    // The workbook already there stays byte for byte.
    QCOMPARE(FileBytes(xlsx), QByteArray("old workbook"));
    QVERIFY(!QApplication::overrideCursor());
}

void TestLogSheet::loadKeepsEventsRunning()
{
    TLogSheet sheet;
    // Both set to 0, so the LoadProgress dialog can show up while this test's poll is running.
    sheet.SetPumpInterval(0);
    sheet.SetProgressDelay(0);
    const QString path = Path("long.log");
    WriteLogFile(MakeRealisticLog(60000), path);

    int ticks = 0;
    bool sawProgress = false;
    QTimer poll;
    // An interval-0 timer fires each time the event loop runs. Open returns only when the load is
    // over, so any tick proves events ran during the load.
    poll.setInterval(0);
    connect(&poll, &QTimer::timeout, this, [&] {
        ++ticks;
        if (auto* p = sheet.findChild<QProgressDialog*>(QStringLiteral("LoadProgress")))
            sawProgress = sawProgress || p->isVisible();
        if (sheet.Busy()) {
            sheet.OpenClick(); // ignored while loading: no dialog is asked
            // Save, too, must do nothing while busy; otherwise it would write the file or show a
            // box.
            sheet.SaveClick();
        }
    });
    poll.start();
    Open(sheet, path);
    poll.stop();
    QVERIFY(ticks > 0);
    QVERIFY(sawProgress);
    // Only the one Open dialog was asked.
    QCOMPARE((*prompt_)->fileDialogs.size(), 1);
    QVERIFY((*prompt_)->boxes.isEmpty());
    // 60000 data rows plus the header row.
    QCOMPARE(sheet.Grid().RowCount(), 60001);
    QVERIFY(!sheet.Busy());
    // The progress dialog is deleted, not just hidden.
    QVERIFY(!sheet.findChild<QProgressDialog*>());
}

void TestLogSheet::loadCancelled()
{
    TLogSheet sheet;
    sheet.SetPumpInterval(0);
    sheet.SetProgressDelay(0);
    const QString path = Path("long.log");
    WriteLogFile(MakeRealisticLog(60000), path);
    QTimer poll;
    poll.setInterval(0);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* p = sheet.findChild<QProgressDialog*>(QStringLiteral("LoadProgress")))
            p->cancel();
    });
    poll.start();
    Open(sheet, path);
    poll.stop();
    QVERIFY((*prompt_)->boxes.isEmpty());
    // A cancelled load keeps the grid it had, here the fresh one. It shows no box and still keeps
    // the name.
    QVERIFY(sheet.Grid() == TLogData::Fresh());
    QCOMPARE(sheet.OpenFileName(), path);
    QVERIFY(!sheet.Busy());
    QVERIFY(!sheet.findChild<QProgressDialog*>());
}

void TestLogSheet::largestGrid()
{
    // A grid at the sheet limit scrolls to its last row.
    TLogSheet sheet;
    sheet.resize(1342, 662);
    const QString path = Path("limit.log");
    // "6,1048576" is the largest row count allowed, header row included. "5,1048575,last" is the
    // last cell of the last row.
    WriteBytes(path, LogBytes({"6,1048576", "0,0,Date", "0,1,first", "5,1048575,last"}));
    Open(sheet, path);
    QVERIFY((*prompt_)->boxes.isEmpty());
    QTableView* log = sheet.Log();
    // One less than declared, because the header row is not a model row; "last" is therefore at
    // model row 1048574.
    QCOMPARE(log->model()->rowCount(), 1048575);
    log->scrollToBottom();
    QCOMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
    // The row just above the viewport's bottom edge, 2 pixels up, is the last one.
    const int bottom = log->rowAt(log->viewport()->height() - 2);
    QCOMPARE(bottom, 1048574);
    QCOMPARE(log->model()->index(bottom, 5).data().toString(), QStringLiteral("last"));
    // The gap between the last two rows equals one row height, so rows at the very end are still
    // laid out at LogRowHeight.
    QCOMPARE(log->rowViewportPosition(bottom) + LogRowHeight - log->rowViewportPosition(bottom - 1), 2 * LogRowHeight);
    // Painting the view at that scroll position still yields an image.
    QVERIFY(!sheet.grab().isNull());
}

void TestLogSheet::notRegularFiles_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the name: a pipe, a folder, a device
    QTest::addColumn<int>("action");   // 0 Open, 1 Save As, 2 Save (over the name Open kept), 3 Export
    QTest::addColumn<QString>("error"); // %1 is the path
    const QString open = QStringLiteral("Cannot open file \"%1\". ");
    const QString create = QStringLiteral("Cannot create file \"%1\". ");
    // Three kinds times four actions give 12 rows. Save over a name needs Open to have kept that
    // name, which notRegularFiles arranges first.
    const QList<QPair<QString, QString>> kinds = {
        {QStringLiteral("pipe"), QStringLiteral("It is a named pipe, not a regular file")},
        {QStringLiteral("folder"), QStringLiteral("Is a directory")},
        {QStringLiteral("device"), QStringLiteral("It is a device, not a regular file")},
    };
    for (const auto& [kind, reason] : kinds) {
        // addRow formats the row name the way printf does.
        QTest::addRow("open a %s", qPrintable(kind)) << kind << 0 << open + reason;
        QTest::addRow("save as over a %s", qPrintable(kind)) << kind << 1 << create + reason;
        QTest::addRow("save over a %s", qPrintable(kind)) << kind << 2 << create + reason;
        QTest::addRow("export over a %s", qPrintable(kind)) << kind << 3 << create + reason;
    }
}

void TestLogSheet::notRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, action);
    QFETCH(QString, error);
    TLogSheet sheet;
    const QString good = Path("good.log");
    WriteLogFile(MakeRealisticLog(40), good);
    Open(sheet, good);
    const TLogData before = sheet.Grid();

    // The device is /dev/zero behind a link with the name of a log: endless
    // to read, and not to be replaced by a file.
    const QString path = Path(kind + (action == 3 ? QStringLiteral(".xlsx") : QStringLiteral(".log")));
    // The pipe is made with mkfifo, mode 0600; the device is a symbolic link made with
    // QFile::link.
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    // Recorded so the end of the test can check that the same kind still stands there. KindOf
    // follows the link, so the device counts as S_IFCHR.
    const mode_t was = KindOf(path);
    QVERIFY(was != 0 && was != S_IFREG);
    if (action == 2) {
        Open(sheet, path); // refused, but the name is kept for Save
        (*prompt_)->Clear();
    }

    QElapsedTimer clock;
    clock.start();
    {
        // Lives only around the action. If the action blocks opening the pipe, the release frees
        // it after about 3 s, and the time check below then fails instead of the test hanging.
        const TPipeRelease release(path);
        (*prompt_)->fileAnswers << path;
        switch (action) {
        case 0: sheet.OpenClick(); break;
        case 1: sheet.SaveAsClick(); break;
        case 2: sheet.SaveClick(); break;
        case 3: sheet.ExportClick(); break;
        }
    }
    // The action must end in under a second, well before the release would act.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE((*prompt_)->Texts(), QStringList{ErrorBoxText(error.arg(path))});
    QVERIFY(sheet.Grid() == before);
    QVERIFY(!sheet.Busy());
    QVERIFY(!QApplication::overrideCursor());
    // What stood there stands there still, and nothing was left beside it.
    QCOMPARE(KindOf(path), was);
    QCOMPARE(KindOf(QStringLiteral("/dev/zero")), mode_t(S_IFCHR));
    if (kind == QLatin1String("device"))
        QCOMPARE(QFileInfo(path).symLinkTarget(), QStringLiteral("/dev/zero"));
    QStringList expected{"good.log", QFileInfo(path).fileName()};
    expected.sort();
    // Entries, unlike QDir, lists the pipe too. Only good.log and the name under test may be
    // present, so no temporary file was left.
    QCOMPARE(Entries(dir_->path()), expected);
}

void TestLogSheet::overlongLines_data()
{
    QTest::addColumn<bool>("lineFeedsOnly");
    QTest::addColumn<QString>("error"); // %1 is the path
    const QString tooLong = QStringLiteral("File %1: line 3 is longer than 32767 characters, the most a log line holds");
    QTest::newRow("one cell line of 40 MB") << false << tooLong;
    QTest::newRow("40 MB of lines ended by LF alone") << true << tooLong + QStringLiteral("; its lines end in a bare LF instead of CR LF");
}

void TestLogSheet::overlongLines()
{
    QFETCH(bool, lineFeedsOnly);
    QFETCH(QString, error);
    TLogSheet sheet;
    const QString good = Path("good.log");
    WriteLogFile(MakeRealisticLog(40), good);
    Open(sheet, good);
    const TLogData before = sheet.Grid();
    const QString path = Path("overlong.log");
    WriteOverlongLog(path, lineFeedsOnly);
    // Over 40,000,000 bytes on disk.
    QVERIFY(QFileInfo(path).size() > 40'000'000);

    // Constructed just before the Open. The growth it reports afterwards must stay under 32 × 1024
    // KiB, 32 MiB, less than the file's size.
    const TPeakMemory peak;
    QElapsedTimer clock;
    clock.start();
    Open(sheet, path);
    const qint64 ms = clock.elapsed();
    const long growthKiB = peak.GrowthKiB();
    QCOMPARE((*prompt_)->Texts(), QStringList{ErrorBoxText(error.arg(path))});
    QVERIFY(sheet.Grid() == before);
    QVERIFY(!sheet.Busy());
    // Refused on its first few pieces: neither the file nor its line was held.
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    QVERIFY2(growthKiB < 32 * 1024, qPrintable(QStringLiteral("peak rose by %1 KiB (peak reset: %2)").arg(growthKiB).arg(peak.Reset())));
}

void TestLogSheet::longJobCancelled_data()
{
    QTest::addColumn<bool>("print");
    // false exports to old.xlsx; true prints to old.pdf.
    QTest::newRow("export") << false;
    QTest::newRow("print to a PDF file") << true;
}

void TestLogSheet::longJobCancelled()
{
    // The operator cancels a long export or print: the file that was there
    // stays byte for byte, nothing new is left beside it, and while the job
    // ran the actions did nothing.
    QFETCH(bool, print);
    TLogSheet sheet;
    sheet.SetPumpInterval(0);
    sheet.SetProgressDelay(0);
    const QString target = Path(print ? "old.pdf" : "old.xlsx");
    // The target first gets a small valid file made from a fresh grid, written directly with
    // PrintLog or ExportLogXlsx without the sheet.
    if (print) {
        QPdfWriter writer(target);
        PrintLog(TLogData::Fresh(), writer, target);
    } else {
        ExportLogXlsx(TLogData::Fresh(), target);
    }
    // 100000 data rows make the job run long enough for the poll to find its progress dialog.
    sheet.Model()->Swap(MakeRealisticLog(100000));
    const QByteArray old = FileBytes(target);
    // A PDF starts with "%PDF"; an xlsx workbook is a zip archive, starting with "PK".
    QVERIFY(old.startsWith(print ? "%PDF" : "PK"));

    bool sawProgress = false;
    int printAsked = 0;
    (*prompt_)->onPrint = [&](QPrinter& printer) {
        ++printAsked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
    };
    (*prompt_)->printAnswer = true;
    const QString progressName = print ? QStringLiteral("PrintProgress") : QStringLiteral("ExportProgress");
    QTimer poll;
    poll.setInterval(0);
    // While the job runs, every action is clicked on each tick. None may ask a dialog or print, so
    // the counts checked below stay at what the job itself asked.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!sheet.Busy())
            return;
        sheet.OpenClick();
        sheet.SaveAsClick();
        sheet.SaveClick();
        sheet.PrintClick();
        sheet.ExportClick();
        // The first tick that sees the progress dialog visible cancels the job.
        if (auto* p = sheet.findChild<QProgressDialog*>(progressName); p && p->isVisible()) {
            sawProgress = true;
            p->cancel();
        }
    });
    poll.start();
    if (print) {
        // Print asks only the print dialog, no file dialog; the hook sends its output to the
        // target.
        sheet.PrintClick();
    } else {
        (*prompt_)->fileAnswers << target;
        sheet.ExportClick();
    }
    poll.stop();
    QVERIFY(sawProgress);
    // The cancelled job left the old file byte for byte, and no other file beside it.
    QCOMPARE(FileBytes(target), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()});
    // Export asked its one file dialog and Print none. The print hook ran once, for the job
    // itself.
    QCOMPARE((*prompt_)->fileDialogs.size(), print ? 0 : 1);
    QCOMPARE(printAsked, print ? 1 : 0);
    QVERIFY((*prompt_)->boxes.isEmpty());
    QVERIFY(!sheet.Busy());
    QVERIFY(!sheet.findChild<QProgressDialog*>());
    QVERIFY(!QApplication::overrideCursor());
}

// QTEST_MAIN provides main, which creates the application object and runs every test slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLogSheet)
#include "tst_logsheet.moc"
