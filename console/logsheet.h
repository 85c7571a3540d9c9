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
// An export and a print run on a worker thread of their own over a snapshot
// of the grid, while the user-interface thread keeps running events; after
// ProgressDelay ms they show a progress box that can cancel them, as a load
// does. A cancelled or failed export, or print to a PDF file, leaves the
// target as it was.
//
// While a load, an export or a print runs, the five actions do nothing.
#pragma once

#include "logmodel.h"
#include "prompt.h"

#include <QWidget>

#include <functional>

class QPrinter;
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

    // Opens the named log file as the Open action does once its dialog was
    // confirmed: errors are told in a box, and Save writes there afterwards.
    // Does nothing while a load or an export runs.
    void OpenFile(const QString& name);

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
    // A long job's progress: the part done of the whole; false asks it to stop.
    using TJobProgress = std::function<bool(qint64 part, qint64 whole)>;

    void Load(const QString& name);
    void Export(const QString& name);
    void Print(QPrinter& printer);
    // Runs `work` on a worker thread while events run here, showing a
    // progress box with Cancel (titled `text`) once it takes longer than
    // ProgressDelay. False when it was cancelled; throws TLogError when it
    // failed.
    bool RunJob(const QString& text, const QString& objectName, std::function<void(const TJobProgress&)> work);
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
