// SPDX-License-Identifier: GPL-3.0-or-later
// The tool bar's recording and service tools in the main window: parameter
// files through their shortcuts (nothing reaches the board), the marks of
// Compare with board, the line monitor, the Trend tab and its export.
#include "advspinedit.h"
#include "linemonitorwindow.h"
#include "logfile.h"
#include "logsheet.h"
#include "logtesthelpers.h"
#include "paramfile.h"
#include "parameterfields.h"
#include "ptyconsole.h"
#include "radiogroup.h"
#include "setpanel.h"
#include "temphive.h"
#include "trendview.h"

#include <QImage>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

QStringList PanelTexts(TSetPanel& panel)
{
    QStringList out;
    for (std::size_t i = 0; i < pfCount; ++i)
        out << panel.Field(TParamField(i)).Text();
    out << QString::number(panel.Mode().ItemIndex());
    return out;
}

// Writes texts[i] into field i for every field in pfCount order, so texts needs at least pfCount
// entries; then selects the mode item.
void FillPanel(TSetPanel& panel, const QStringList& texts, int mode)
{
    for (std::size_t i = 0; i < pfCount; ++i)
        panel.Field(TParamField(i)).SetText(texts[int(i)]);
    panel.Mode().SetItemIndex(mode);
}

// A dump of the fourteen values and the mode byte, as the board answers.
QByteArray DumpReply(const std::array<int, 14>& values, int mode)
{
    // Builds 31 bytes: a lead byte, fourteen 16-bit values high byte first at 1..28, mode+1 at 29
    // and at 30 the XOR of bytes 0..29; one more byte is appended after. For example, 20000 is
    // 0x4E20 and goes out as 0x4E then 0x20, and panel mode 2 is sent as 3.
    QByteArray b(31, '\0');
    b[0] = char(0xCA);
    for (int i = 0; i < 14; ++i) {
        b[1 + 2 * i] = char((values[i] >> 8) & 0xFF);
        b[2 + 2 * i] = char(values[i] & 0xFF);
    }
    b[29] = char(mode + 1);
    std::uint8_t x = 0;
    for (int i = 0; i < 30; ++i)
        x ^= std::uint8_t(b[i]);
    b[30] = char(x);
    return b + QByteArray::fromHex("7C");
}

} // namespace

// Qt Test calls init before and cleanup after every test function, and once per data row, so each
// case gets a fresh TTempHive that is dropped when it ends.
class TestServiceTools : public QObject {
    Q_OBJECT
private slots:
    void init() { hive_ = std::make_unique<TTempHive>(); }
    void cleanup() { hive_.reset(); }
    void parameterFilesThroughShortcuts();
    void refusedParameterFileLeavesThePanel_data();
    void refusedParameterFileLeavesThePanel();
    void compareMarksWhatDiffersFromTheBoard();
    void monitorAndTrendShortcuts();
    void trendPlotsTheOpenedLog();
    void trendExportsThePlot_data();
    void trendExportsThePlot();

private:
    std::unique_ptr<TTempHive> hive_;
};

// The panel is saved with Ctrl+Alt+S, zeroed, then reloaded with Ctrl+Alt+O; only a real round
// trip through the file can bring back the saved texts and mode.
void TestServiceTools::parameterFilesThroughShortcuts()
{
    TPtyConsole c;
    c.form.show();
    c.form.activateWindow();
    // The key clicks below rely on the form's shortcuts, and Qt only fires window shortcuts in the
    // active window, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(&c.form));
    c.Connected();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recipe.vcmpar"));
    const QStringList set{"20000", "2000", "1000", "200", "1500", "800", "1500",
                          "800",   "500",  "7",    "70000", "900", "-100", "2000"};
    FillPanel(*c.form.SetPanel, set, 2);
    const QStringList saved = PanelTexts(*c.form.SetPanel);

    c.prompt->fileAnswers = QStringList{path};
    QTest::keyClick(&c.form, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(QFile::exists(path));
    // The save dialog must add the parameter suffix and ask before overwriting an existing file.
    QCOMPARE(c.prompt->fileDialogs.back().defaultSuffix, ParamFile::Suffix);
    QVERIFY(c.prompt->fileDialogs.back().promptOverwrite);

    FillPanel(*c.form.SetPanel, QStringList(int(pfCount), QStringLiteral("0")), 0);
    c.prompt->fileAnswers = QStringList{path};
    QTest::keyClick(&c.form, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(PanelTexts(*c.form.SetPanel), saved);
    // No message box may appear on a good load; if one does, its texts are printed.
    QVERIFY2(c.prompt->boxes.isEmpty(), qPrintable(c.prompt->Texts().join(QLatin1Char('|'))));

    // Loading and saving sent nothing to the board.
    QTest::qWait(100);
    // The 100 ms wait gives any stray write time to reach the board before checking that it
    // received nothing.
    QVERIFY(c.board.Take().isEmpty());
}

// Each row is a file that must be refused: foreign content, zero bytes, and JSON cut off mid-key.
void TestServiceTools::refusedParameterFileLeavesThePanel_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not the format") << QByteArray("hello");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("{\"format\": \"tarmisk-parameters\", \"version\": 1, \"para");
}

void TestServiceTools::refusedParameterFileLeavesThePanel()
{
    QFETCH(QByteArray, content);
    TPromptGuard prompt;
    TMainForm form;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.vcmpar"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QStringList before = PanelTexts(*form.SetPanel);
    // Boxes from building the form are cleared, so the one counted below comes from the load
    // alone.
    prompt->Clear();
    prompt->fileAnswers = QStringList{path};
    form.ParamOpen->click();
    QCOMPARE(PanelTexts(*form.SetPanel), before);
    // A refused file raises exactly one error box naming the path, and the panel keeps what it
    // showed before.
    QCOMPARE(prompt->boxes.size(), 1);
    QCOMPARE(prompt->boxes.front().kind, TRecordingPrompt::Box::Error);
    QVERIFY2(prompt->boxes.front().text.contains(path), qPrintable(prompt->boxes.front().text));
}

void TestServiceTools::compareMarksWhatDiffersFromTheBoard()
{
    TPtyConsole c;
    // Compare stays disabled until a connection exists.
    QVERIFY(!c.form.Compare->isEnabled());
    c.Connected();
    QVERIFY(c.form.Compare->isEnabled());
    // 65436 is 65536 minus 100, the 16-bit form of -100, so the panel gets -100 where the dump
    // carries 65436.
    const std::array<int, 14> board{20000, 2000, 1000, 200, 1500, 800, 1500, 800, 500, 2, 1, 900, 65436, 2000};
    QStringList texts;
    for (int v : board)
        texts << QString::number(v == 65436 ? -100 : v);
    FillPanel(*c.form.SetPanel, texts, 2);
    // After this the panel matches the coming dump in every field except pfPidI.
    c.form.SetPanel->Field(pfPidI).SetText(QStringLiteral("7"));
    QVERIFY(!c.form.SetPanel->IsMarked(pfPidI)); // the board's values are not known yet

    c.form.Compare->click();
    // The click must put this exact request on the line before the dump reply is sent.
    QVERIFY(c.board.WaitFor(Hex("CA 02 C8 7C")));
    c.board.Send(DumpReply(board, 2));
    // The reply is handled asynchronously, so QTRY_VERIFY polls until the mark shows up.
    QTRY_VERIFY(c.form.SetPanel->IsMarked(pfPidI));
    // Only the one differing field may be marked; every field equal to the board stays unmarked.
    for (std::size_t i = 0; i < pfCount; ++i)
        QCOMPARE(c.form.SetPanel->IsMarked(TParamField(i)), i == pfPidI);
    // The panel kept what the operator typed.
    QCOMPARE(c.form.SetPanel->Field(pfPidI).Text(), QStringLiteral("7"));
}

void TestServiceTools::monitorAndTrendShortcuts()
{
    TPromptGuard prompt;
    TMainForm form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // There are three tabs with Trend last, and Ctrl+3 switches to it.
    QCOMPARE(form.PageControl->count(), 3);
    QCOMPARE(form.PageControl->tabText(2), QStringLiteral("Trend"));
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(form.PageControl->currentWidget(), form.TrendPage);

    QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
    // LineMonitor() stays null until Ctrl+M creates the window, which must then become visible.
    QVERIFY(form.LineMonitor());
    QTRY_VERIFY(form.LineMonitor()->isVisible());
    // Every service button needs an accessible name and a tooltip naming its Ctrl shortcut.
    for (QToolButton* b : {form.Record, form.ParamOpen, form.ParamSave, form.Compare, form.Monitor}) {
        QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
        QVERIFY2(b->toolTip().contains(QLatin1String("Ctrl+")), qPrintable(b->toolTip()));
        // In the tool bar's free space, clear of the log buttons and the logo.
        QVERIFY(b->geometry().left() > form.About->geometry().right());
        QVERIFY(b->geometry().right() < form.Logo->geometry().left());
    }
}

void TestServiceTools::trendPlotsTheOpenedLog()
{
    TPromptGuard prompt;
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.log"));
    // A 500-record log is written, and the Log tab is expected to show 501 rows once loaded.
    WriteLogFile(MakeRealisticLog(500), path);

    // A log opened in the Log tab; the Trend tab's Log button plots it.
    prompt->fileAnswers = QStringList{path};
    form.Open->click();
    QTRY_COMPARE(form.Log->Model()->Data().RowCount(), 501);
    form.PageControl->setCurrentWidget(form.TrendPage);
    TTrendView* view = form.Trend.View();
    QVERIFY(view);
    QVERIFY(!view->IsShowingLog());
    // Emitting the signal directly triggers the plot of the open log without clicking the button.
    emit view->LogRequested();
    QVERIFY(view->IsShowingLog());
    QVERIFY(!view->LogStore().IsEmpty());

    // Another log opened replaces the one plotted.
    const QString other = dir.filePath(QStringLiteral("other.log"));
    WriteLogFile(MakeRealisticLog(50), other);
    // The store size is noted so that opening a 50-record log must change it, proving the plot was
    // replaced and not merged, while the view stays in log mode.
    const auto before = view->LogStore().Size();
    prompt->fileAnswers = QStringList{other};
    form.Open->click();
    QTRY_VERIFY(view->LogStore().Size() != before);
    QVERIFY(view->IsShowingLog());
}

void TestServiceTools::trendExportsThePlot_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << QStringLiteral("plot.png");
    QTest::newRow("SVG") << QStringLiteral("plot.svg");
}

void TestServiceTools::trendExportsThePlot()
{
    QFETCH(QString, name);
    TPromptGuard prompt;
    TMainForm form;
    form.show();
    form.PageControl->setCurrentWidget(form.TrendPage);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Twenty samples, with distance rising 2000, 2500 … 11500 and clocks 200 ms apart (200'000'000
    // ns and 200 ms), give the plot something to draw.
    for (int i = 0; i < 20; ++i) {
        TMeasurementSample s;
        s.distance = std::uint16_t(2000 + 500 * i);
        s.direction = 1;
        s.temperature = 60;
        s.current = 800;
        s.monotonicNs = SampleClockNs() + qint64(i) * 200'000'000;
        s.wallMs = QDateTime::currentMSecsSinceEpoch() + i * 200;
        emit form.MeasurementAccepted(s);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    prompt->fileAnswers = QStringList{path};
    // The file type follows the chosen name's suffix; no error box may appear.
    emit form.Trend->ExportRequested();
    QVERIFY2(prompt->boxes.isEmpty(), qPrintable(prompt->Texts().join(QLatin1Char('|'))));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A PNG must decode back into a non-null image, and an SVG must contain an svg element.
    if (name.endsWith(QLatin1String(".png")))
        QVERIFY(!QImage::fromData(bytes, "PNG").isNull());
    else
        QVERIFY(bytes.contains("<svg"));
}

// QTEST_MAIN builds the application and runs every private slot in declaration order.
QTEST_MAIN(TestServiceTools)
#include "tst_servicetools.moc"
