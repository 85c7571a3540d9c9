// SPDX-License-Identifier: GPL-3.0-or-later
#include "logsheet.h"

#include "logexport.h"
#include "logfile.h"
#include "logprint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// The hourglass for the life of the object.
class TWaitCursor {
public:
    // Override cursors stack in QApplication, so nested waits each restore only their own cursor.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The progress box of a long load or export, in thousandths, with Cancel.
QProgressDialog* NewProgressBox(QWidget* parent, const QString& text, const QString& objectName)
{
    // Progress runs from 0 to 1000. Because auto-reset and auto-close are off, reaching 1000
    // neither hides the box nor resets it. The minimum duration is 0 because each caller waits out
    // its own delay before creating the box.
    auto* progress = new QProgressDialog(text, QStringLiteral("Cancel"), 0, 1000, parent);
    progress->setObjectName(objectName);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setMinimumDuration(0);
    progress->show();
    return progress;
}

// What the sheet and a job on the worker thread share.
struct TJob {
    // The worker writes the progress and the main thread reads it; the main thread sets cancel and
    // the worker polls it. Both are atomic for this reason.
    std::atomic<int> thousandths{0};
    std::atomic<bool> cancel{false};
    // Set by the worker before it ends; read once it has.
    QString error;
    // Set by the worker when the job ends by TLogCancelled, as opposed to ending with an error.
    bool cancelled = false;
};

QFont TahomaPx(int px, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

} // namespace

TLogSheet::TLogSheet(QWidget* parent)
    : QWidget(parent)
{
    openDialog1_.title = QStringLiteral("Open");
    // The dialog settings are kept as members, so each dialog remembers the file chosen last;
    // SaveClick writes to openDialog1_'s selected file.
    openDialog1_.filters = QStringList{QStringLiteral("Log files(*.log) (*.log)")};
    openDialog1_.defaultSuffix = QStringLiteral("log");
    openDialog1_.options = QFileDialog::HideNameFilterDetails;
    openDialog1_.pathMustExist = true;
    openDialog1_.rejectReadOnly = true;

    saveDialog1_.title = QStringLiteral("Save As");
    saveDialog1_.filters = QStringList{QStringLiteral("Log files (*.log)")};
    saveDialog1_.options = QFileDialog::HideNameFilterDetails;
    saveDialog1_.pathMustExist = true;
    saveDialog1_.promptOverwrite = true;

    saveDialog2_.title = QStringLiteral("Save As");
    saveDialog2_.filters = QStringList{QStringLiteral("Excel files (*.xlsx)")};
    saveDialog2_.defaultSuffix = QStringLiteral("xlsx");
    saveDialog2_.options = QFileDialog::HideNameFilterDetails;
    saveDialog2_.promptOverwrite = true;

    model_ = new TLogModel(this);
    log_ = new QTableView(this);
    log_->setObjectName(QStringLiteral("Log"));
    log_->setModel(model_);
    log_->setFont(TahomaPx(16));
    QPalette cells = log_->palette();
    cells.setColor(QPalette::Text, Qt::black);
    log_->setPalette(cells);
    log_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    log_->setSelectionBehavior(QAbstractItemView::SelectItems);
    log_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    log_->setShowGrid(true);
    log_->setGridStyle(Qt::SolidLine);
    log_->setWordWrap(false);
    log_->setCornerButtonEnabled(false);
    log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    log_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    log_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Rows: all of one fixed height, never measured.
    QHeaderView* rows = log_->verticalHeader();
    rows->hide();
    // A minimum of 1 lets LogRowHeight be smaller than the header's default minimum without being
    // raised.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(LogRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    // Grid row 0 is the fixed header row, drawn by the horizontal header.
    QHeaderView* header = log_->horizontalHeader();
    header->setFont(TahomaPx(13, true));
    QPalette headerColours = header->palette();
    headerColours.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    header->setPalette(headerColours);
    header->setFixedHeight(LogHeaderRowHeight);
    header->setMinimumSectionSize(0);
    header->setDefaultSectionSize(LogDefaultColWidth);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(log_);

    // The empty model's widths are applied at once, so the columns match the grid before any file
    // is loaded.
    ApplyColumnWidths();
}

TLogSheet::~TLogSheet() = default;

const TLogData& TLogSheet::Grid() const
{
    return model_->Data();
}

void TLogSheet::SetPumpInterval(int ms)
{
    pumpInterval_ = std::max(ms, 0);
}

void TLogSheet::SetProgressDelay(int ms)
{
    progressDelay_ = std::max(ms, 0);
}

void TLogSheet::ApplyColumnWidths()
{
    QHeaderView* header = log_->horizontalHeader();
    const TLogData& grid = model_->Data();
    // Only the columns whose width differs are resized, which saves header updates on wide grids.
    for (int c = 0; c < grid.ColCount(); ++c)
        if (header->sectionSize(c) != grid.ColWidth(c))
            header->resizeSection(c, grid.ColWidth(c));
}

void TLogSheet::OpenClick()
{
    // A load, print or export in progress keeps running its own event loop, so clicks that arrive
    // meanwhile are ignored instead of starting a second job.
    if (busy_)
        return;
    Guarded(this, [&] {
        const QString name = Prompt().OpenFile(this, openDialog1_);
        if (name.isEmpty())
            return;
        // The name is remembered before the existence check, so a later Save goes to this name
        // even if the load fails.
        openDialog1_.selectedFile = name; // kept whether or not the file loads
        if (!QFileInfo::exists(name))
            throw TLogError(QStringLiteral("File does not exist."));
        Load(name);
    });
}

void TLogSheet::OpenFile(const QString& name)
{
    if (busy_)
        return;
    Guarded(this, [&] {
        openDialog1_.selectedFile = name;
        if (!QFileInfo::exists(name))
            throw TLogError(QStringLiteral("File does not exist."));
        Load(name);
    });
}

void TLogSheet::Load(const QString& name)
{
    // While the file is read, processEvents can run code that deletes the sheet, so self is
    // checked before every later use of this.
    busy_ = true;
    QPointer<TLogSheet> self(this);
    QPointer<QProgressDialog> progress;
    const auto done = qScopeGuard([&] {
        // The scope guard deletes the progress box however Load is left, and clears busy_ only if
        // the sheet still exists.
        delete progress.data();
        if (self)
            busy_ = false;
    });

    QElapsedTimer clock;
    clock.start();
    qint64 lastPump = 0;
    const int pump = pumpInterval_;
    const int delay = progressDelay_;
    auto onProgress = [&](qint64 read, qint64 total) {
        const qint64 now = clock.elapsed();
        // Callbacks that arrive within the pump interval return at once without running events,
        // which keeps the reading fast. The box appears only after the delay and only while part
        // of the file is still unread. Example: 250 of 1000 bytes gives 250 thousandths.
        if (now - lastPump < pump)
            return true;
        lastPump = now;
        if (!progress && self && now >= delay && read < total)
            progress = NewProgressBox(self, QStringLiteral("Loading %1").arg(name), QStringLiteral("LoadProgress"));
        if (progress)
            progress->setValue(int(read * 1000 / std::max<qint64>(total, 1)));
        QCoreApplication::processEvents();
        // Returning false asks ReadLogFile to stop, both when the operator pressed Cancel and when
        // the sheet was deleted during processEvents.
        return !self.isNull() && !(progress && progress->wasCanceled());
    };

    TLogData grid;
    try {
        // The grid is read into a local copy, so an error or a cancel leaves the shown log
        // untouched; errors other than TLogCancelled reach Guarded.
        grid = ReadLogFile(name, onProgress);
    } catch (const TLogCancelled&) {
        return; // the operator stopped it, or the sheet went away: nothing changes
    }
    if (!self)
        return;
    // The model takes the new grid by swap; the column widths follow it, and Opened is emitted
    // last.
    model_->Swap(std::move(grid));
    ApplyColumnWidths();
    emit Opened(name);
}

void TLogSheet::SaveAsClick()
{
    if (busy_)
        return;
    Guarded(this, [&] {
        const QString name = Prompt().SaveFile(this, saveDialog1_);
        if (name.isEmpty())
            return;
        // saveDialog1_ remembers this name, but openDialog1_ does not, so SaveClick still writes
        // to the file that was opened.
        saveDialog1_.selectedFile = name; // the dialog's own memory; Save keeps the opened name
        TWaitCursor wait;
        WriteLogFile(model_->Data(), name);
    });
}

void TLogSheet::SaveClick()
{
    if (busy_)
        return;
    Guarded(this, [&] {
        TWaitCursor wait;
        // Writes back to the last file opened or loaded, with the hourglass shown for the length
        // of the write.
        WriteLogFile(model_->Data(), openDialog1_.selectedFile);
    });
}

void TLogSheet::PrintClick()
{
    if (busy_)
        return;
    Guarded(this, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Log"));
        // A false return from the print dialog means it was cancelled, and nothing is printed.
        if (!Prompt().Print(this, printer))
            return;
        Print(printer);
    });
}

void TLogSheet::Print(QPrinter& printer)
{
    // A PDF file is written beside its name and put in place once whole: a
    // failed or cancelled print leaves the file that was there as it was.
    const QString target = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    QString partial;
    if (!target.isEmpty()) {
        CheckLogTarget(target);
        const QFileInfo info(target);
        // The partial file is hidden, with a leading dot, and sits in the target's own folder, so
        // the final rename stays within one folder.
        partial = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".printing");
        printer.setOutputFileName(partial);
    }
    const auto restore = qScopeGuard([&] {
        // The restore guard runs on every exit. After a successful rename the remove finds
        // nothing; on failure or cancel it deletes the partial file. Either way the printer gets
        // the target name back.
        if (!partial.isEmpty()) {
            QFile::remove(partial);
            printer.setOutputFileName(target);
        }
    });
    const bool done = RunJob(QStringLiteral("Printing"), QStringLiteral("PrintProgress"),
                             [&printer, target, grid = model_->Snapshot()](const TJobProgress& progress) {
                                 PrintLog(*grid, printer, target, [&progress](int page, int pages) {
                                     return progress(page, pages);
                                 });
                             });
    if (!done || partial.isEmpty())
        return;
    // The old file is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::rename(partial, target))
        throw TLogError(LogCannotCreateText(target, QFile(partial).errorString()));
}

void TLogSheet::ExportClick()
{
    if (busy_)
        return;
    Guarded(this, [&] {
        QString name = Prompt().SaveFile(this, saveDialog2_);
        if (name.isEmpty())
            return;
        name = XlsxFileName(name);
        saveDialog2_.selectedFile = name;
        CheckLogTarget(name); // a folder, a pipe or a device: told at once
        Export(name);
    });
}

void TLogSheet::Export(const QString& name)
{
    // A cancelled export returns quietly; an error comes back from RunJob as a TLogError for
    // Guarded to show.
    RunJob(QStringLiteral("Exporting %1").arg(name), QStringLiteral("ExportProgress"),
           [grid = model_->Snapshot(), name](const TJobProgress& progress) { ExportLogXlsx(*grid, name, progress); });
}

bool TLogSheet::RunJob(const QString& text, const QString& objectName, std::function<void(const TJobProgress&)> work)
{
    busy_ = true;
    QPointer<TLogSheet> self(this);
    QPointer<QProgressDialog> progress;
    std::optional<TWaitCursor> stopping; // from a cancel until the worker has ended
    const auto done = qScopeGuard([&] {
        delete progress.data();
        if (self)
            busy_ = false;
    });

    // The worker reads a snapshot of the grid: whatever the sheet shows
    // meanwhile, the job gets the grid as it was when it was asked for.
    auto job = std::make_shared<TJob>();
    // The worker catches every exception itself, because an exception cannot cross from the thread
    // into this function. It records the outcome in job for the main thread to read after the
    // join.
    std::unique_ptr<QThread> worker(QThread::create([job, work = std::move(work)] {
        try {
            work([&job](qint64 part, qint64 whole) {
                // The progress callback stores thousandths and returns false once cancel is set.
                // Example: page 3 of 12 gives 250.
                job->thousandths = int(part * 1000 / std::max<qint64>(whole, 1));
                return !job->cancel;
            });
        } catch (const TLogCancelled&) {
            job->cancelled = true;
        } catch (const std::exception& e) {
            job->error = QString::fromUtf8(e.what());
        } catch (...) {
            job->error = QStringLiteral("Unknown error");
        }
    }));
    worker->setObjectName(objectName);

    // Events run here until the worker ends; its end and a tick now and then
    // wake the loop. However this function is left, the worker has ended.
    bool finished = false;
    QTimer tick;
    // The tick wakes WaitForMoreEvents at least every 10 ms, so cancel and progress are checked
    // even when no other events arrive.
    tick.setInterval(std::max(pumpInterval_, 10));
    // The receiver is the tick, which lives on this thread, so the lambda runs here when the
    // thread's finished signal is delivered.
    connect(worker.get(), &QThread::finished, &tick, [&finished] { finished = true; });
    // If this function is left by an exception, the guard asks the worker to stop and waits for
    // it, so job, work and the thread object are never destroyed while in use.
    const auto joined = qScopeGuard([&] {
        job->cancel = true;
        worker->wait();
    });
    const int delay = progressDelay_;
    QElapsedTimer clock;
    clock.start();
    tick.start();
    worker->start();
    while (!finished) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!self || (progress && progress->wasCanceled()))
            job->cancel = true;
        // Once cancel is set, the loop only shows the hourglass and keeps running events until the
        // worker notices the flag and ends.
        if (job->cancel) {
            if (!stopping)
                stopping.emplace();
            continue;
        }
        // The progress box appears only if the job is still running after progressDelay_, so short
        // jobs never flash a box.
        if (!progress && !finished && clock.elapsed() >= delay)
            progress = NewProgressBox(self, text, objectName);
        if (progress)
            progress->setValue(job->thousandths);
    }
    // The finished signal can arrive before the thread has fully stopped; the wait joins it before
    // the job's results are read.
    worker->wait();
    if (!self || job->cancelled)
        return false; // the operator stopped it, or the sheet went away
    // A worker error is raised again here, on the main thread, as a TLogError.
    if (!job->error.isEmpty())
        throw TLogError(job->error);
    return true;
}
