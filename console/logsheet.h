// SPDX-License-Identifier: GPL-3.0-or-later
// The "Log" tab: the read-only grid Log over a log file, and the five tool
// bar actions on it (open, save as, save, print, export).
//
// A load runs on the user-interface thread; pending events run every
// PumpInterval ms so that the measurement poll and the display keep going,
// and a load that takes longer than ProgressDelay ms shows a progress box
// that can cancel it. The file is read into a new grid that replaces the
// shown one only when the whole file has been read: a failed or cancelled
// load leaves the grid as it was.
//
// An export runs on a worker thread of its own over a snapshot of the grid,
// while the user-interface thread keeps running events; after ProgressDelay
// ms it shows a progress box that can cancel it, as a load does. A cancelled
// or failed export leaves the target as it was.
//
// While a load or an export runs, the five actions do nothing.
#pragma once

#include "logmodel.h"
#include "prompt.h"

#include <QWidget>

class QTableView;

// Sizes of the grid, in pixels.
inline constexpr int LogHeaderRowHeight = 22;
inline constexpr int LogRowHeight = 22;

class TLogSheet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString openFileName READ OpenFileName)
    Q_PROPERTY(bool busy READ Busy)
    Q_PROPERTY(int pumpInterval READ PumpInterval WRITE SetPumpInterval)
    Q_PROPERTY(int progressDelay READ ProgressDelay WRITE SetProgressDelay)
public:
    explicit TLogSheet(QWidget* parent = nullptr);
    ~TLogSheet() override;

    QTableView* Log() const { return log_; }
    TLogModel* Model() const { return model_; }
    const TLogData& Grid() const;

    // The dialogs as they are put to the operator.
    const TFileDialogSpec& OpenDialog1() const { return openDialog1_; }
    const TFileDialogSpec& SaveDialog1() const { return saveDialog1_; }
    const TFileDialogSpec& SaveDialog2() const { return saveDialog2_; }

    // The file name last confirmed in OpenDialog1; Save writes there.
    QString OpenFileName() const { return openDialog1_.selectedFile; }
    // True while a file loads or the grid is exported; the actions do
    // nothing then.
    bool Busy() const { return busy_; }

    int PumpInterval() const { return pumpInterval_; }
    void SetPumpInterval(int ms);
    int ProgressDelay() const { return progressDelay_; }
    void SetProgressDelay(int ms);

public slots:
    void OpenClick();
    void SaveAsClick();
    void SaveClick();
    void PrintClick();
    void ExportClick();

signals:
    // A file was opened into the grid.
    void Opened(const QString& name);

private:
    void Load(const QString& name);
    void Export(const QString& name);
    void ApplyColumnWidths();

    QTableView* log_ = nullptr;
    TLogModel* model_ = nullptr;
    TFileDialogSpec openDialog1_;
    TFileDialogSpec saveDialog1_;
    TFileDialogSpec saveDialog2_;
    bool busy_ = false;
    int pumpInterval_ = 50;
    int progressDelay_ = 500;
};
