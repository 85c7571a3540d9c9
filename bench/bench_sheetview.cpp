// SPDX-License-Identifier: GPL-3.0-or-later
// The log sheet as the operator feels it.
//
//   gaps    The longest gap between two events of the user-interface thread
//           (benchharness.h: a 2 ms timer, pauses of the whole machine taken
//           out as well as left in) while the log sheet (TLogSheet, dialogs
//           answered by the recording prompt) opens a 100,000-row log and
//           while it prints it to a PDF file; the click is made from the
//           running event loop, as a tool button's is, and the watch goes on
//           200 ms after it returns, so the repaint of the new grid counts.
//           Reference: the same event loop with nothing to do, for as long
//           as the case just took. Goal: every gap of the case at most
//           100 ms.
//   scroll  Time per scroll step over a 1,048,576-row grid, from the key or
//           wheel event to the end of the paint it causes (the view's
//           viewport painted and the event loop back): page down, and one
//           wheel step down, 50 of each per run from row 500,000 + 20,000
//           per run. Reference: a plain QTableView over a minimal model of
//           the same size (a table of 1,000 rows of the same texts, looked
//           up by row), with the same size, fonts, row height and column
//           widths, its row numbers hidden, nothing else set.
//
// Each case and its reference run alternately, 1 warm-up + 5 runs each.
// Under Xvfb (`xvfb-run -a bench_sheetview`) it draws through xcb; without
// DISPLAY, offscreen.
//
//   bench_sheetview [gaps] [scroll] [--rows N] [--runs N]
//
// --rows sets the log of the gaps case (default 100000).
#include "benchharness.h"
#include "benchlog.h"
#include "logfile.h"
#include "logsheet.h"
#include "recordingprompt.h"
#include "syscolors.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cstdio>
#include <memory>

namespace {

TBenchApplication* gApp = nullptr;

// ---------------------------------------------------------------------------
// gaps

struct TGapRun {
    double ms = 0;
    double rawGap = 0;
    double netGap = 0;
    int pauses = 0;
};

// Runs `click` from the event loop with the gap watch on; done() tells when
// the work it started is over.
TGapRun WatchClick(const std::function<void()>& click)
{
    TGapWatch watch;
    watch.Start();
    RunLoopFor(50);
    bool returned = false;
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        clock.start();
        click();
        returned = true;
    });
    WaitUntil([&] { return returned; }, 600000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    RunLoopFor(200);
    watch.Stop();
    return {ms, watch.LongestRawMs(), watch.LongestNetMs(), watch.Pauses()};
}

TGapRun WatchIdle(double ms)
{
    TGapWatch watch;
    watch.Start();
    RunLoopFor(50 + int(ms) + 200);
    watch.Stop();
    return {ms, watch.LongestRawMs(), watch.LongestNetMs(), watch.Pauses()};
}

TFigures GapFigures(const TGapRun& r)
{
    return {{"duration ms", r.ms}, {"longest gap ms", r.rawGap}, {"net of pauses ms", r.netGap},
            {"machine pauses", double(r.pauses)}};
}

int Gaps(const QString& folder, int rows, int runs)
{
    const QString file = folder + QStringLiteral("/gaps.log");
    const QString pdf = folder + QStringLiteral("/gaps.pdf");
    WriteLogFile(MakeBenchLog(rows), file);
    TPromptGuard prompt;
    TLogSheet sheet;
    sheet.resize(1342, 662);
    sheet.show();
    RunLoopFor(300);

    std::printf("\ngaps: the longest gap between two events while the log sheet works on a %d-row log "
                "(1 warm-up + %d runs each)\n",
                rows, runs);
    double lastMs = 0;
    double worst = 0;
    bool failed = false;
    const auto check = [&] {
        if (!prompt->boxes.isEmpty()) {
            std::printf("    box: %s\n", qPrintable(prompt->boxes.first().text));
            prompt->Clear();
            failed = true;
        }
    };

    std::printf("  open (load) %d rows\n", rows);
    TPairResult load = RunPaired(
        {1, runs, true},
        [&](int run) {
            prompt->fileAnswers = QStringList{file};
            const TGapRun r = WatchClick([&] { sheet.OpenClick(); });
            check();
            lastMs = r.ms;
            if (run >= 0)
                worst = std::max(worst, r.netGap);
            return GapFigures(r);
        },
        [&](int) { return GapFigures(WatchIdle(lastMs)); });
    PrintPaired(load, "TLogSheet::OpenClick (a tool button's click)", "the event loop with nothing to do, as long");
    const double worstLoad = worst;

    std::printf("  print %d rows to PDF\n", rows);
    worst = 0;
    prompt->printAnswer = true;
    prompt->onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    TPairResult print = RunPaired(
        {1, runs, true},
        [&](int run) {
            const TGapRun r = WatchClick([&] { sheet.PrintClick(); });
            check();
            lastMs = r.ms;
            if (run >= 0)
                worst = std::max(worst, r.netGap);
            return GapFigures(r);
        },
        [&](int) { return GapFigures(WatchIdle(lastMs)); });
    PrintPaired(print, "TLogSheet::PrintClick to a PDF file", "the event loop with nothing to do, as long");
    PrintGoal("longest gap while opening, every run, net of pauses", worstLoad, 100, " ms");
    PrintGoal("longest gap while printing, every run, net of pauses", worst, 100, " ms");
    return failed ? 1 : 0;
}

// ---------------------------------------------------------------------------
// scroll

// The reference's model: as many rows as the sheet's grid, the texts of a
// small table looked up by row.
class TMinimalModel : public QAbstractTableModel {
public:
    TMinimalModel(int rows, const TLogData& sample) : rows_(rows)
    {
        for (int r = 1; r < sample.RowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < 6; ++c)
                row << sample.Cell(r, c);
            table_ << row;
        }
        for (int c = 0; c < 6; ++c)
            header_ << sample.Cell(0, c);
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return table_[index.row() % table_.size()][index.column()];
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole || o != Qt::Horizontal)
            return {};
        return header_.value(section);
    }

private:
    int rows_;
    QList<QStringList> table_;
    QStringList header_;
};

// Sends `event` to `to` and runs the event loop until `view`'s viewport has
// painted; the time in ms, or -1 when it did not paint.
double Step(QAbstractItemView* view, QWidget* to, QEvent* event)
{
    bool painted = false;
    QWidget* viewport = view->viewport();
    gApp->paintEnded = [&](QObject* o) {
        if (o == viewport)
            painted = true;
    };
    const auto t0 = TClock::now();
    QApplication::sendEvent(to, event);
    const bool ok = WaitUntil([&] { return painted; }, 2000);
    const auto t1 = TClock::now();
    gApp->paintEnded = nullptr;
    return ok ? MsBetween(t0, t1) : -1;
}

TFigures ScrollRun(QAbstractItemView* view, int startRow)
{
    view->setCurrentIndex(view->model()->index(startRow, 0));
    view->scrollTo(view->model()->index(startRow, 0), QAbstractItemView::PositionAtTop);
    RunLoopFor(100);
    std::vector<double> page, wheel;
    int failures = 0;
    for (int i = 0; i < 50; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        const double ms = Step(view, view, &key);
        if (ms < 0)
            ++failures;
        else
            page.push_back(ms);
    }
    const QPointF at(view->viewport()->width() / 2.0, view->viewport()->height() / 2.0);
    for (int i = 0; i < 50; ++i) {
        QWheelEvent w(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        const double ms = Step(view, view->viewport(), &w);
        if (ms < 0)
            ++failures;
        else
            wheel.push_back(ms);
    }
    return {{"page down ms", Median(page)},
            {"page down max ms", Spread(page).max},
            {"wheel step ms", Median(wheel)},
            {"wheel step max ms", Spread(wheel).max},
            {"steps not painted", double(failures)}};
}

int Scroll(int runs)
{
    const int rows = LogMaxRows;
    QElapsedTimer made;
    made.start();
    TLogData grid = MakeBenchLog(rows);
    const TLogData sample = MakeBenchLog(1001);
    std::printf("\nscroll: %d-row grid (made in %.1f s), 50 page-down and 50 wheel steps a run, 1 warm-up + %d runs "
                "each; per run the median and the longest step\n",
                rows, made.elapsed() / 1000.0, runs);

    TLogSheet sheet;
    sheet.resize(1342, 662);
    sheet.Model()->Swap(std::move(grid));
    sheet.show();

    TMinimalModel model(rows - 1, sample);
    QTableView plain;
    plain.setModel(&model);
    plain.resize(sheet.size());
    plain.setFont(sheet.Log()->font());
    plain.horizontalHeader()->setFont(sheet.Log()->horizontalHeader()->font());
    plain.verticalHeader()->hide();
    plain.verticalHeader()->setDefaultSectionSize(LogRowHeight);
    for (int c = 0; c < 6; ++c)
        plain.horizontalHeader()->resizeSection(c, sheet.Grid().ColWidth(c));
    plain.show();
    RunLoopFor(300);

    const TPairResult r = RunPaired(
        {1, runs, false}, [&](int run) { return ScrollRun(sheet.Log(), 500000 + 20000 * std::max(run, 0)); },
        [&](int run) { return ScrollRun(&plain, 500000 + 20000 * std::max(run, 0)); });
    PrintPaired(r, "the log sheet's view (TLogSheet::Log over TLogModel)",
                "plain QTableView over a minimal model of the same size");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ChooseDisplayPlatform();
    TBenchApplication app(argc, argv);
    gApp = &app;
    InstallFontSubstitutes(); // as the console's main window does
    const QStringList args = QCoreApplication::arguments();
    const int runs = std::max(5, Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const int rows = std::max(2, Option(args, QStringLiteral("--rows"), QStringLiteral("100000")).toInt());
    bool gaps = args.contains(QStringLiteral("gaps"));
    bool scroll = args.contains(QStringLiteral("scroll"));
    if (!gaps && !scroll)
        gaps = scroll = true;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("Log sheet view (platform %s)\n", qPrintable(QGuiApplication::platformName()));
    int rc = 0;
    if (gaps)
        rc |= Gaps(dir.path(), rows, runs);
    if (scroll)
        rc |= Scroll(runs);
    return rc;
}
