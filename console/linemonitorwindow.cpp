// SPDX-License-Identifier: GPL-3.0-or-later
#include "linemonitorwindow.h"

#include "dispatcher.h"
#include "glyphs.h"
#include "prompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// ---- The model ----

TLineMonitorModel::TLineMonitorModel(const TLineMonitor& monitor, QObject* parent)
    : QAbstractTableModel(parent)
    , monitor_(monitor)
    , nextSeq_(monitor.EndSeq())
{
}

int TLineMonitorModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table: only the invisible root has children, one row per copied entry.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TLineMonitorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TLineMonitorModel::data(const QModelIndex& index, int role) const
{
    // A view can ask for a row that a Take or Clear has just removed; such rows yield an empty
    // value.
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const TLineEntry& e = rows_[std::size_t(index.row())];
    switch (role) {
    // The tooltip repeats the cell text, so a cell cut short by ElideRight can still be read in
    // full.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case colTime:
            return TLineMonitor::TimeText(e);
        case colDir:
            return TLineMonitor::DirText(e);
        case colBytes:
            return TLineMonitor::BytesText(e);
        case colMeaning:
            return e.meaning;
        case colFate:
            // A fate with a note reads as the fate's text, then ": ", then the note.
            return e.note.isEmpty() ? TLineMonitor::FateText(e.fate)
                                    : TLineMonitor::FateText(e.fate) + QStringLiteral(": ") + e.note;
        }
        break;
    case Qt::FontRole:
        // Time and Bytes use the fixed-width system font, so their characters line up from row to
        // row.
        if (index.column() == colBytes || index.column() == colTime)
            return QFontDatabase::systemFont(QFontDatabase::FixedFont);
        break;
    case Qt::ForegroundRole:
        // Sent rows are dark blue, handled rows use the view's own colour (an empty value),
        // refused and unhandled rows are brown, and every other fate is dark red.
        switch (e.fate) {
        case TLineFate::sent:
            return QColor(0, 0, 160);
        case TLineFate::handled:
            return {};
        case TLineFate::refused:
        case TLineFate::noHandler:
            return QColor(160, 96, 0);
        default:
            return QColor(176, 0, 0);
        }
    }
    return {};
}

QVariant TLineMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal display text is supplied here; other roles and the hidden vertical
    // header fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case colTime:
        return QStringLiteral("Time");
    case colDir:
        return QStringLiteral("Dir");
    case colBytes:
        return QStringLiteral("Bytes");
    case colMeaning:
        return QStringLiteral("Meaning");
    case colFate:
        return QStringLiteral("Fate");
    }
    return {};
}

bool TLineMonitorModel::Take()
{
    // nextSeq_ moves to the end even when the filter keeps nothing, so entries already looked at
    // are never looked at again. The start is raised to FirstSeq because entries that left the
    // monitor's history before being taken cannot be read.
    const std::uint64_t end = monitor_.EndSeq();
    std::uint64_t seq = std::max(nextSeq_, monitor_.FirstSeq());
    nextSeq_ = end;
    const std::size_t cap = monitor_.Capacity();
    std::vector<const TLineEntry*> batch;
    for (; seq < end; ++seq) {
        const TLineEntry& e = monitor_.At(seq);
        if (Shown(e))
            batch.push_back(&e);
    }
    if (batch.empty())
        return false;
    // A batch larger than the capacity keeps only its newest cap entries. Example: cap 1000 and
    // 1500 shown entries leaves the last 1000.
    if (batch.size() > cap)
        batch.erase(batch.begin(), batch.end() - std::ptrdiff_t(cap));
    // The oldest rows are removed first so that the table never holds more than cap rows. Example:
    // cap 1000, 990 rows and a batch of 30 give an excess of 20; rows 0 to 19 go, and the batch
    // lands at rows 970 to 999.
    const std::size_t excess = rows_.size() + batch.size() > cap ? rows_.size() + batch.size() - cap : 0;
    if (excess > 0) {
        beginRemoveRows({}, 0, int(excess) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + std::ptrdiff_t(excess));
        endRemoveRows();
    }
    // Removals and insertions are reported to views as separate steps, so a view keeps its scroll
    // position and selection instead of being reset.
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    for (const TLineEntry* e : batch)
        rows_.push_back(*e);
    endInsertRows();
    return true;
}

void TLineMonitorModel::Rebuild()
{
    beginResetModel();
    rows_.clear();
    // The end is capped at nextSeq_, so entries that arrived since the last Take are left for the
    // next Take and are not added twice.
    const std::uint64_t end = std::min(nextSeq_, monitor_.EndSeq());
    for (std::uint64_t seq = monitor_.FirstSeq(); seq < end; ++seq) {
        const TLineEntry& e = monitor_.At(seq);
        if (Shown(e))
            rows_.push_back(e);
    }
    endResetModel();
}

void TLineMonitorModel::Clear()
{
    beginResetModel();
    rows_.clear();
    // Moving nextSeq_ to the monitor's current end keeps Take from bringing back entries that were
    // recorded before the clear.
    nextSeq_ = monitor_.EndSeq();
    endResetModel();
}

void TLineMonitorModel::SetHidePoll(bool hide)
{
    // Setting the same value again does nothing, which avoids a needless model reset.
    if (hide == hidePoll_)
        return;
    hidePoll_ = hide;
    Rebuild();
}

QString TLineMonitorModel::Text() const
{
    // The first line is the column heading; each row then uses the monitor's own line format.
    QString text = QStringLiteral("Time\tDir\tBytes\tMeaning\tFate\n");
    for (const TLineEntry& e : rows_) {
        text += TLineMonitor::Line(e);
        text += QLatin1Char('\n');
    }
    return text;
}

// ---- The window ----

TLineMonitorWindow::TLineMonitorWindow(TReplyDispatcher& dispatcher, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , dispatcher_(&dispatcher)
    , monitor_(TLineMonitor::DefaultCapacity)
    , model_(monitor_)
{
    setObjectName(QStringLiteral("LineMonitor"));
    setWindowTitle(QStringLiteral("Line monitor"));
    setWindowIcon(ProgramIcon());
    setAccessibleName(QStringLiteral("Line monitor"));
    resize(880, 360);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("LineTable"));
    table_->setAccessibleName(QStringLiteral("Line monitor entries"));
    // The model is a member of the window, so the view refers to an object that lives exactly as
    // long as the window.
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All rows have one fixed height taken from the font, so the view never measures each row.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(true);
    header->resizeSection(TLineMonitorModel::colTime, 100);
    header->resizeSection(TLineMonitorModel::colDir, 40);
    header->resizeSection(TLineMonitorModel::colBytes, 250);
    header->resizeSection(TLineMonitorModel::colMeaning, 300);

    pause_ = new QPushButton(QStringLiteral("Pause"), this);
    pause_->setObjectName(QStringLiteral("Pause"));
    pause_->setAccessibleName(QStringLiteral("Pause"));
    pause_->setToolTip(QStringLiteral("Stops adding rows; the line is still recorded"));
    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    clear_->setObjectName(QStringLiteral("Clear"));
    clear_->setAccessibleName(QStringLiteral("Clear"));
    clear_->setToolTip(QStringLiteral("Forgets every entry recorded so far"));
    hidePoll_ = new QCheckBox(QStringLiteral("Hide poll"), this);
    hidePoll_->setObjectName(QStringLiteral("HidePoll"));
    hidePoll_->setAccessibleName(QStringLiteral("Hide poll"));
    hidePoll_->setToolTip(QStringLiteral("Hides the measurement requests and the measurements that answer them"));
    save_ = new QPushButton(QStringLiteral("Save…"), this);
    save_->setObjectName(QStringLiteral("Save"));
    save_->setAccessibleName(QStringLiteral("Save"));
    save_->setToolTip(QStringLiteral("Writes the rows shown to a text file"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("Count"));
    count_->setAccessibleName(QStringLiteral("Rows shown"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pause_);
    buttons->addWidget(clear_);
    buttons->addWidget(hidePoll_);
    buttons->addWidget(save_);
    buttons->addStretch(1);
    buttons->addWidget(count_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(table_, 1);

    // The timer is single-shot. Appended starts it and Refresh stops it, so new entries are taken
    // at most once per RefreshMs.
    refresh_.setSingleShot(true);
    refresh_.setInterval(RefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &TLineMonitorWindow::Refresh);
    connect(&monitor_, &TLineMonitor::Appended, this, &TLineMonitorWindow::Appended);
    connect(pause_, &QPushButton::clicked, this, [this] { SetPaused(!paused_); });
    connect(clear_, &QPushButton::clicked, this, &TLineMonitorWindow::ClearAll);
    // Changing the filter rebuilds every row, so the view jumps to the newest row and the count is
    // updated.
    connect(hidePoll_, &QCheckBox::toggled, this, [this](bool on) {
        model_.SetHidePoll(on);
        table_->scrollToBottom();
        UpdateCount();
    });
    // Save runs inside Guarded, which handles whatever the file dialog or the write throws.
    connect(save_, &QPushButton::clicked, this, [this] { Guarded(this, [this] { Save(); }); });
    UpdateCount();
}

TLineMonitorWindow::~TLineMonitorWindow()
{
    // The monitor is detached before the members are destroyed.
    monitor_.Detach();
}

void TLineMonitorWindow::Appended()
{
    // One batch per refresh interval: a running timer is not restarted.
    if (!paused_ && !refresh_.isActive())
        refresh_.start();
}

void TLineMonitorWindow::Refresh()
{
    // Stopping the timer first means that a direct call also cancels a pending tick, and the next
    // Appended starts a fresh interval.
    refresh_.stop();
    if (paused_)
        return;
    const QScrollBar* bar = table_->verticalScrollBar();
    // Whether the view sits at the bottom is read before Take, because the inserted rows raise the
    // scroll bar's maximum.
    const bool follow = bar->value() >= bar->maximum();
    if (model_.Take()) {
        if (follow)
            table_->scrollToBottom();
        UpdateCount();
    }
}

void TLineMonitorWindow::SetPaused(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    pause_->setAccessibleName(pause_->text());
    // Pausing stops the pending tick, and Appended starts no timer while paused. Resuming calls
    // Refresh at once, so everything recorded during the pause is shown.
    if (paused)
        refresh_.stop();
    else
        Refresh();
    UpdateCount();
}

void TLineMonitorWindow::ClearAll()
{
    // The monitor is cleared before the model, so model_.Clear() reads the end sequence of the
    // monitor that has just been emptied.
    monitor_.Clear();
    model_.Clear();
    UpdateCount();
}

void TLineMonitorWindow::UpdateCount()
{
    // The count shows the rows in the table, after the filter and the capacity limit, not the
    // number of entries recorded.
    QString text = QStringLiteral("%1 rows").arg(model_.rowCount());
    if (paused_)
        text += QStringLiteral(", paused");
    count_->setText(text);
}

void TLineMonitorWindow::Save()
{
    TFileDialogSpec dialog;
    dialog.title = QStringLiteral("Save the line monitor");
    dialog.filters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")};
    dialog.defaultSuffix = QStringLiteral("txt");
    dialog.selectedFile = QStringLiteral("line.txt");
    dialog.pathMustExist = true;
    dialog.promptOverwrite = true;
    // An empty name means the dialog was cancelled; nothing is written.
    const QString name = Prompt().SaveFile(this, dialog);
    if (name.isEmpty())
        return;
    // QSaveFile writes to a separate file and replaces the target only when commit succeeds, so a
    // failed save leaves the old file as it was.
    QSaveFile file(name);
    const QByteArray text = model_.Text().toUtf8();
    // Unbuffered: a write the disk cuts short fails here, before the commit
    // could put a torn file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size()
        || !file.commit())
        Prompt().Error(this, QStringLiteral("Cannot write %1: %2").arg(name, file.errorString()));
}

void TLineMonitorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is placed only on its first show; after that it stays wherever the user moves it.
    if (!placed_) {
        placed_ = true;
        Place();
    }
    // Attaching needs a dispatcher that is still alive (QPointer) and happens only once while
    // shown. Refresh then takes whatever is pending at once.
    if (dispatcher_ && !monitor_.Attached())
        monitor_.Attach(*dispatcher_);
    Refresh();
}

void TLineMonitorWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimised, it goes on recording; hidden or closed, it stops.
    if (!event->spontaneous())
        monitor_.Detach();
}

void TLineMonitorWindow::closeEvent(QCloseEvent* event)
{
    // The monitor is detached before the base class handles the close.
    monitor_.Detach();
    QWidget::closeEvent(event);
}

void TLineMonitorWindow::Place()
{
    // The screen is chosen from the main window if there is one, otherwise from this window,
    // otherwise the primary screen; with no screen at all the window stays where it is.
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = main && main->screen() ? main->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // Without a visible main window there is nothing to sit beside, so the window goes to the
    // bottom-right corner of the available area.
    if (!main || !main->isVisible()) {
        QRect r(QPoint(), size());
        r.moveBottomRight(avail.bottomRight());
        move(r.topLeft());
        return;
    }
    const QRect m = main->frameGeometry();
    // The fit test uses the larger of the frame size and the client size, so it never checks a
    // rectangle smaller than the window.
    const QSize s = frameGeometry().size().expandedTo(size());
    const QPoint beside[] = {
        {m.right() + 1, m.top()},    // right of the main window
        {m.left(), m.bottom() + 1},  // below it
        {m.left() - s.width(), m.top()}, // left of it
        {m.left(), m.top() - s.height()}, // above it
    };
    // The sides are tried right, below, left, above, and the first one that lies wholly on the
    // available area wins.
    for (const QPoint& at : beside) {
        if (avail.contains(QRect(at, s))) {
            move(at);
            return;
        }
    }
    // No room beside it: over the parameter panel, right of the
    // measurement display (which ends 991 pixels into the main window).
    const int left = std::max(main->mapToGlobal(QPoint(991, 0)).x(), avail.left());
    // The width is clipped to what lies between the left edge and the screen's right edge.
    // Example: the screen's right edge at 1919, left at 1500 and a frame 900 wide give width 420;
    // the client area is resized by subtracting the frame's extra width.
    const int width = std::min(s.width(), avail.right() + 1 - left);
    // Below 300 pixels the strip is judged too narrow, and the window falls back to the
    // bottom-right corner at its full size.
    if (width >= 300) {
        resize(width - (s.width() - size().width()), height());
        move(avail.right() + 1 - width, std::max(avail.top(), m.top()));
        return;
    }
    QRect r(QPoint(), s);
    r.moveBottomRight(avail.bottomRight());
    move(r.topLeft());
}
