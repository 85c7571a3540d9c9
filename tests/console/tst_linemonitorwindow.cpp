// SPDX-License-Identifier: GPL-3.0-or-later
// The line monitor window over a real pseudo-terminal, the test playing the
// board: rows appear in batches while it is shown, Hide poll filters, Pause
// stops appending, Save writes what it shows, it follows the newest row
// unless scrolled up. Also the About window's version line and its Copy
// button.
#include "bytes.h"
#include "codec.h"
#include "comport.h"
#include "dispatcher.h"
#include "linemonitorwindow.h"
#include "msgwindow.h"
#include "ptyboard.h"
#include "recordingprompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every call returns the same encoded measurement frame, so each poll reply is byte for byte
// identical and its rows are interchangeable.
QByteArray Measurement()
{
    return Bytes(EncodeMeasurement({4660, 1, 25, 1000, 0, {}}));
}

// Members are constructed in declaration order: the dispatcher takes port and rx, and the window
// takes the dispatcher. Reordering them would pass an unconstructed object, and destruction runs
// in the reverse order.
struct Line {
    TPtyBoard board;
    TComPort port;
    TRxBuffer rx{};
    TReplyDispatcher dispatcher{port, rx};
    TLineMonitorWindow window{dispatcher};

    Line()
    {
        TComPortSettings s;
        s.port = board.Path();
        // The console's port opens on the pseudo-terminal that TPtyBoard provides, so bytes
        // written here reach the test acting as the board.
        port.SetSettings(s);
        port.Open();
        // Empty handlers are registered for these three reply codes. Replies carrying them are
        // dispatched and show the fate "handled" instead of being refused.
        for (int code : {0xAC, 0xAD, 0xEE})
            dispatcher.SetHandler(std::uint8_t(code), [](std::uint8_t*) {});
    }

    void Ask(std::uint8_t code)
    {
        // The sent row shows the whole frame, which is why a connect request appears as four bytes
        // while the board's reply has three.
        const TCommandFrame frame = MakeCommandFrame(code);
        port.Write(frame.data(), int(frame.size()));
    }
    // The console asks, the board answers.
    void Exchange(std::uint8_t code, const QByteArray& reply)
    {
        Ask(code);
        board.Send(reply);
        QTest::qWait(15); // a quiet gap between replies
    }
    // Rows counts what the model shows after Hide poll and Pause. Monitor().Size() counts what was
    // recorded.
    int Rows() { return window.Model().rowCount(); }
    QString Cell(int row, int column)
    {
        return window.Model().data(window.Model().index(row, column)).toString();
    }
};

} // namespace

class TestLineMonitorWindow : public QObject {
    Q_OBJECT
private slots:
    void rowsAppearWhileShown();
    void hidePollFilters();
    void pauseStopsAppending();
    void saveWritesWhatItShows();
    void appendsInBatchesAndFollowsTheNewest();
    void controlsHaveAccessibleNames();
    void aboutShowsTheVersion();
};

void TestLineMonitorWindow::rowsAppearWhileShown()
{
    Line line;
    // The window attaches itself as the dispatcher's observer only while it is shown. The exchange
    // before show() therefore never reaches the model, and the row count starts at 0.
    QVERIFY(!line.dispatcher.HasObserver());
    line.Exchange(fcConnect, Hex("AC 02 AE"));
    // The wait lets the first reply be read and dispatched before the window is shown, so it
    // cannot arrive as a row afterwards.
    QTest::qWait(100);
    line.window.show();
    QVERIFY(line.dispatcher.HasObserver());
    QVERIFY(line.window.windowFlags() & Qt::Window);
    QCOMPARE(line.window.windowTitle(), QStringLiteral("Line monitor"));
    QCOMPARE(line.Rows(), 0); // nothing before it was shown
    line.Exchange(fcConnect, Hex("AC 02 AE"));
    // Twelve unrequested 0x13 bytes are sent. They appear as a single received row with the fate
    // "noise skipped".
    line.board.Send(Hex("13 13 13 13 13 13 13 13 13 13 13 13"));
    // QTRY_COMPARE polls because rows arrive on the window's refresh timer. The three rows are the
    // connect request, its reply and the noise.
    QTRY_COMPARE(line.Rows(), 3);
    const QStringList heading{"Time", "Dir", "Bytes", "Meaning", "Fate"};
    for (int c = 0; c < heading.size(); ++c)
        QCOMPARE(line.window.Model().headerData(c, Qt::Horizontal).toString(), heading[c]);
    QCOMPARE(line.Cell(0, TLineMonitorModel::colDir), QStringLiteral("sent"));
    QCOMPARE(line.Cell(0, TLineMonitorModel::colBytes), QStringLiteral("AC 02 AE 7C"));
    QCOMPARE(line.Cell(0, TLineMonitorModel::colMeaning), QStringLiteral("connect"));
    QCOMPARE(line.Cell(1, TLineMonitorModel::colDir), QStringLiteral("recv"));
    QCOMPARE(line.Cell(1, TLineMonitorModel::colMeaning), QStringLiteral("connect ack ok"));
    QCOMPARE(line.Cell(1, TLineMonitorModel::colFate), QStringLiteral("handled"));
    QCOMPARE(line.Cell(2, TLineMonitorModel::colBytes), QStringLiteral("13 13 13 13 13 13 13 13 13 13 13 13"));
    QCOMPARE(line.Cell(2, TLineMonitorModel::colFate), QStringLiteral("noise skipped"));
    // The Time column is hours, minutes, seconds and milliseconds, as in 09:41:07.123.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                .match(line.Cell(2, TLineMonitorModel::colTime))
                .hasMatch());

    // Closed, it leaves the line alone; shown again, it goes on.
    line.window.close();
    // Once closed, the window detaches from the dispatcher. The disconnect exchange that follows
    // is not recorded, so after showing it again the count goes from 3 to 5, adding only the
    // second disconnect pair.
    QVERIFY(!line.dispatcher.HasObserver());
    line.Exchange(fcDisconnect, Hex("AD 02 AF"));
    QTest::qWait(100);
    line.window.show();
    QVERIFY(line.dispatcher.HasObserver());
    line.Exchange(fcDisconnect, Hex("AD 02 AF"));
    QTRY_COMPARE(line.Rows(), 5);
    QCOMPARE(line.Cell(4, TLineMonitorModel::colMeaning), QStringLiteral("disconnect ack ok"));
}

void TestLineMonitorWindow::hidePollFilters()
{
    Line line;
    line.window.show();
    line.Exchange(fcMeasure, Measurement());
    line.Exchange(fcConnect, Hex("AC 02 AE"));
    line.Exchange(fcMeasure, Measurement());
    line.board.Send(Measurement()); // late: nobody asked, so it stays in view
    // Seven rows in all: three request and reply pairs, plus the unasked measurement.
    QTRY_COMPARE(line.Rows(), 7);
    line.window.HidePollBox()->setChecked(true);
    // Hiding polls removes both measurement pairs, four rows, at once. The late measurement stays
    // because it was refused rather than answered, leaving 3 rows.
    QCOMPARE(line.Rows(), 3);
    QCOMPARE(line.Cell(0, TLineMonitorModel::colMeaning), QStringLiteral("connect"));
    QCOMPARE(line.Cell(1, TLineMonitorModel::colMeaning), QStringLiteral("connect ack ok"));
    QCOMPARE(line.Cell(2, TLineMonitorModel::colFate), QStringLiteral("unsolicited or late, refused"));
    // New polls stay hidden too.
    line.Exchange(fcMeasure, Measurement());
    line.Exchange(fcDisconnect, Hex("AD 02 AF"));
    // The new measurement pair stays hidden, and only the disconnect pair is added, so 3 becomes
    // 5.
    QTRY_COMPARE(line.Rows(), 5);
    QCOMPARE(line.Cell(3, TLineMonitorModel::colMeaning), QStringLiteral("disconnect"));
    line.window.HidePollBox()->setChecked(false);
    // Unchecking shows everything recorded: the first 7 rows plus two pairs, 11 rows.
    QCOMPARE(line.Rows(), 11);
}

void TestLineMonitorWindow::pauseStopsAppending()
{
    Line line;
    line.window.show();
    line.Exchange(fcConnect, Hex("AC 02 AE"));
    QTRY_COMPARE(line.Rows(), 2);
    line.window.PauseButton()->click();
    QVERIFY(line.window.Paused());
    QCOMPARE(line.window.PauseButton()->text(), QStringLiteral("Resume"));
    line.Exchange(fcDisconnect, Hex("AD 02 AF"));
    // Recording continues while paused: the monitor holds both pairs, 4 entries. After two refresh
    // periods the table still shows 2 rows.
    QTRY_COMPARE(line.window.Monitor().Size(), std::size_t(4)); // still recorded
    QTest::qWait(2 * TLineMonitorWindow::RefreshMs);
    QCOMPARE(line.Rows(), 2);
    // Hide poll while paused shows no more than was there.
    line.window.HidePollBox()->setChecked(true);
    // Toggling Hide poll while paused rebuilds the view from the paused rows only, so the entries
    // recorded during the pause stay out.
    QCOMPARE(line.Rows(), 2);
    line.window.HidePollBox()->setChecked(false);
    line.window.PauseButton()->click();
    QVERIFY(!line.window.Paused());
    QCOMPARE(line.window.PauseButton()->text(), QStringLiteral("Pause"));
    // Resume brings in the held rows straight away, without waiting for a refresh.
    QCOMPARE(line.Rows(), 4);
    QCOMPARE(line.Cell(3, TLineMonitorModel::colMeaning), QStringLiteral("disconnect ack ok"));

    // Clear empties both the model and the monitor behind it, so the next exchange starts again at
    // row 0.
    line.window.ClearButton()->click();
    QCOMPARE(line.Rows(), 0);
    QVERIFY(line.window.Monitor().Empty());
    line.Exchange(fcConnect, Hex("AC 02 AE"));
    QTRY_COMPARE(line.Rows(), 2);
    QCOMPARE(line.Cell(0, TLineMonitorModel::colMeaning), QStringLiteral("connect"));
}

void TestLineMonitorWindow::saveWritesWhatItShows()
{
    // The guard replaces the console's dialogs: fileAnswers queues the paths to return, while
    // fileDialogs and boxes record what was asked and shown.
    TPromptGuard prompt;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Line line;
    line.window.show();
    line.Exchange(fcMeasure, Measurement());
    line.Exchange(fcConnect, Hex("AC 02 AE"));
    // There are four rows, two for the measurement and two for connect. With polls hidden, only
    // the connect pair is visible.
    QTRY_COMPARE(line.Rows(), 4);
    line.window.HidePollBox()->setChecked(true);

    const QString path = dir.filePath(QStringLiteral("line.txt"));
    prompt->fileAnswers << path;
    line.window.SaveButton()->click();
    QCOMPARE(prompt->fileDialogs.size(), 1);
    QVERIFY(prompt->fileDialogs[0].promptOverwrite);
    QVERIFY(prompt->boxes.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4); // the heading, two rows, the end of the last line
    QCOMPARE(lines[0], QStringLiteral("Time\tDir\tBytes\tMeaning\tFate"));
    // Only the two visible rows are written, tab-separated. The measurement rows hidden by Hide
    // poll do not appear.
    QVERIFY2(lines[1].endsWith(QStringLiteral("\tsent\tAC 02 AE 7C\tconnect\tsent")), qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith(QStringLiteral("\trecv\tAC 02 AE\tconnect ack ok\thandled")), qPrintable(lines[2]));
    QCOMPARE(lines[3], QString());
    file.close();

    // Cancelled: nothing written; a folder that is gone: one error box.
    prompt->fileAnswers << QString();
    line.window.SaveButton()->click();
    QVERIFY(prompt->boxes.isEmpty());
    // The file sits in a folder "gone" that was never created, so it cannot be opened. The test
    // expects exactly one Error box.
    prompt->fileAnswers << dir.filePath(QStringLiteral("gone/line.txt"));
    line.window.SaveButton()->click();
    QCOMPARE(prompt->boxes.size(), 1);
    QCOMPARE(prompt->boxes[0].kind, TRecordingPrompt::Box::Error);
}

void TestLineMonitorWindow::appendsInBatchesAndFollowsTheNewest()
{
    Line line;
    line.window.resize(700, 300);
    line.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line.window));
    // Each rowsInserted signal is one batch appended to the model, so the spy counts batches, not
    // rows.
    QSignalSpy batches(&line.window.Model(), &QAbstractItemModel::rowsInserted);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 60; ++i)
        line.Exchange(fcMeasure, Measurement());
    // Sixty exchanges make 120 rows, one request and one reply each. Each exchange waits at least
    // 15 ms, so elapsed is at least about 900 ms.
    QTRY_COMPARE(line.Rows(), 120);
    const qint64 elapsed = clock.elapsed();
    // One batch a refresh at most (and the first at once).
    QVERIFY2(batches.count() <= elapsed / TLineMonitorWindow::RefreshMs + 2,
             qPrintable(QStringLiteral("%1 batches in %2 ms").arg(batches.count()).arg(elapsed)));
    QScrollBar* bar = line.window.Table()->verticalScrollBar();
    // A maximum above zero shows that 120 rows overflow the 300-pixel-high window, so following
    // the newest row means scrolling.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // Scrolled up, the view stays where the user put it.
    bar->setValue(0);
    line.Exchange(fcMeasure, Measurement());
    QTRY_COMPARE(line.Rows(), 122);
    // The view is left at the top although two rows were added, because the user had scrolled away
    // from the bottom.
    QCOMPARE(bar->value(), 0);
    // Back at the bottom, it follows again.
    bar->setValue(bar->maximum());
    line.Exchange(fcMeasure, Measurement());
    QTRY_COMPARE(line.Rows(), 124);
    // Returning to the bottom turns following back on, so the new rows move the scroll bar to its
    // new maximum.
    QCOMPARE(bar->value(), bar->maximum());
}

void TestLineMonitorWindow::controlsHaveAccessibleNames()
{
    Line line;
    // Only direct children are checked, and there must be at least six. Each one without an
    // accessible name fails, reported by its object name.
    const auto widgets = line.window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(widgets.size() >= 6);
    for (QWidget* w : widgets)
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    QCOMPARE(line.window.HidePollBox()->text(), QStringLiteral("Hide poll"));
    QCOMPARE(line.window.SaveButton()->text(), QStringLiteral("Save…"));
}

// The About window: the version line below the address, and Copy.
void TestLineMonitorWindow::aboutShowsTheVersion()
{
    TFirm about;
    // The About window has a fixed size of 537×338, and the Phone label is pinned at (249, 268).
    // The version label is checked against both.
    QCOMPARE(about.size(), QSize(537, 338));
    auto* version = about.findChild<QLabel*>(QStringLiteral("Version"));
    QVERIFY(version);
    QVERIFY2(QRegularExpression(QStringLiteral("^Tarmisk \\d+(\\.\\d+)+ \\(built \\d{4}-\\d\\d-\\d\\d\\)$"))
                 .match(version->text())
                 .hasMatch(),
             qPrintable(version->text()));
    // The label must match VersionText() exactly, not only the pattern above.
    QCOMPARE(version->text(), VersionText());
    QVERIFY(!version->accessibleName().isEmpty());
    // Below every line of the address, inside the panel.
    const auto* phone = about.findChild<QLabel*>(QStringLiteral("Phone"));
    QCOMPARE(phone->pos(), QPoint(249, 268));
    // QRect::bottom() is the last row the label covers, so the version starts no higher than the
    // phone label's last row.
    QVERIFY(version->geometry().top() >= phone->geometry().bottom());
    QVERIFY(version->parentWidget()->rect().contains(version->geometry()));

    auto* copy = about.findChild<QPushButton*>(QStringLiteral("CopyVersion"));
    QVERIFY(copy);
    QVERIFY(!copy->accessibleName().isEmpty());
    QVERIFY(copy->parentWidget()->rect().contains(copy->geometry()));
    QVERIFY(!copy->geometry().intersects(version->geometry()));
    // The clipboard is set to other text first, so the final comparison passes only if Copy
    // actually wrote the version.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), version->text());
}

QTEST_MAIN(TestLineMonitorWindow)
#include "tst_linemonitorwindow.moc"
