// SPDX-License-Identifier: GPL-3.0-or-later
#include "logsheet.h"

#include "logexport.h"
#include "logfile.h"
#include "logprint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The hourglass for the life of the object.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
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
    for (int c = 0; c < grid.ColCount(); ++c)
        if (header->sectionSize(c) != grid.ColWidth(c))
            header->resizeSection(c, grid.ColWidth(c));
}

void TLogSheet::OpenClick()
{
    if (busy_)
        return;
    Guarded(this, [&] {
        const QString name = Prompt().OpenFile(this, openDialog1_);
        if (name.isEmpty())
            return;
        openDialog1_.selectedFile = name; // kept whether or not the file loads
        if (!QFileInfo::exists(name))
            throw TLogError(QStringLiteral("File does not exist."));
        Load(name);
    });
}

void TLogSheet::Load(const QString& name)
{
    busy_ = true;
    QPointer<TLogSheet> self(this);
    QPointer<QProgressDialog> progress;
    const auto done = qScopeGuard([&] {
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
        if (now - lastPump < pump)
            return true;
        lastPump = now;
        if (!progress && self && now >= delay && read < total) {
            progress = new QProgressDialog(QStringLiteral("Loading %1").arg(name), QStringLiteral("Cancel"), 0, 1000, self);
            progress->setObjectName(QStringLiteral("LoadProgress"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setAutoReset(false);
            progress->setAutoClose(false);
            progress->setMinimumDuration(0);
            progress->show();
        }
        if (progress)
            progress->setValue(int(read * 1000 / std::max<qint64>(total, 1)));
        QCoreApplication::processEvents();
        return !self.isNull() && !(progress && progress->wasCanceled());
    };

    TLogData grid;
    try {
        grid = ReadLogFile(name, onProgress);
    } catch (const TLogCancelled&) {
        return; // the operator stopped it, or the sheet went away: nothing changes
    }
    if (!self)
        return;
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
        if (!Prompt().Print(this, printer))
            return;
        TWaitCursor wait;
        PrintLog(model_->Data(), printer, printer.outputFileName());
    });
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
        TWaitCursor wait;
        ExportLogXlsx(model_->Data(), name);
    });
}
