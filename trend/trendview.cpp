// SPDX-License-Identifier: GPL-3.0-or-later
#include "trendview.h"

#include "trenddecimate.h"

#include <qcustomplot.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QSvgGenerator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Names of the two layers the constructor adds: the cursor lines sit on CursorLayer, and
// UpdatePlot tries to redraw LinesLayer alone when only the data changed.
const char* const CursorLayer = "cursor";
const char* const LinesLayer = "lines";
// SetGraphData returns this when a graph needs no redraw. UpdatePlot compares Rebuild's
// changedFrom with it to tell that no line changed at all.
constexpr double Never = std::numeric_limits<double>::infinity();

// The plot, with what the view needs to redraw only a part of it.
class TTrendPlot : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;

    // Whether a full replot is asked for already (QCustomPlot::rpQueuedReplot).
    bool ReplotQueued() const { return mReplotQueued; }

    // Draws one layer with a buffer of its own again and repaints only
    // `area` of the widget, now or on the next paint. False (nothing done)
    // when the other buffers are not up to date either: a full replot is
    // needed then.
    bool ReplotLayerIn(QCPLayer* layer, const QRect& area, bool now)
    {
        // Each condition rules out redrawing one buffer alone: a layer without a buffer of its
        // own, a replot already running, a hidden widget, or other buffers marked invalid (after a
        // layout or axis change). In these cases the caller falls back to a full replot.
        if (layer->mode() != QCPLayer::lmBuffered || mReplotting || !isVisible() || hasInvalidatedPaintBuffers())
            return false;
        // QCPLayer::replot() asks for a repaint of the whole widget, which
        // would send all of it to the display server again.
        setAttribute(Qt::WA_UpdatesDisabled, true);
        // Paints the layer's contents into its own buffer. The other layers' buffers are
        // composited unchanged on the next paint of the widget.
        layer->replot();
        setAttribute(Qt::WA_UpdatesDisabled, false);
        // repaint() paints synchronously, within this call; update() queues a paint event that Qt
        // may merge with others.
        if (now)
            repaint(area);
        else
            update(area);
        return true;
    }
};

// NaN never equals itself, so without this a gap (NaN) present in both the old and the new line
// would count as a change on every call.
bool SameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Gives a graph the points of a line unless it has them already. Returns
// the time from which the drawn line changed: the point before the first
// changed one (-inf: from the start; +inf: nothing changed).
double SetGraphData(QCPGraph* graph, const TTrendLine& line)
{
    // Counts the leading points that already match in time and value. For example, old points at
    // times 1,2,3 and a new line at 1,2,3,4 give same = 3.
    const QCPGraphDataContainer& old = *graph->data();
    const qsizetype n = line.Size();
    qsizetype same = 0;
    for (auto it = old.constBegin(); same < n && it != old.constEnd(); ++it, ++same) {
        const std::size_t i = std::size_t(same);
        if (it->key != line.time[i] || !SameValue(it->value, line.value[i]))
            break;
    }
    // Only a full match with no extra old points skips the work. If the new line is a shorter
    // prefix of the old one, same == n but the sizes differ, so the data are still replaced.
    if (same == n && old.size() == n)
        return Never;
    // The whole container is replaced rather than appended to. The second argument of set() tells
    // QCustomPlot the keys are already sorted, so line.time must be ascending.
    QVector<QCPGraphData> data(n);
    for (qsizetype i = 0; i < n; ++i)
        data[i] = QCPGraphData(line.time[std::size_t(i)], line.value[std::size_t(i)]);
    graph->data()->set(data, true);
    // The point before the first differing one is returned because the segment leading into the
    // change must be redrawn too. In the example above, same = 3 gives time[2] = 3. If same is 0,
    // the result is -inf and the redraw starts at the left border.
    return same > 0 ? line.time[std::size_t(same - 1)] : -Never;
}

// A step of 1, 2 or 5 times a power of ten near `rough`.
double NiceStep(double rough)
{
    // power is the largest power of ten not above rough, so m lies in [1, 10). For example, rough
    // = 0.3 gives power 0.1 and m = 3, which becomes 2, so the step is 0.2. rough must be
    // positive; StableRange keeps it at least 0.005.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double m = rough / power;
    // The thresholds pick the nearest of 1, 2, 5 or 10. An m of 7.5 or more rounds up to the next
    // power of ten.
    return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * power;
}

// The value range of a strip for data from lo to hi. It stays as it is
// while the data fit and fill much of it, and moves in whole steps
// otherwise: a strip whose range changes with every sample redraws its tick
// labels every time, which costs more than the lines.
QCPRange StableRange(const QCPRange& current, double lo, double hi)
{
    // This catches the lo = +inf, hi = -inf pair that Extend leaves when a line has no values
    // (empty or all NaN), and also NaN bounds. The strip keeps its range then.
    if (!(lo <= hi))
        return current;
    const double span = hi - lo;
    // The range is kept when the data lie inside it and span at least 40% of its height.
    if (current.lower <= lo && hi <= current.upper && span >= 0.4 * current.size())
        return current;
    // A floor of 2% of |hi| (at least 0.02) gives flat data a usable height. For example, lo = hi
    // = 20 gives height 0.4 and step 0.1, so the range is 19.9 to 20.1. Because the result is
    // deterministic, the same flat data yield the same range again and Rebuild sees no axis move.
    const double height = std::max(span, std::max(std::abs(hi), 1.0) * 0.02);
    const double step = NiceStep(height / 4);
    // A margin of 5% of the height on each side, rounded outward to whole steps.
    const double lower = std::floor((lo - height * 0.05) / step) * step;
    const double upper = std::ceil((hi + height * 0.05) / step) * step;
    // Guarantees at least one step of height even when the rounding collapses both bounds onto the
    // same step.
    return QCPRange(lower, std::max(upper, lower + step));
}

// Widens lo/hi over the non-NaN values; NaN marks a gap in the line. With no values at all, both
// bounds stay as the caller set them.
void Extend(double& lo, double& hi, const TTrendLine& line)
{
    for (double v : line.value) {
        if (std::isnan(v))
            continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// The value is in seconds and is shown in the largest fitting unit, truncated: 120 gives "2 min"
// and 3600 gives "1 h". Zero means the whole data.
QString WindowText(int seconds)
{
    if (seconds == 0)
        return TTrendView::tr("All");
    if (seconds < 60)
        return TTrendView::tr("%1 s").arg(seconds);
    if (seconds < 3600)
        return TTrendView::tr("%1 min").arg(seconds / 60);
    return TTrendView::tr("%1 h").arg(seconds / 3600);
}

// tdNone and unknown values give an empty string, so ShowCursorAt then leaves out the bracketed
// direction.
QString DirectionText(std::uint8_t direction)
{
    switch (direction) {
    case tdUp: return TTrendView::tr("up");
    case tdDown: return TTrendView::tr("down");
    default: return {};
    }
}

} // namespace

// Window widths in seconds, where 0 means everything. SetWindowSeconds rejects values not listed
// here, and the constructor selects the combo entry by looking up windowSeconds_ here.
const QList<int>& TTrendView::WindowChoices()
{
    static const QList<int> choices = {30, 120, 600, 3600, 0};
    return choices;
}

// The distance line is drawn in three graphs, coloured by direction. Directions other than up and
// down share the grey.
QColor TTrendView::DistanceColor(std::uint8_t direction)
{
    switch (direction) {
    case tdUp: return QColor(20, 70, 220);
    case tdDown: return QColor(150, 30, 170);
    default: return QColor(100, 100, 100);
    }
}

QColor TTrendView::CurrentColor()
{
    return QColor(210, 40, 30);
}

QColor TTrendView::TemperatureColor()
{
    return QColor(20, 140, 60);
}

QColor TTrendView::EventColor()
{
    return QColor(230, 140, 0);
}

// Delegates with a fresh store of its own.
TTrendView::TTrendView(QWidget* parent) : TTrendView(std::make_shared<TTrendStore>(), parent)
{
}

// The store may be shared with the caller; TLiveTrend passes its own so that samples gathered
// before the view existed show at once. A null store is replaced with an empty one.
TTrendView::TTrendView(std::shared_ptr<TTrendStore> live, QWidget* parent)
    : QWidget(parent)
    , live_(live ? std::move(live) : std::make_shared<TTrendStore>())
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Trend plot"));

    window_ = new QComboBox(this);
    for (int s : WindowChoices())
        window_->addItem(WindowText(s), s);
    // The index is set before the connect below, so the initial selection does not call
    // SetWindowSeconds.
    window_->setCurrentIndex(int(WindowChoices().indexOf(windowSeconds_)));
    window_->setAccessibleName(tr("Time window"));
    window_->setToolTip(tr("How much time the plot shows"));
    // The item data hold the seconds that were stored with each entry.
    connect(window_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetWindowSeconds(window_->itemData(index).toInt()); });

    auto makeButton = [this](const QString& text, const QString& name, bool checkable) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setAccessibleName(name);
        b->setToolTip(name);
        b->setCheckable(checkable);
        return b;
    };
    pause_ = makeButton(tr("Pause"), tr("Pause the plot"), true);
    // SetPaused blocks this button's signals when it syncs the check state, so programmatic
    // changes do not loop back here.
    connect(pause_, &QToolButton::toggled, this, &TTrendView::SetPaused);
    liveButton_ = makeButton(tr("Live"), tr("Show the live measurements"), true);
    logButton_ = makeButton(tr("Log"), tr("Show the opened log"), true);
    // The group is exclusive by default, so Live and Log act as one choice. Log stays disabled
    // until UpdateControls finds a log to show.
    liveButton_->setChecked(true);
    logButton_->setEnabled(false);
    auto* mode = new QButtonGroup(this);
    mode->addButton(liveButton_);
    mode->addButton(logButton_);
    // These are connected to clicked rather than toggled, so the check states that UpdateControls
    // sets do not trigger them.
    connect(liveButton_, &QToolButton::clicked, this, &TTrendView::ShowLive);
    connect(logButton_, &QToolButton::clicked, this, &TTrendView::OnLogButton);
    export_ = makeButton(tr("Export..."), tr("Export the plot as a picture"), false);
    // Export only emits the request; the owner writes the files through ExportPng or ExportSvg.
    connect(export_, &QToolButton::clicked, this, &TTrendView::ExportRequested);

    readout_ = new QLabel(this);
    readout_->setAccessibleName(tr("Values under the cursor"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(window_);
    bar->addWidget(pause_);
    bar->addSpacing(8);
    bar->addWidget(liveButton_);
    bar->addWidget(logButton_);
    bar->addSpacing(8);
    bar->addWidget(export_);
    bar->addSpacing(12);
    bar->addWidget(readout_, 1);

    plot_ = new TTrendPlot(this);
    plot_->setAccessibleName(tr("Trend plot"));
    plot_->setFocusPolicy(Qt::ClickFocus);
    // Lines and marks are drawn without antialiasing.
    plot_->setNotAntialiasedElements(QCP::aePlottables | QCP::aeItems);
    plot_->setNoAntialiasingOnDrag(true);
    // Removes the default axis rect so the strips made below are the layout's only rows. Zero
    // spacing makes the strips touch.
    plot_->plotLayout()->clear();
    plot_->plotLayout()->setRowSpacing(0);
    // With no reference layer given, QCustomPlot places the new layer above the topmost one, so
    // the cursor is drawn over everything.
    plot_->addLayer(QLatin1String(CursorLayer), nullptr, QCustomPlot::limAbove);
    // The cursor has a layer of its own, drawn with the rest: a buffer of
    // its own would save the redraw on a move of the mouse but cost a
    // full-size copy on every update of the stream.
    plot_->layer(QLatin1String(CursorLayer))->setMode(QCPLayer::lmLogical);
    // Nothing uses the overlay of selections.
    plot_->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    // The lines have a buffer of their own, under the marks: a new sample
    // redraws them alone while the axes, grid and labels stand (three
    // buffers: below the lines, the lines, above them).
    plot_->addLayer(QLatin1String(LinesLayer), plot_->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    plot_->layer(QLatin1String(LinesLayer))->setMode(QCPLayer::lmBuffered);
    // Tick labels are drawn from cached pictures (QCustomPlot's default).
    plot_->setPlottingHint(QCP::phCacheLabels, true);

    // Local clock time (the ticker's default); the format follows the span.
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    // The starting format only; Rebuild switches it by span. This single ticker object is shared
    // by every strip's time axis.
    ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    // Aligns the left and right margins of all strips, so their time axes line up even when the
    // value labels differ in width. OnMouseMove and UpdatePlot rely on this when they use the top
    // strip's geometry for all of them.
    auto* margins = new QCPMarginGroup(plot_);
    static const char* const labels[TrendChannelCount] = {QT_TR_NOOP("Distance, mm"), QT_TR_NOOP("Current, A"),
                                                          QT_TR_NOOP("Temperature, °C")};
    // One axis rect per channel, stacked in rows k from the top.
    for (int k = 0; k < TrendChannelCount; ++k) {
        auto* rect = new QCPAxisRect(plot_);
        rects_[k] = rect;
        plot_->plotLayout()->addElement(k, 0, rect);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        // Dragging and zooming act only on time. The value ranges come from StableRange.
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        QCPAxis* x = rect->axis(QCPAxis::atBottom);
        QCPAxis* y = rect->axis(QCPAxis::atLeft);
        rect->setRangeDragAxes(x, nullptr);
        rect->setRangeZoomAxes(x, nullptr);
        // The layers QCustomPlot gives the parts of its own first axis rect
        // (those made here would all land on "main", over the lines).
        rect->setLayer(QStringLiteral("background"));
        for (QCPAxis* a : {x, y, rect->axis(QCPAxis::atTop), rect->axis(QCPAxis::atRight)}) {
            a->setLayer(QStringLiteral("axes"));
            a->grid()->setLayer(QStringLiteral("grid"));
        }
        x->setTicker(ticker);
        // Only the bottom strip shows the time labels.
        x->setTickLabels(k == TrendChannelCount - 1);
        y->setLabel(tr(labels[k]));
        // Solid light grid lines: dotted ones cost more to draw than the data.
        for (QCPAxis* a : {x, y})
            a->grid()->setPen(QPen(QColor(225, 225, 225), 0, Qt::SolidLine));
        y->setPadding(4);
        // Every strip's time axis reports here, and SetView then moves the others to match.
        connect(x, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &TTrendView::OnUserRange);

        // One cursor line per strip. Its x is a time and its y is a ratio of the strip's height (0
        // top, 1 bottom), so it spans the strip whatever the value range.
        auto* cursor = new QCPItemStraightLine(plot_);
        cursor->setLayer(QLatin1String(CursorLayer));
        cursor->setClipAxisRect(rect);
        cursor->setPen(QPen(QColor(60, 60, 60), 1, Qt::DotLine));
        for (QCPItemPosition* p : {cursor->point1, cursor->point2}) {
            p->setAxes(x, y);
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
            p->setAxisRect(rect);
        }
        // Stays hidden until the mouse first moves over the strips.
        cursor->setVisible(false);
        cursor_[k] = cursor;
    }
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

    // Every graph goes onto the buffered lines layer, which is what lets UpdatePlot redraw the
    // lines without the axes.
    auto addGraph = [this](int k, const QColor& colour, const QString& name) {
        QCPGraph* g = plot_->addGraph(rects_[k]->axis(QCPAxis::atBottom), rects_[k]->axis(QCPAxis::atLeft));
        g->setPen(QPen(colour, 1));
        g->setName(name);
        g->setAdaptiveSampling(false); // the points are decimated already
        g->setLayer(QLatin1String(LinesLayer));
        return g;
    };
    // The three distance graphs are indexed by direction, matching the three lines that
    // SplitByDirection returns in Rebuild.
    distance_[tdNone] = addGraph(tcDistance, DistanceColor(tdNone), tr("Distance"));
    distance_[tdUp] = addGraph(tcDistance, DistanceColor(tdUp), tr("Distance, moving up"));
    distance_[tdDown] = addGraph(tcDistance, DistanceColor(tdDown), tr("Distance, moving down"));
    current_ = addGraph(tcCurrent, CurrentColor(), tr("Current"));
    temperature_ = addGraph(tcTemperature, TemperatureColor(), tr("Temperature"));
    // Drives the cursor and the readout.
    connect(plot_, &QCustomPlot::mouseMove, this, &TTrendView::OnMouseMove);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    column->addLayout(bar);
    column->addWidget(plot_, 1);

    // A zero-interval single-shot timer: all the Appends that arrive before control returns to the
    // event loop lead to one UpdatePlot.
    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    refresh_->setInterval(0);
    connect(refresh_, &QTimer::timeout, this, [this] {
        if (isVisible()) // else drawn when shown (showEvent)
            UpdatePlot(false);
    });

    // FollowNewest places the window and rebuilds when the view moves. Otherwise Rebuild fills the
    // graphs for the range that is already set.
    UpdateControls();
    if (!FollowNewest())
        Rebuild();
}

TTrendView::~TTrendView() = default;

// ---------------------------------------------------------------------------
// Data in.

void TTrendView::Append(const TMeasurementSample& sample)
{
    // The sample is stored in every case. It is drawn only while live data are shown and not
    // paused; resuming later picks it up.
    live_->Append(sample);
    if (!showingLog_ && !paused_)
        ScheduleRefresh();
}

void TTrendView::BreakSeries()
{
    // Only the store changes here; the gap shows at the next rebuild.
    live_->BreakSeries();
}

void TTrendView::MarkEvent(qint64 monotonicNs, const QString& text)
{
    // Maps the monotonic clock onto the store's time axis before the mark is placed.
    MarkEventAt(live_->TimeOfMonotonic(monotonicNs), text);
}

void TTrendView::MarkEventAt(double time, const QString& text)
{
    // One dashed vertical line per strip, placed by time in x and by height ratio in y like the
    // cursor.
    TEventMark mark;
    mark.time = time;
    const QPen pen(EventColor(), 1, Qt::DashLine);
    for (int k = 0; k < TrendChannelCount; ++k) {
        auto* line = new QCPItemStraightLine(plot_);
        line->setClipAxisRect(rects_[k]);
        line->setPen(pen);
        for (QCPItemPosition* p : {line->point1, line->point2}) {
            p->setAxes(rects_[k]->axis(QCPAxis::atBottom), rects_[k]->axis(QCPAxis::atLeft));
            p->setAxisRect(rects_[k]);
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        line->point1->setCoords(mark.time, 0);
        line->point2->setCoords(mark.time, 1);
        mark.lines[k] = line;
    }
    // The text goes only on the top strip, hanging down and to the right from the top end of its
    // line.
    auto* label = new QCPItemText(plot_);
    label->setClipAxisRect(rects_[0]);
    label->position->setAxes(rects_[0]->axis(QCPAxis::atBottom), rects_[0]->axis(QCPAxis::atLeft));
    label->position->setAxisRect(rects_[0]);
    label->position->setTypeX(QCPItemPosition::ptPlotCoords);
    label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    label->position->setCoords(mark.time, 0);
    label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setPadding(QMargins(3, 1, 3, 1));
    label->setColor(EventColor().darker(150));
    label->setText(text);
    mark.label = label;
    events_.push_back(mark);
    // Keeps at most MaxEvents marks. QCustomPlot's removeItem deletes the oldest mark's items.
    if (int(events_.size()) > MaxEvents) {
        const TEventMark& old = events_.front();
        for (QCPItemStraightLine* l : old.lines)
            plot_->removeItem(l);
        plot_->removeItem(old.label);
        events_.erase(events_.begin());
    }
    // Marks belong to the live timeline and are hidden while a log is shown.
    UpdateEventVisibility();
    // A queued full replot, so several marks added in one turn of the event loop are drawn once.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

TTrendLogSummary TTrendView::ShowLog(const TLogData& log)
{
    // LoadTrendLog fills log_, and its summary is passed back to the caller. An empty log keeps
    // the current range; otherwise the whole log is shown, at least one second wide.
    const TTrendLogSummary summary = LoadTrendLog(log, log_);
    const bool changed = !showingLog_;
    showingLog_ = true;
    if (log_.IsEmpty())
        SetView(from_, to_);
    else
        SetView(log_.FirstTime(), std::max(log_.LastTime(), log_.FirstTime() + 1));
    HideCursor();
    UpdateControls();
    UpdateEventVisibility();
    plot_->replot(QCustomPlot::rpQueuedReplot);
    // The signal is emitted only on a switch from live, not when one log replaces another.
    if (changed)
        emit ShowingLogChanged(true);
    return summary;
}

// Unpausing also schedules a refresh, so exactly one of the two branches asks for a redraw.
void TTrendView::ShowLive()
{
    if (!showingLog_)
        return;
    showingLog_ = false;
    HideCursor();
    UpdateControls();
    UpdateEventVisibility();
    if (paused_)
        SetPaused(false);
    else
        ScheduleRefresh();
    emit ShowingLogChanged(false);
}

void TTrendView::SetLogAvailable(bool available)
{
    if (available == logAvailable_)
        return;
    logAvailable_ = available;
    UpdateControls();
}

// A slot connected directly to LogRequested can call ShowLog before emit returns; showingLog_ is
// true then and nothing more is done. Otherwise the log loaded earlier, if any, is shown again.
void TTrendView::OnLogButton()
{
    if (showingLog_)
        return;
    emit LogRequested();
    if (!showingLog_ && !log_.IsEmpty()) {
        // The owner did not answer: the log shown before.
        showingLog_ = true;
        HideCursor();
        SetView(log_.FirstTime(), std::max(log_.LastTime(), log_.FirstTime() + 1));
        UpdateEventVisibility();
        plot_->replot(QCustomPlot::rpQueuedReplot);
        emit ShowingLogChanged(true);
    }
    UpdateControls(); // the Log button stays unchecked when nothing came
}

// ---------------------------------------------------------------------------
// The view.

void TTrendView::SetWindowSeconds(int seconds)
{
    // Repeated or unlisted widths are ignored, so the combo and the signal only ever see
    // WindowChoices values.
    if (seconds == windowSeconds_ || !WindowChoices().contains(seconds))
        return;
    windowSeconds_ = seconds;
    {
        // Blocks the combo's index signal, so the change made here does not call back into this
        // method.
        const QSignalBlocker block(window_);
        window_->setCurrentIndex(int(WindowChoices().indexOf(seconds)));
    }
    // When following live data, FollowNewest places the new window at the next refresh. Otherwise
    // the width is applied leftward from the current right border, or 0 fits all of the shown
    // data.
    if (!showingLog_ && !paused_) {
        ScheduleRefresh();
    } else {
        const TTrendStore& s = Shown();
        if (seconds == 0 && !s.IsEmpty())
            SetView(s.FirstTime(), std::max(s.LastTime(), s.FirstTime() + 1));
        else if (seconds > 0)
            SetView(to_ - seconds, to_);
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
    emit WindowSecondsChanged(seconds);
}

void TTrendView::SetPaused(bool paused)
{
    if (paused == paused_)
        return;
    // Every caller goes through here, so the button text, the accessible name and the signal stay
    // in step with paused_.
    paused_ = paused;
    {
        const QSignalBlocker block(pause_);
        pause_->setChecked(paused);
    }
    pause_->setText(paused ? tr("Resume") : tr("Pause"));
    pause_->setAccessibleName(paused ? tr("Resume the plot") : tr("Pause the plot"));
    if (!paused)
        ScheduleRefresh();
    emit PausedChanged(paused);
}

void TTrendView::SetVisibleRange(double from, double to)
{
    // Rejects empty, reversed and NaN ranges.
    if (!(to > from))
        return;
    // Choosing a range on live data pauses the view, so FollowNewest does not move it back at the
    // next sample.
    if (!showingLog_)
        SetPaused(true);
    SetView(from, to);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Returns true only when it moved the view, in which case SetView has already rebuilt the graphs.
bool TTrendView::FollowNewest()
{
    if (showingLog_ || paused_)
        return false;
    const TTrendStore& live = *live_;
    double from = 0;
    double to = 0;
    if (windowSeconds_ == 0 && !live.IsEmpty()) {
        // The whole session, with room for an eighth more after the newest.
        const double first = live.FirstTime();
        const double last = live.LastTime();
        auto room = [](double span) { return std::max(span / 8, 1.0); };
        // Keeps the view while it starts at the first sample and the newest one is still inside
        // the spare room. For example, first 0, last 80, to_ 90: room(90) = 11.25 and 90 - 80 ≤
        // 11.25, so nothing moves. When last reaches 95, to becomes 95 + 11.875 = 106.875.
        if (from_ == first && last <= to_ && to_ - last <= room(to_ - first))
            return false;
        from = first;
        to = last + room(last - first);
    } else {
        // The window on a grid of eighths of its width: the newest sample
        // (or the clock, before the first) within the last eighth.
        const double span = windowSeconds_ > 0 ? windowSeconds_ : 30;
        const double step = span / 8;
        const double newest =
            live.IsEmpty() ? double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 : live.LastTime();
        // Snapping to eighths moves the view in jumps, not on every sample. For example, span 30
        // gives step 3.75, and newest 100 gives to = 27 × 3.75 = 101.25 and from = 71.25. These
        // hold until a sample passes 101.25.
        to = (std::floor(newest / step) + 1) * step;
        from = to - span;
    }
    if (from == from_ && to == to_)
        return false;
    SetView(from, to);
    return true;
}

void TTrendView::SetView(double from, double to)
{
    from_ = from;
    to_ = to;
    // setRange emits rangeChanged. The flag keeps OnUserRange from treating these programmatic
    // changes as a drag and pausing.
    settingRange_ = true;
    for (QCPAxisRect* rect : rects_)
        rect->axis(QCPAxis::atBottom)->setRange(from, to);
    settingRange_ = false;
    // Rebuilds the graphs for the new range.
    Rebuild();
}

void TTrendView::OnUserRange(const QCPRange& range)
{
    if (settingRange_)
        return;
    // Dragged or wheeled on one strip: the others follow, live pauses.
    if (!showingLog_)
        SetPaused(true);
    SetView(range.lower, range.upper);
}

TTrendView::TRebuilt TTrendView::Rebuild()
{
    const TTrendStore& store = Shown();
    // The width used is remembered, so UpdatePlot can tell when a replot has changed the layout.
    // Before the first layout, the width is at least 200. The count of columns is in device
    // pixels.
    builtWidth_ = rects_[0]->width();
    const int width = std::max(builtWidth_, 200);
    const int columns = int(std::ceil(width * devicePixelRatioF()));
    constexpr TTrendColumns grid = TTrendColumns::OnTimeGrid;

    TRebuilt out;
    auto set = [&out](QCPGraph* graph, const TTrendLine& line) {
        // changedFrom becomes the earliest change over all graphs.
        out.changedFrom = std::min(out.changedFrom, SetGraphData(graph, line));
    };
    const TTrendLine distance = DecimateChannel(store, tcDistance, from_, to_, columns, grid);
    // The distance line is split into three graphs by direction. Its value range below is taken
    // from the unsplit line.
    const TTrendDirectionLines byDirection = SplitByDirection(distance);
    for (int d = 0; d < 3; ++d)
        set(distance_[d], byDirection.lines[d]);
    const TTrendLine current = DecimateChannel(store, tcCurrent, from_, to_, columns, grid);
    set(current_, current);
    const TTrendLine temperature = DecimateChannel(store, tcTemperature, from_, to_, columns, grid);
    set(temperature_, temperature);

    const TTrendLine* lines[TrendChannelCount] = {&distance, &current, &temperature};
    for (int k = 0; k < TrendChannelCount; ++k) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        Extend(lo, hi, *lines[k]);
        QCPAxis* y = rects_[k]->axis(QCPAxis::atLeft);
        const QCPRange range = StableRange(y->range(), lo, hi);
        // The range is set only when it differs, because axesMoved forces a full replot.
        if (range != y->range()) {
            y->setRange(range);
            out.axesMoved = true;
        }
    }

    // Setting the format on the top strip's ticker changes every strip, since the ticker is
    // shared.
    auto ticker = qSharedPointerCast<QCPAxisTickerDateTime>(rects_[0]->axis(QCPAxis::atBottom)->ticker());
    const double span = to_ - from_;
    ticker->setDateTimeFormat(span > 2 * 86400.0 ? QStringLiteral("dd.MM.yy\nhh:mm")
                              : span > 600       ? QStringLiteral("hh:mm")
                                                 : QStringLiteral("hh:mm:ss"));
    // Re-places the cursor so the readout reflects the data just loaded at that time.
    if (cursorShown_)
        ShowCursorAt(cursorTime_);
    return out;
}

void TTrendView::UpdatePlot(bool now)
{
    // plot_ is always created as a TTrendPlot in the constructor, so this cast holds.
    auto* plot = static_cast<TTrendPlot*>(plot_);
    // A moved time axis invalidates everything drawn, so a full replot follows.
    bool all = FollowNewest(); // the time axis moved
    if (!all) {
        const TRebuilt rebuilt = Rebuild();
        // A queued full replot is already pending and will draw everything, so nothing more is
        // done unless drawing must happen now.
        if (plot->ReplotQueued() && !now) {
            lastDrawn_ = dnAll; // the replot asked for draws it all
            return;
        }
        all = rebuilt.axesMoved || plot->ReplotQueued();
        if (!all && rebuilt.changedFrom == Never) {
            lastDrawn_ = dnNothing;
            return;
        }
        if (!all) {
            // The lines from the first changed point to the right border.
            const QRect top = rects_[0]->rect();
            const QRect bottom = rects_[TrendChannelCount - 1]->rect();
            double x = top.left();
            // A change at or before the left border, including -inf, redraws from the left edge.
            // Later changes are clamped to the right edge.
            if (rebuilt.changedFrom > from_)
                x = std::min(rects_[0]->axis(QCPAxis::atBottom)->coordToPixel(rebuilt.changedFrom), double(top.right()));
            // The strips share one time mapping, so the top strip's x serves all of them. The
            // rectangle runs from the top strip's top to the bottom strip's bottom, with a 2-pixel
            // margin for line width.
            const QRect area(QPoint(int(std::floor(x)) - 2, top.top() - 1), QPoint(top.right() + 2, bottom.bottom() + 2));
            // When this refuses (see ReplotLayerIn), control falls through to the full replot.
            if (plot->ReplotLayerIn(plot_->layer(QLatin1String(LinesLayer)), area, now)) {
                lastDrawn_ = dnLines;
                return;
            }
        }
    }
    const auto priority = now ? QCustomPlot::rpImmediateRefresh : QCustomPlot::rpQueuedRefresh;
    plot_->replot(priority);
    // A full replot can lay the strips out anew, so the points are decimated again for the new
    // width and drawn a second time.
    if (rects_[0]->width() != builtWidth_) {
        // The replot laid the strips out anew (a new size, wider labels):
        // the points for their width.
        Rebuild();
        plot_->replot(priority);
    }
    lastDrawn_ = dnAll;
}

void TTrendView::ScheduleRefresh()
{
    // Restarting an active timer would restart its interval, so a refresh that is already pending
    // is left as it is.
    if (!refresh_->isActive())
        refresh_->start();
}

void TTrendView::Refresh()
{
    // Stops a pending refresh so the plot is not drawn twice.
    refresh_->stop();
    UpdatePlot(true);
}

void TTrendView::ZoomBy(double factor)
{
    const double centre = (from_ + to_) / 2;
    // The half-width has a floor of 0.05 s, so zooming in stops at 0.1 s. For example, 0 to 10
    // with factor 0.5 gives 2.5 to 7.5.
    const double half = std::max((to_ - from_) * factor / 2, 0.05);
    SetVisibleRange(centre - half, centre + half);
}

void TTrendView::PanBy(double share)
{
    // share is a fraction of the width: 0.1 moves one tenth to the right.
    const double step = (to_ - from_) * share;
    SetVisibleRange(from_ + step, to_ + step);
}

void TTrendView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomBy(0.5);
        break;
    case Qt::Key_Minus:
        ZoomBy(2.0);
        break;
    case Qt::Key_Left:
        PanBy(-0.1);
        break;
    case Qt::Key_Right:
        PanBy(0.1);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        // On live data, Home and End resume following the newest samples. On a log, they jump to
        // its start or end and keep the current width.
        if (!showingLog_) {
            SetPaused(false);
        } else if (!log_.IsEmpty()) {
            const double span = to_ - from_;
            if (event->key() == Qt::Key_Home)
                SetView(log_.FirstTime(), log_.FirstTime() + span);
            else
                SetView(log_.LastTime() - span, log_.LastTime());
            plot_->replot(QCustomPlot::rpQueuedReplot);
        }
        break;
    default:
        // Keys not handled here go to the base class and are not accepted.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TTrendView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The refresh timer skips drawing while the view is hidden, so the view is drawn on being
    // shown.
    ScheduleRefresh();
}

void TTrendView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size changes the number of columns, so the points are decimated again.
    ScheduleRefresh();
}

// ---------------------------------------------------------------------------
// The cursor.

void TTrendView::OnMouseMove(QMouseEvent* event)
{
    // The top strip's horizontal extent stands for all strips, since they share margins.
    const QRect area = rects_[0]->rect();
    const int x = qRound(event->position().x());
    if (x < area.left() || x > area.right()) {
        if (cursorShown_) {
            HideCursor();
            // The cursor layer is logical, so this asks QCustomPlot to redraw the plot.
            plot_->layer(QLatin1String(CursorLayer))->replot();
        }
        return;
    }
    ShowCursorAt(rects_[0]->axis(QCPAxis::atBottom)->pixelToCoord(x));
    plot_->layer(QLatin1String(CursorLayer))->replot();
}

void TTrendView::ShowCursorAt(double time)
{
    cursorTime_ = time;
    cursorShown_ = true;
    for (QCPItemStraightLine* c : cursor_) {
        c->point1->setCoords(time, 0);
        c->point2->setCoords(time, 1);
        c->setVisible(true);
    }
    const TTrendStore& store = Shown();
    // A sample further away than this many seconds counts as no measurement. Logs use a fixed
    // reach; live data use the store's gap.
    const double reach = showingLog_ ? LogGapSeconds : store.GapSeconds();
    // Times are seconds since the epoch. They are rounded to milliseconds for the clock text.
    const QString clock = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(time * 1000)))
                              .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
    const qsizetype i = store.Nearest(time, reach);
    // A negative index means no sample lies within reach.
    if (i < 0) {
        readout_->setText(tr("%1   no measurement").arg(clock));
        return;
    }
    const std::size_t at = std::size_t(i);
    const QString direction = DirectionText(store.Directions()[at]);
    // Distance and current are shown with three decimals, and temperature with four significant
    // digits.
    readout_->setText(tr("%1   distance %2 mm%3   current %4 A   temperature %5 °C")
                          .arg(clock)
                          .arg(double(store.Values(tcDistance)[at]), 0, 'f', 3)
                          .arg(direction.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(direction))
                          .arg(double(store.Values(tcCurrent)[at]), 0, 'f', 3)
                          .arg(double(store.Values(tcTemperature)[at]), 0, 'g', 4));
}

QString TTrendView::CursorText() const
{
    // The text is empty while the cursor is hidden, since HideCursor clears the label.
    return readout_->text();
}

// ---------------------------------------------------------------------------
// Controls and marks.

void TTrendView::HideCursor()
{
    cursorShown_ = false;
    for (QCPItemStraightLine* c : cursor_)
        c->setVisible(false);
    readout_->clear();
}

void TTrendView::UpdateControls()
{
    // Pausing applies only to live data.
    pause_->setEnabled(!showingLog_);
    // The Log button is enabled when a log can be requested, has been loaded, or is shown.
    logButton_->setEnabled(logAvailable_ || !log_.IsEmpty() || showingLog_);
    {
        // Blocks the buttons' signals, so the check states set here run none of the slots
        // connected to them.
        const QSignalBlocker a(liveButton_);
        const QSignalBlocker b(logButton_);
        liveButton_->setChecked(!showingLog_);
        logButton_->setChecked(showingLog_);
    }
}

void TTrendView::UpdateEventVisibility()
{
    // Applies the live-only rule to every mark that is kept.
    for (const TEventMark& m : events_) {
        for (QCPItemStraightLine* l : m.lines)
            l->setVisible(!showingLog_);
        m.label->setVisible(!showingLog_);
    }
}

// ---------------------------------------------------------------------------
// Export.

QString TTrendView::ExportPng(const QString& path) const
{
    // Renders at the widget's current size. Write failures report the writer's own reason.
    const QImage image = plot_->toPixmap(plot_->width(), plot_->height()).toImage();
    QImageWriter writer(path, "png");
    if (!writer.write(image))
        return tr("Cannot write %1: %2").arg(path, writer.errorString());
    return {};
}

QString TTrendView::ExportSvg(const QString& path) const
{
    // Truncate replaces any existing file.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return tr("Cannot write %1: %2").arg(path, file.errorString());
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    // The size and the view box both equal the widget's size in pixels, so the picture matches the
    // screen.
    svg.setSize(plot_->size());
    svg.setViewBox(QRect(QPoint(0, 0), plot_->size()));
    svg.setTitle(tr("Trend"));
    QCPPainter painter;
    // A painter that cannot start gives no reason, so the message names only the path.
    if (!painter.begin(&svg))
        return tr("Cannot write %1").arg(path);
    plot_->toPainter(&painter, plot_->width(), plot_->height());
    painter.end();
    // Painting errors show up only on the file. The flush writes any buffered bytes before success
    // is reported.
    if (file.error() != QFileDevice::NoError || !file.flush())
        return tr("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

// ---------------------------------------------------------------------------
// The live trend with a view made on demand.

TLiveTrend::TLiveTrend() : store_(std::make_shared<TTrendStore>())
{
}

// Before a view exists, samples go straight into the store. Afterwards they go through the view,
// which shares the same store and also schedules a redraw.
void TLiveTrend::Append(const TMeasurementSample& sample)
{
    if (view_)
        view_->Append(sample);
    else
        store_->Append(sample);
}

void TLiveTrend::BreakSeries()
{
    // The view's BreakSeries only forwards to the shared store, so one path serves both cases.
    store_->BreakSeries();
}

void TLiveTrend::MarkEvent(qint64 monotonicNs, const QString& text)
{
    if (view_) {
        view_->MarkEvent(monotonicNs, text);
        return;
    }
    // Placed now, as the view would have placed it: the store's clock
    // anchor may move later.
    marks_.emplace_back(store_->TimeOfMonotonic(monotonicNs), text);
    // Uses the same cap as the view, so marks replayed later fit within it.
    if (int(marks_.size()) > TTrendView::MaxEvents)
        marks_.pop_front();
}

void TLiveTrend::SetLogAvailable(bool available)
{
    // Remembered so a view made later starts with the same state.
    logAvailable_ = available;
    if (view_)
        view_->SetLogAvailable(available);
}

TTrendView* TLiveTrend::View()
{
    // The view is made on the first call through the factory. A null result leaves nothing made,
    // and the next call tries again. Marks queued meanwhile are replayed in order and then
    // dropped.
    if (!view_ && make_) {
        view_ = make_(store_);
        if (view_) {
            view_->SetLogAvailable(logAvailable_);
            for (const auto& [time, text] : marks_)
                view_->MarkEventAt(time, text);
            marks_.clear();
        }
    }
    return view_;
}
