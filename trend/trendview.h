// SPDX-License-Identifier: GPL-3.0-or-later
// The trend plot: distance (mm), coil current (A) and temperature (°C)
// against clock time, each on a strip of its own over one time axis.
//
// Live, it shows the measurements handed to Append() and follows the newest
// one over the chosen window (30 s, 2 min, 10 min, 1 h or all of the
// session). It follows in steps, as an oscilloscope sweeps: the time axis
// stands still while the newest sample moves towards the right border, and
// when it reaches it the window jumps forward by an eighth of its width
// (the steps lie on a fixed grid of the time axis, so the newest sample is
// always within the last eighth of the window; "all" grows by an eighth of
// the session). Pausing stops the following; the samples still come in. Wheel
// and drag zoom and pan the time axis, as do +/-, the arrow keys, and
// Home/End, which return to the live view (in a log, its start and end);
// panning or zooming pauses. The values under the mouse are read out above
// the plot, with a cursor line. The distance line takes the colour of the
// direction of motion; parameter writes are marked on the time axis.
//
// ShowLog() shows an opened log instead of the stream and ShowLive() goes
// back to it. The Log button shows the log last shown; with
// SetLogAvailable(true) it is enabled even before, and pressing it while
// the live view is shown asks the owner for its log (LogRequested()), which
// answers with ShowLog().
//
// The plot is drawn by QCustomPlot from a few points per pixel column
// (trenddecimate.h, on a fixed grid of the time axis), so a log of a million
// rows pans smoothly. A new sample redraws only what it changes: nothing
// when its column's points stay as they were (a long window), else only the
// lines, which have a layer of their own, over the part of the plot from
// the first changed point on; the axes, grid, labels and marks are drawn
// again only when the time axis jumps or a value axis changes. At most one
// update per turn of the event loop.
//
// Export: ExportPng() and ExportSvg() write the plot as it is shown. The
// Export button only asks (ExportRequested()): its owner chooses the file
// through its own dialog seam and calls one of them.
#pragma once

#include "logmodel.h"
#include "measurementsample.h"
#include "trendlog.h"
#include "trendstore.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class QCPAxis;
class QCPAxisRect;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCPRange;
class QComboBox;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QTimer;
class QToolButton;

class TTrendView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int windowSeconds READ WindowSeconds WRITE SetWindowSeconds NOTIFY WindowSecondsChanged)
    Q_PROPERTY(bool paused READ IsPaused WRITE SetPaused NOTIFY PausedChanged)
    Q_PROPERTY(bool showingLog READ IsShowingLog NOTIFY ShowingLogChanged)
public:
    // The window choices in seconds; 0 is the whole session (or log).
    static const QList<int>& WindowChoices();
    // The colours of the lines: the distance by direction, then the others.
    static QColor DistanceColor(std::uint8_t direction);
    static QColor CurrentColor();
    static QColor TemperatureColor();
    static QColor EventColor();
    // At most this many parameter writes stay marked; older marks go.
    static constexpr int MaxEvents = 500;

    // A view with a live store of its own.
    explicit TTrendView(QWidget* parent = nullptr);
    // A view of a live store that someone else fills too (TLiveTrend): it
    // shows what the store holds already.
    explicit TTrendView(std::shared_ptr<TTrendStore> live, QWidget* parent = nullptr);
    ~TTrendView() override;

    // --- the live stream
    void Append(const TMeasurementSample& sample);
    // The stream broke off (poll stopped, port lost): no line joins the
    // samples before and after.
    void BreakSeries();
    // A parameter write at a moment of the samples' clock (SampleClockNs()).
    void MarkEvent(qint64 monotonicNs, const QString& text);
    // The same at a time of the axis (seconds since epoch).
    void MarkEventAt(double time, const QString& text);

    // --- an opened log
    TTrendLogSummary ShowLog(const TLogData& log);
    void ShowLive();
    bool IsShowingLog() const { return showingLog_; }
    // Whether the owner has a log to show: the Log button is enabled then,
    // whether or not one was shown here yet.
    void SetLogAvailable(bool available);
    bool IsLogAvailable() const { return logAvailable_; }

    int WindowSeconds() const { return windowSeconds_; }
    void SetWindowSeconds(int seconds);
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused);

    // Both return an empty text on success, else what went wrong.
    QString ExportPng(const QString& path) const;
    QString ExportSvg(const QString& path) const;

    // The time range shown, in seconds since epoch.
    QPair<double, double> VisibleRange() const { return {from_, to_}; }
    // Shows the time range [from, to] (pauses the live view).
    void SetVisibleRange(double from, double to);
    // The cursor at a time, and the values read out there.
    void ShowCursorAt(double time);
    QString CursorText() const;

    const TTrendStore& LiveStore() const { return *live_; }
    const TTrendStore& LogStore() const { return log_; }
    // The plot, for tests and benchmarks.
    QCustomPlot* Plot() const { return plot_; }
    // Brings the plot up to date and draws what changed now (normally that
    // is done on the next turn of the event loop after a change).
    void Refresh();
    // How the last update drew the plot: not at all, the lines only, or all
    // of it (for tests and benchmarks).
    enum TDrawn { dnNothing, dnLines, dnAll };
    TDrawn LastDrawn() const { return lastDrawn_; }

signals:
    void WindowSecondsChanged(int seconds);
    void PausedChanged(bool paused);
    void ShowingLogChanged(bool showingLog);
    void ExportRequested();
    // The Log button was pressed while the live view is shown: the owner
    // answers with ShowLog() (a log shown before is shown if it does not).
    void LogRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TEventMark {
        double time = 0;
        QCPItemStraightLine* lines[TrendChannelCount] = {};
        QCPItemText* label = nullptr;
    };

    const TTrendStore& Shown() const { return showingLog_ ? log_ : *live_; }
    void SetView(double from, double to);
    bool FollowNewest(); // true when it moved the view (and rebuilt it)
    // The points and value axes for the view; the earliest time whose line
    // changed (+inf: none) and whether a value axis moved.
    struct TRebuilt {
        double changedFrom = std::numeric_limits<double>::infinity();
        bool axesMoved = false;
    };
    TRebuilt Rebuild();
    void UpdatePlot(bool now);
    void ScheduleRefresh();
    void OnLogButton();
    void OnUserRange(const QCPRange& range);
    void OnMouseMove(QMouseEvent* event);
    void ZoomBy(double factor);
    void PanBy(double share);
    void HideCursor();
    void UpdateControls();
    void UpdateEventVisibility();

    std::shared_ptr<TTrendStore> live_;
    TTrendStore log_;
    bool showingLog_ = false;
    bool logAvailable_ = false;
    bool paused_ = false;
    TDrawn lastDrawn_ = dnNothing;
    int builtWidth_ = 0; // of the strips the points were made for
    int windowSeconds_ = 120;
    double from_ = 0;
    double to_ = 0;
    double cursorTime_ = 0;
    bool cursorShown_ = false;
    bool settingRange_ = false;

    QComboBox* window_ = nullptr;
    QToolButton* pause_ = nullptr;
    QToolButton* liveButton_ = nullptr;
    QToolButton* logButton_ = nullptr;
    QToolButton* export_ = nullptr;
    QLabel* readout_ = nullptr;
    QCustomPlot* plot_ = nullptr; // a TTrendPlot (trendview.cpp)
    QCPAxisRect* rects_[TrendChannelCount] = {};
    QCPGraph* distance_[3] = {}; // by direction: none, up, down
    QCPGraph* current_ = nullptr;
    QCPGraph* temperature_ = nullptr;
    QCPItemStraightLine* cursor_[TrendChannelCount] = {};
    std::vector<TEventMark> events_;
    QTimer* refresh_ = nullptr;
};

// The live trend of a window that shows the plot only now and then, on a
// tab: the stream goes into a store from the start (samples, breaks and the
// marks of parameter writes), and the view, whose plot costs the most to
// make, is made only when it is first wanted: View(), or ->. It then shows
// everything so far and takes the stream itself.
class TLiveTrend {
public:
    // Makes the view over the shared store and puts it in its place.
    using TMaker = std::function<TTrendView*(std::shared_ptr<TTrendStore> live)>;

    TLiveTrend();
    void SetMaker(TMaker make) { make_ = std::move(make); }

    // The stream, as TTrendView takes it.
    void Append(const TMeasurementSample& sample);
    void BreakSeries();
    void MarkEvent(qint64 monotonicNs, const QString& text);
    // Kept until the view is made, then handed to it.
    void SetLogAvailable(bool available);

    const TTrendStore& Store() const { return *store_; }
    // The marks kept for a view not made yet (at most MaxEvents).
    qsizetype PendingMarks() const { return qsizetype(marks_.size()); }

    // The view, made on the first call (null without a maker).
    TTrendView* View();
    TTrendView* IfMade() const { return view_; }
    TTrendView* operator->() { return View(); }
    // Whether there is a view, or one can be made.
    explicit operator bool() const { return view_ || make_; }

private:
    std::shared_ptr<TTrendStore> store_;
    TMaker make_;
    QPointer<TTrendView> view_;
    std::deque<std::pair<double, QString>> marks_;
    bool logAvailable_ = false;
};
