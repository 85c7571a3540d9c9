// SPDX-License-Identifier: GPL-3.0-or-later
// The trend plot as the operator sees it, offscreen: the window choices,
// pausing and the keys, the three lines on screen, an opened log and the
// Log button that asks for one, the cursor read-out and the export to PNG
// and SVG; what a new sample redraws; the live trend whose view is made
// only when it is first wanted.
#include "logtesthelpers.h"
#include "trendview.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace {

constexpr qint64 Ms = 1'000'000;
constexpr qint64 StartWallMs = 1'700'000'000'000;

// n samples at 5 Hz from `first` on: the bar oscillates, moving up then
// down; current and temperature drift. Into a view or a live trend.
template <class Sink>
void Feed(Sink& view, int first, int n)
{
    for (int i = first; i < first + n; ++i) {
        TMeasurementSample s;
        const int phase = i % 40;
        s.distance = std::uint16_t(2000 + (phase < 20 ? phase : 40 - phase) * 300);
        s.direction = phase < 20 ? 1 : 2;
        s.current = std::uint16_t(800 + (i % 17) * 40);
        s.temperature = std::uint8_t(30 + (i / 100) % 10);
        s.monotonicNs = qint64(i + 1) * 200 * Ms;
        s.wallMs = StartWallMs + s.monotonicNs / Ms;
        view.Append(s);
    }
}

int CountPixels(const QImage& image, const QColor& colour)
{
    const QRgb want = colour.rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += (line[x] & 0xFFFFFF) == (want & 0xFFFFFF);
    }
    return n;
}

// Whether the view follows the newest sample: it lies within the last
// eighth of the window (the window steps forward by an eighth).
bool Follows(const TTrendView& view)
{
    const auto [from, to] = view.VisibleRange();
    const double last = view.LiveStore().LastTime();
    return last <= to && to - last <= (to - from) / 8 + 1e-6;
}

QAbstractButton* LogButton(const TTrendView& view)
{
    for (QAbstractButton* b : view.findChildren<QAbstractButton*>())
        if (b->accessibleName() == QStringLiteral("Show the opened log"))
            return b;
    return nullptr;
}

} // namespace

class TTrendViewTest : public QObject {
    Q_OBJECT
private slots:
    void windowChoiceSetsTheVisibleRange_data();
    void windowChoiceSetsTheVisibleRange();
    void pauseHoldsTheViewWhileSamplesComeIn();
    void keysZoomPanAndReturnToLive();
    void drawsTheThreeSeriesInTheirColours();
    void showsAnOpenedLogAndGoesBackToLive();
    void cursorReadsOutTheValuesAndEventsAreMarked();
    void exportsPngAndSvg();
    void everyControlHasAnAccessibleName();
    void followsInStepsAndRedrawsOnlyWhatChanged();
    void logButtonAsksForTheOwnersLog();
    void liveTrendMadeLaterShowsTheStreamSoFar();
    void liveTrendKeepsTheNewestMarksUntilItsViewIsMade();
};

void TTrendViewTest::windowChoiceSetsTheVisibleRange_data()
{
    QTest::addColumn<int>("seconds");
    for (int s : TTrendView::WindowChoices())
        QTest::newRow(qPrintable(s ? QStringLiteral("%1 s").arg(s) : QStringLiteral("all"))) << s;
}

void TTrendViewTest::windowChoiceSetsTheVisibleRange()
{
    QFETCH(int, seconds);
    TTrendView view;
    view.resize(900, 600);
    view.show();
    Feed(view, 0, 2 * 3600 * 5); // two hours
    QSignalSpy changed(&view, &TTrendView::WindowSecondsChanged);
    view.SetWindowSeconds(seconds);
    QCOMPARE(changed.size(), seconds == 120 ? 0 : 1); // 2 min is where it starts
    view.Refresh();
    const TTrendStore& s = view.LiveStore();
    const auto [from, to] = view.VisibleRange();
    QVERIFY(Follows(view));
    if (seconds) {
        QCOMPARE(to - from, double(seconds));
        // On the grid of eighths of the window.
        const double steps = to / (seconds / 8.0);
        QCOMPARE(steps, std::round(steps));
    } else {
        QCOMPARE(from, s.FirstTime());
    }
    // The axis shows the same.
    const QCPRange axis = view.Plot()->axisRect(2)->axis(QCPAxis::atBottom)->range();
    QCOMPARE(axis.lower, from);
    QCOMPARE(axis.upper, to);
}

void TTrendViewTest::pauseHoldsTheViewWhileSamplesComeIn()
{
    TTrendView view;
    view.resize(900, 600);
    view.show();
    Feed(view, 0, 1000);
    view.Refresh();
    QSignalSpy paused(&view, &TTrendView::PausedChanged);
    view.SetPaused(true);
    const auto held = view.VisibleRange();
    Feed(view, 1000, 50);
    QTest::qWait(20);
    view.Refresh();
    QCOMPARE(view.VisibleRange(), held);
    QCOMPARE(view.LiveStore().Size(), 1050);
    view.SetPaused(false);
    QTRY_VERIFY(Follows(view));
    QCOMPARE(paused.size(), 2);
}

void TTrendViewTest::keysZoomPanAndReturnToLive()
{
    TTrendView view;
    view.resize(900, 600);
    view.show();
    Feed(view, 0, 3000);
    view.Refresh();
    const auto [from, to] = view.VisibleRange();
    QTest::keyClick(&view, Qt::Key_Plus);
    QVERIFY(view.IsPaused());
    QCOMPARE(view.VisibleRange().second - view.VisibleRange().first, (to - from) / 2);
    const auto zoomed = view.VisibleRange();
    QTest::keyClick(&view, Qt::Key_Left);
    QVERIFY(view.VisibleRange().first < zoomed.first);
    QTest::keyClick(&view, Qt::Key_Minus);
    QTest::keyClick(&view, Qt::Key_Minus);
    QCOMPARE(view.VisibleRange().second - view.VisibleRange().first, (to - from) * 2);
    QTest::keyClick(&view, Qt::Key_End);
    QVERIFY(!view.IsPaused());
    QTRY_COMPARE(view.VisibleRange(), qMakePair(to - 120, to));

    // A drag on the plot pauses too.
    QWidget* plot = view.Plot();
    const QPoint middle = view.Plot()->axisRect(0)->rect().center();
    QTest::mousePress(plot, Qt::LeftButton, {}, middle);
    QTest::mouseMove(plot, middle + QPoint(120, 0));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, middle + QPoint(120, 0));
    QVERIFY(view.IsPaused());
    QVERIFY(view.VisibleRange().second < to);
}

void TTrendViewTest::drawsTheThreeSeriesInTheirColours()
{
    TTrendView view;
    view.resize(900, 600);
    view.show();
    Feed(view, 0, 600);
    view.Refresh();
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    for (const QColor& c : {TTrendView::DistanceColor(tdUp), TTrendView::DistanceColor(tdDown),
                            TTrendView::CurrentColor(), TTrendView::TemperatureColor()})
        QVERIFY2(CountPixels(image, c) > 100, qPrintable(c.name()));
    // Each line stays on its own strip: the current's colour only in the
    // middle third of the plot.
    const QRect currentStrip = view.Plot()->axisRect(1)->rect().translated(view.Plot()->pos());
    QImage outside = image.copy();
    for (int y = currentStrip.top(); y <= currentStrip.bottom(); ++y)
        for (int x = 0; x < outside.width(); ++x)
            outside.setPixel(x, y, qRgb(255, 255, 255));
    QCOMPARE(CountPixels(outside, TTrendView::CurrentColor()), 0);
}

void TTrendViewTest::showsAnOpenedLogAndGoesBackToLive()
{
    TTrendView view;
    view.resize(900, 600);
    view.show();
    Feed(view, 0, 100);
    QSignalSpy mode(&view, &TTrendView::ShowingLogChanged);
    const TLogData log = MakeRealisticLog(20000);
    const TTrendLogSummary summary = view.ShowLog(log);
    QCOMPARE(summary.points, 20000);
    QVERIFY(view.IsShowingLog());
    QCOMPARE(view.VisibleRange(), qMakePair(view.LogStore().FirstTime(), view.LogStore().LastTime()));
    view.Refresh();
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(CountPixels(image, TTrendView::CurrentColor()) > 100);
    // The stream goes on meanwhile.
    Feed(view, 100, 10);
    QCOMPARE(view.LiveStore().Size(), 110);
    QCOMPARE(view.VisibleRange().first, view.LogStore().FirstTime());
    view.ShowLive();
    QVERIFY(!view.IsShowingLog());
    QTRY_VERIFY(Follows(view));
    QCOMPARE(mode.size(), 2);
}

void TTrendViewTest::cursorReadsOutTheValuesAndEventsAreMarked()
{
    TTrendView view;
    view.resize(900, 600);
    view.show();
    Feed(view, 0, 100);
    view.Refresh();
    const TTrendStore& s = view.LiveStore();
    view.ShowCursorAt(s.Times()[25] + 0.01);
    QVERIFY2(view.CursorText().contains(QStringLiteral("distance 6.500 mm (down)")), qPrintable(view.CursorText()));
    QVERIFY(view.CursorText().contains(QStringLiteral("current %1 A").arg(s.Values(tcCurrent)[25], 0, 'f', 3)));
    view.ShowCursorAt(s.LastTime() + 60);
    QVERIFY(view.CursorText().contains(QStringLiteral("no measurement")));

    const int items = view.Plot()->itemCount();
    view.MarkEvent(qint64(51) * 200 * Ms, QStringLiteral("PidP 12"));
    QCOMPARE(view.Plot()->itemCount(), items + 4); // a line on each strip and the label
    auto* label = qobject_cast<QCPItemText*>(view.Plot()->item(view.Plot()->itemCount() - 1));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("PidP 12"));
    QCOMPARE(label->position->key(), s.Times()[50]);
}

void TTrendViewTest::exportsPngAndSvg()
{
    TTrendView view;
    view.resize(900, 600);
    view.show();
    Feed(view, 0, 600);
    view.Refresh();
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("trend.png"));
    QCOMPARE(view.ExportPng(png), QString());
    const QImage back(png);
    QCOMPARE(back.size(), view.Plot()->size());
    QVERIFY(CountPixels(back.convertToFormat(QImage::Format_RGB32), TTrendView::CurrentColor()) > 100);

    const QString svg = dir.filePath(QStringLiteral("trend.svg"));
    QCOMPARE(view.ExportSvg(svg), QString());
    QXmlStreamReader xml(FileBytes(svg));
    int paths = 0;
    bool root = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            root = root || xml.name() == QLatin1String("svg");
            paths += xml.name() == QLatin1String("path") || xml.name() == QLatin1String("polyline");
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(root);
    QVERIFY(paths > 3);
    QVERIFY(FileBytes(svg).contains(TTrendView::CurrentColor().name().toLatin1()));

    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/trend"));
    QVERIFY(!view.ExportPng(nowhere + QStringLiteral(".png")).isEmpty());
    QVERIFY(!view.ExportSvg(nowhere + QStringLiteral(".svg")).isEmpty());
}

void TTrendViewTest::everyControlHasAnAccessibleName()
{
    TTrendView view;
    const QList<QWidget*> children = view.findChildren<QWidget*>();
    int controls = 0;
    for (QWidget* w : children) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QCustomPlot*>(w))
            continue;
        ++controls;
        QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
    }
    QVERIFY(controls >= 6);
    QSignalSpy asked(&view, &TTrendView::ExportRequested);
    for (QAbstractButton* b : view.findChildren<QAbstractButton*>())
        if (b->accessibleName().contains(QStringLiteral("Export")))
            b->click();
    QCOMPARE(asked.size(), 1);
}

void TTrendViewTest::followsInStepsAndRedrawsOnlyWhatChanged()
{
    TTrendView view;
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetWindowSeconds(600);
    Feed(view, 0, 3000);
    view.Refresh();
    QVERIFY(Follows(view));
    view.Refresh(); // laid out for the labels of these samples
    view.Refresh(); // nothing new
    QCOMPARE(view.LastDrawn(), TTrendView::dnNothing);
    const auto start = view.VisibleRange();
    // Samples that stay inside the window: the time axis stands and only
    // the lines are drawn again, to the picture a full replot gives.
    int next = 3000;
    for (; view.LiveStore().LastTime() + 0.2 < start.second; ++next) {
        Feed(view, next, 1);
        view.Refresh();
        QCOMPARE(view.VisibleRange(), start);
        QCOMPARE(view.LastDrawn(), TTrendView::dnLines);
    }
    QVERIFY(next > 3000);
    const QImage drawn = view.Plot()->grab().toImage();
    view.Plot()->replot(QCustomPlot::rpImmediateRefresh);
    QCOMPARE(drawn, view.Plot()->grab().toImage());
    // The newest sample reaches the right border: the window jumps an
    // eighth forward and everything is drawn.
    Feed(view, next, 2);
    view.Refresh();
    QCOMPARE(view.LastDrawn(), TTrendView::dnAll);
    QCOMPARE(view.VisibleRange(), qMakePair(start.first + 75, start.second + 75));
    QVERIFY(Follows(view));
}

void TTrendViewTest::logButtonAsksForTheOwnersLog()
{
    TTrendView view;
    view.resize(900, 600);
    view.show();
    Feed(view, 0, 100);
    QAbstractButton* log = LogButton(view);
    QVERIFY(log);
    QVERIFY(!log->isEnabled()); // nothing to show
    QSignalSpy asked(&view, &TTrendView::LogRequested);
    view.SetLogAvailable(true);
    QVERIFY(log->isEnabled());

    // Unanswered, the button stays up and the live view stays.
    log->click();
    QCOMPARE(asked.size(), 1);
    QVERIFY(!view.IsShowingLog());
    QVERIFY(!log->isChecked());

    const TLogData data = MakeRealisticLog(500);
    connect(&view, &TTrendView::LogRequested, &view, [&] { view.ShowLog(data); });
    log->click();
    QCOMPARE(asked.size(), 2);
    QVERIFY(view.IsShowingLog());
    QVERIFY(log->isChecked());
    QCOMPARE(view.LogStore().Size(), 500);
    log->click(); // shown already: nothing asked
    QCOMPARE(asked.size(), 2);

    // Back to live; the log is gone from the owner, the one shown stays.
    view.ShowLive();
    view.SetLogAvailable(false);
    QVERIFY(log->isEnabled());

    // The live trend hands the state to its view when it is made.
    TLiveTrend live;
    std::unique_ptr<TTrendView> made;
    live.SetMaker([&made](std::shared_ptr<TTrendStore> store) {
        made = std::make_unique<TTrendView>(std::move(store));
        return made.get();
    });
    live.SetLogAvailable(true);
    QVERIFY(live->IsLogAvailable());
    QVERIFY(LogButton(*live.View())->isEnabled());
    live.SetLogAvailable(false);
    QVERIFY(!LogButton(*live.View())->isEnabled());
}

void TTrendViewTest::liveTrendMadeLaterShowsTheStreamSoFar()
{
    // The same stream into a view made at once and into a live trend whose
    // view is made afterwards, as the Trend tab's is when first shown.
    TTrendView direct;
    TLiveTrend live;
    QVERIFY(!live); // nothing to make a view with
    std::unique_ptr<TTrendView> made;
    live.SetMaker([&made](std::shared_ptr<TTrendStore> store) {
        made = std::make_unique<TTrendView>(std::move(store));
        return made.get();
    });
    QVERIFY(live);
    const qint64 markNs = qint64(51) * 200 * Ms;
    Feed(direct, 0, 100);
    Feed(live, 0, 100);
    direct.BreakSeries();
    live.BreakSeries();
    direct.MarkEvent(markNs, QStringLiteral("PidP 12"));
    live.MarkEvent(markNs, QStringLiteral("PidP 12"));
    Feed(direct, 110, 20);
    Feed(live, 110, 20);
    QVERIFY(!live.IfMade());
    QCOMPARE(live.Store().Size(), 120);
    QCOMPARE(live.Store().SegmentStarts(), std::vector<qsizetype>{100});
    QCOMPARE(live.PendingMarks(), 1);

    TTrendView* view = live.View();
    QVERIFY(view);
    QCOMPARE(live.View(), view);
    QCOMPARE(live.IfMade(), view);
    QCOMPARE(live.PendingMarks(), 0);
    QCOMPARE(&view->LiveStore(), &live.Store());
    QCOMPARE(view->LiveStore().Times(), direct.LiveStore().Times());
    QCOMPARE(view->LiveStore().SegmentStarts(), direct.LiveStore().SegmentStarts());
    for (TTrendView* v : {&direct, view}) {
        v->resize(900, 600);
        v->show();
        v->Refresh();
    }
    QCOMPARE(view->VisibleRange(), direct.VisibleRange());
    QCOMPARE(view->Plot()->itemCount(), direct.Plot()->itemCount());
    auto* label = qobject_cast<QCPItemText*>(view->Plot()->item(view->Plot()->itemCount() - 1));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("PidP 12"));
    QCOMPARE(label->position->key(), direct.LiveStore().Times()[50]);
    // The two plots are one picture.
    QCOMPARE(view->Plot()->toPixmap().toImage(), direct.Plot()->toPixmap().toImage());

    // From now on the view takes the stream itself.
    const int items = view->Plot()->itemCount();
    Feed(live, 130, 10);
    QCOMPARE(view->LiveStore().Size(), 130);
    QTRY_VERIFY(Follows(*view));
    live.MarkEvent(qint64(135) * 200 * Ms, QStringLiteral("PidI 3"));
    QCOMPARE(live.PendingMarks(), 0);
    QCOMPARE(view->Plot()->itemCount(), items + 4);
}

void TTrendViewTest::liveTrendKeepsTheNewestMarksUntilItsViewIsMade()
{
    TLiveTrend live;
    Feed(live, 0, 10);
    for (int i = 0; i < TTrendView::MaxEvents + 5; ++i)
        live.MarkEvent(qint64(i + 1) * 200 * Ms, QStringLiteral("write %1").arg(i));
    QCOMPARE(live.PendingMarks(), TTrendView::MaxEvents);
    std::unique_ptr<TTrendView> made;
    live.SetMaker([&made](std::shared_ptr<TTrendStore> store) {
        made = std::make_unique<TTrendView>(std::move(store));
        return made.get();
    });
    TTrendView reference; // the view that had been there from the start
    const int before = reference.Plot()->itemCount();
    TTrendView* view = live.View();
    QCOMPARE(view->Plot()->itemCount(), before + 4 * TTrendView::MaxEvents);
    auto* oldest = qobject_cast<QCPItemText*>(view->Plot()->item(before + 3));
    QVERIFY(oldest);
    QCOMPARE(oldest->text(), QStringLiteral("write 5"));
}

QTEST_MAIN(TTrendViewTest)
#include "tst_trendview.moc"
