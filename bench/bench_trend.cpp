// SPDX-License-Identifier: GPL-3.0-or-later
// The trend plot under its two loads, each beside QCustomPlot drawing the
// same points itself, undecimated (its own adaptive sampling on, as it
// comes):
//
//   live: one hour of polling at 5 Hz (18,000 samples x 3 series) in the
//   1 h window; one update = one more sample and what the view draws for
//   it, now (Refresh(): what the next turn of the event loop would do; the
//   view following in steps, mostly the lines alone), against a full replot
//   of the reference. Goal: median <= 2 ms.
//
//   log: a log of 1,048,576 rows (the most a log holds). First paint: the
//   rows read into points and the first full replot (the reference gets
//   its points ready-made and only takes them and draws). Pan/zoom: one
//   step of a sequence of pans and zooms from the whole log down to a
//   minute, then a full replot. Goals: first paint <= 300 ms, pan/zoom
//   step median <= 16 ms.
//
// Options: --runs N (5), --updates N (200 a run), and "live" or "log" for
// one of the two.
#include "benchharness.h"
#include "benchlog.h"
#include "trendview.h"

#include <qcustomplot.h>

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr qint64 Ms = 1'000'000;
constexpr qint64 StartWallMs = 1'796'997'807'000; // 2026-12-12

TMeasurementSample LiveSample(int i)
{
    TMeasurementSample s;
    const int phase = i % 40;
    s.distance = std::uint16_t(2000 + (phase < 20 ? phase : 40 - phase) * 300 + (i * 7919) % 50);
    s.direction = phase < 20 ? 1 : 2;
    s.current = std::uint16_t(800 + (i * 31) % 700);
    s.temperature = std::uint8_t(40 + (i / 600) % 30);
    s.monotonicNs = qint64(i + 1) * 200 * Ms;
    s.wallMs = StartWallMs + s.monotonicNs / Ms;
    return s;
}

double Seconds(int i)
{
    return double(StartWallMs) / 1000.0 + (i + 1) * 0.2;
}

// The reference: QCustomPlot with three strips over one time axis, each
// graph holding every point.
class TRawPlot {
public:
    explicit TRawPlot(QSize size)
    {
        plot_.resize(size);
        plot_.plotLayout()->clear();
        auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
        for (int k = 0; k < 3; ++k) {
            rects_[k] = new QCPAxisRect(&plot_);
            plot_.plotLayout()->addElement(k, 0, rects_[k]);
            rects_[k]->axis(QCPAxis::atBottom)->setTicker(ticker);
            graphs_[k] =
                plot_.addGraph(rects_[k]->axis(QCPAxis::atBottom), rects_[k]->axis(QCPAxis::atLeft));
        }
        plot_.setNotAntialiasedElements(QCP::aePlottables);
        plot_.show();
    }

    void Set(const TTrendStore& store)
    {
        const auto& t = store.Times();
        for (int k = 0; k < 3; ++k) {
            const auto& v = store.Values(TTrendChannel(k));
            QVector<QCPGraphData> data(qsizetype(t.size()));
            for (std::size_t i = 0; i < t.size(); ++i)
                data[qsizetype(i)] = QCPGraphData(t[i], double(v[i]));
            pending_[k] = std::move(data);
        }
    }
    // Hands the prepared points over (timed with the drawing).
    void Take()
    {
        for (int k = 0; k < 3; ++k) {
            graphs_[k]->data()->set(pending_[k], true);
            pending_[k].clear();
        }
    }
    void Add(double t, const TMeasurementSample& s)
    {
        graphs_[0]->addData(t, s.distance / 1000.0);
        graphs_[1]->addData(t, s.current / 1000.0);
        graphs_[2]->addData(t, s.temperature);
    }
    void Range(double from, double to)
    {
        for (int k = 0; k < 3; ++k) {
            rects_[k]->axis(QCPAxis::atBottom)->setRange(from, to);
            graphs_[k]->rescaleValueAxis(false, true);
        }
    }
    void Replot() { plot_.replot(QCustomPlot::rpImmediateRefresh); }
    void Clear()
    {
        for (QCPGraph* g : graphs_)
            g->data()->clear();
    }

private:
    QCustomPlot plot_;
    QCPAxisRect* rects_[3] = {};
    QCPGraph* graphs_[3] = {};
    QVector<QCPGraphData> pending_[3];
};

double MsSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

int Live(int runs, int updates)
{
    const int hour = 3600 * 5;
    std::printf("\nlive: 1 h window over %d samples x 3 series, %d updates a run (one sample + full replot), "
                "1 warm-up + %d runs each\n",
                hour, updates, runs);
    TTrendView view;
    view.resize(1200, 800);
    view.SetWindowSeconds(3600);
    view.show();
    RunLoopFor(100);
    for (int i = 0; i < hour; ++i)
        view.Append(LiveSample(i));
    view.Refresh();

    TRawPlot raw(view.Plot()->size());
    raw.Set(view.LiveStore());
    raw.Take();
    raw.Range(Seconds(hour - 1) - 3600, Seconds(hour - 1));
    raw.Replot();

    int nextView = hour;
    int nextRaw = hour;
    const TPairResult r = RunPaired(
        {1, runs, false},
        [&](int) {
            std::vector<double> ms;
            for (int u = 0; u < updates; ++u) {
                QElapsedTimer t;
                t.start();
                view.Append(LiveSample(nextView++));
                view.Refresh();
                ms.push_back(MsSince(t));
            }
            return TFigures{{"update ms", Median(ms)}, {"update p95 ms", Percentile(ms, 0.95)}};
        },
        [&](int) {
            std::vector<double> ms;
            for (int u = 0; u < updates; ++u) {
                QElapsedTimer t;
                t.start();
                const int i = nextRaw++;
                raw.Add(Seconds(i), LiveSample(i));
                raw.Range(Seconds(i) - 3600, Seconds(i));
                raw.Replot();
                ms.push_back(MsSince(t));
            }
            return TFigures{{"update ms", Median(ms)}, {"update p95 ms", Percentile(ms, 0.95)}};
        });
    PrintPaired(r, "TTrendView: Append + Refresh (decimated, 3 strips, direction colours)",
                "QCustomPlot alone: addData to 3 graphs + replot, every point");
    PrintGoal("live update, median of the run medians", r.A("update ms").median, 2.0, " ms");
    return 0;
}

// The pans and zooms of one run, as fractions of the log's span: zoom in
// step by step from the whole log to about a minute, pan, zoom out again.
std::vector<std::pair<double, double>> PanZoomSteps(double first, double last)
{
    std::vector<std::pair<double, double>> steps;
    const double span = last - first;
    double width = span;
    double centre = first + span * 0.5;
    for (int i = 0; i < 12; ++i) { // in: 1, 1/2 ... 1/2048 of the span (about 100 s)
        steps.emplace_back(centre - width / 2, centre + width / 2);
        width /= 2;
    }
    for (int i = 0; i < 6; ++i) { // pan at that zoom
        centre += width * 0.3;
        steps.emplace_back(centre - width / 2, centre + width / 2);
    }
    for (int i = 0; i < 12; ++i) { // and out again
        width *= 2;
        steps.emplace_back(centre - width / 2, centre + width / 2);
    }
    return steps;
}

int Log(int runs)
{
    QElapsedTimer made;
    made.start();
    const TLogData grid = MakeBenchLog(LogMaxRows);
    std::printf("\nlog: %d rows (made in %.1f s), 1 warm-up + %d runs each\n", grid.RowCount(),
                made.elapsed() / 1000.0, runs);

    // First paint: a fresh view each run.
    const QSize size(1200, 800);
    TTrendStore parsed;
    LoadTrendLog(grid, parsed);
    std::printf("    %lld points, %lld gaps\n", static_cast<long long>(parsed.Size()),
                static_cast<long long>(parsed.SegmentStarts().size()));
    QSize plotSize;
    const TPairResult first = RunPaired(
        {1, runs, false},
        [&](int) {
            auto view = std::make_unique<TTrendView>();
            view->resize(size);
            view->show();
            RunLoopFor(50);
            plotSize = view->Plot()->size();
            QElapsedTimer t;
            t.start();
            view->ShowLog(grid);
            const double read = MsSince(t);
            view->Refresh();
            return TFigures{{"first paint ms", MsSince(t)}, {"reading ms", read}};
        },
        [&](int) {
            TRawPlot raw(plotSize.isValid() ? plotSize : size);
            RunLoopFor(50);
            raw.Set(parsed);
            QElapsedTimer t;
            t.start();
            raw.Take();
            raw.Range(parsed.FirstTime(), parsed.LastTime());
            raw.Replot();
            return TFigures{{"first paint ms", MsSince(t)}, {"reading ms", 0.0}};
        });
    PrintPaired(first, "TTrendView::ShowLog (reads the rows) + first replot",
                "QCustomPlot alone: takes ready points (3 x 1,048,575) + first replot");
    PrintGoal("log first paint, median", first.A("first paint ms").median, 300, " ms");

    // Pan and zoom on one loaded view.
    TTrendView view;
    view.resize(size);
    view.show();
    RunLoopFor(50);
    view.ShowLog(grid);
    view.Refresh();
    TRawPlot raw(view.Plot()->size());
    raw.Set(parsed);
    raw.Take();
    raw.Range(parsed.FirstTime(), parsed.LastTime());
    raw.Replot();
    const auto steps = PanZoomSteps(parsed.FirstTime(), parsed.LastTime());
    auto run = [&](const std::function<void(double, double)>& step) {
        std::vector<double> ms;
        for (const auto& [from, to] : steps) {
            QElapsedTimer t;
            t.start();
            step(from, to);
            ms.push_back(MsSince(t));
        }
        return TFigures{{"step ms", Median(ms)}, {"step max ms", Spread(ms).max}};
    };
    const TPairResult pan = RunPaired(
        {1, runs, false},
        [&](int) {
            return run([&](double from, double to) {
                view.SetVisibleRange(from, to); // what a drag or a wheel step does
                view.Plot()->replot(QCustomPlot::rpImmediateRefresh);
            });
        },
        [&](int) {
            return run([&](double from, double to) {
                raw.Range(from, to);
                raw.Replot();
            });
        });
    PrintPaired(pan, "TTrendView: new range (decimates again) + replot",
                "QCustomPlot alone: new range + replot, every point");
    PrintGoal("log pan/zoom step, median of the run medians", pan.A("step ms").median, 16, " ms");
    std::printf("    peak memory %.0f MiB\n", PeakMiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ChooseDisplayPlatform();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int runs = std::max(5, Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const int updates = std::max(10, Option(args, QStringLiteral("--updates"), QStringLiteral("200")).toInt());
    bool live = args.contains(QStringLiteral("live"));
    bool log = args.contains(QStringLiteral("log"));
    if (!live && !log)
        live = log = true;
    std::printf("Trend plot (platform %s)\n", qPrintable(QGuiApplication::platformName()));
    int rc = 0;
    if (live)
        rc |= Live(runs, updates);
    if (log)
        rc |= Log(runs);
    return rc;
}
