// SPDX-License-Identifier: GPL-3.0-or-later
// The line monitor window: a tool window of its own for the service
// engineer that lists what goes over the serial line (TLineMonitor): time,
// direction, bytes, meaning and what became of them. It watches the line
// only while it is shown: it attaches its monitor to the dispatcher when it
// is shown and detaches it when it is hidden or closed, so a closed monitor
// costs the link nothing.
//
// New entries are taken in batches (RefreshMs), so the table repaints a few
// times a second at most, and it follows the newest row unless the user has
// scrolled up. Pause freezes the table while the monitor goes on recording;
// Resume brings it up to date. "Hide poll" leaves out the measurement
// requests and the measurements that answered them. Save writes the rows
// shown as text, tab-separated.
#pragma once

#include "linemonitor.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

// The rows the window shows: copies of the monitor's entries, filtered,
// bounded like the monitor's history.
class TLineMonitorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colTime, colDir, colBytes, colMeaning, colFate, ColumnCount };

    explicit TLineMonitorModel(const TLineMonitor& monitor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const TLineEntry& Entry(int row) const { return rows_[std::size_t(row)]; }

    // Appends what the monitor recorded since the last take, in one batch;
    // true when rows were added or removed.
    bool Take();
    // Takes everything the monitor holds again (the filter changed).
    void Rebuild();
    // Empties the table; the monitor's older entries are not taken again.
    void Clear();

    bool HidePoll() const { return hidePoll_; }
    void SetHidePoll(bool hide);

    // The rows as text: a heading and one tab-separated line a row.
    QString Text() const;

private:
    bool Shown(const TLineEntry& e) const { return !(hidePoll_ && e.poll); }

    const TLineMonitor& monitor_;
    std::deque<TLineEntry> rows_;
    std::uint64_t nextSeq_ = 0; // the first entry not yet looked at
    bool hidePoll_ = false;
};

class TLineMonitorWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshMs = 250;

    explicit TLineMonitorWindow(TReplyDispatcher& dispatcher, QWidget* parent = nullptr);
    ~TLineMonitorWindow() override;

    TLineMonitor& Monitor() { return monitor_; }
    TLineMonitorModel& Model() { return model_; }
    QTableView* Table() const { return table_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* ClearButton() const { return clear_; }
    QCheckBox* HidePollBox() const { return hidePoll_; }
    QPushButton* SaveButton() const { return save_; }

    bool Paused() const { return paused_; }
    void SetPaused(bool paused);
    // Takes new entries now instead of at the next refresh.
    void Refresh();
    // Asks for a file name and writes the rows shown there.
    void Save();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Appended();
    void ClearAll();
    void UpdateCount();
    // The first time it is shown: beside the main window when the screen
    // has room, otherwise to the right of the measurement display.
    void Place();

    QPointer<TReplyDispatcher> dispatcher_; // it may go first
    TLineMonitor monitor_;
    TLineMonitorModel model_;
    QTimer refresh_;
    QTableView* table_;
    QPushButton* pause_;
    QPushButton* clear_;
    QCheckBox* hidePoll_;
    QPushButton* save_;
    QLabel* count_;
    bool paused_ = false;
    bool placed_ = false;
};
