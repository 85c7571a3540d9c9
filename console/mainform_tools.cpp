// SPDX-License-Identifier: GPL-3.0-or-later
// The tools beside the tool bar's log commands: the recording of the
// measurement stream, parameter sets as files, the comparison of the panel
// with the board, the line monitor, and the "Trend" tab.
#include "mainform.h"

#include "linemonitorwindow.h"
#include "logsheet.h"
#include "measurement.h"
#include "paramfile.h"
#include "prompt.h"
#include "recorder.h"
#include "setpanel.h"
#include "syscolors.h"
#include "toolbutton.h"
#include "toolglyphs.h"
#include "transfer.h"
#include "trendview.h"
#include "vrdigitgroup.h"

#include <QDateTime>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* ServiceButton(QWidget* parent, const char* name, TToolGlyph glyph, const QString& hint, int x)
{
    QToolButton* b = MakeToolButton(parent, name, ToolGlyphIcon(glyph), hint, QRect(x, 8, 45, 49));
    b->setAccessibleName(hint);
    return b;
}

// Ctrl+key reaches `slot` from anywhere in the main window.
template <typename F>
void Shortcut(QWidget* window, const QKeySequence& keys, F&& slot)
{
    auto* s = new QShortcut(keys, window);
    s->setContext(Qt::WindowShortcut);
    QObject::connect(s, &QShortcut::activated, window, std::forward<F>(slot));
}

QStringList Filters(const QString& qtFilter)
{
    return qtFilter.split(QStringLiteral(";;"));
}

// The status bar's second panel: empty and narrow unless a recording runs.
constexpr int kStatusPanelWidth = 50;
constexpr int kRecordingPanelWidth = 330;

} // namespace

// The row of a recording: the texts the display shows for the same reply.
// The recorder's own row gives the date, the direction ("-" when the board
// sent neither 1 nor 2: the arrow then keeps its direction) and the
// temperature as the read-out shows it.
TRecordRow DisplayedRow(const TMeasurementSample& s)
{
    TRecordRow r = RecordRowOf(s);
    // Five rows a second: the time with its milliseconds.
    r.time = QDateTime::fromMSecsSinceEpoch(s.wallMs).toString(QStringLiteral("hh:mm:ss.zzz"));
    // The digits' own rounding, without the leading zeros they are drawn
    // with (016.52 on the display is 16.52 in the file).
    r.distance = DigitGroupText(s.distance / 1000.0, 5, 2, false).trimmed();
    r.amperage = CurrentReadout(s.current / 1000.0);
    return r;
}

void TMainForm::BuildServiceTools()
{
    Record = ServiceButton(ToolPanel, "Record", tgRecord,
                           QStringLiteral("Record the measurements to a file (Ctrl+R)"), 440);
    Record->setCheckable(true);
    ParamOpen = ServiceButton(ToolPanel, "ParamOpen", tgParamOpen,
                              QStringLiteral("Load parameters from a file (Ctrl+Alt+O)"), 500);
    ParamSave = ServiceButton(ToolPanel, "ParamSave", tgParamSave,
                              QStringLiteral("Save parameters to a file (Ctrl+Alt+S)"), 551);
    Compare = ServiceButton(ToolPanel, "Compare", tgCompare,
                            QStringLiteral("Compare with board: mark the fields that differ (Ctrl+Alt+C)"), 602);
    Compare->setEnabled(false);
    Monitor = ServiceButton(ToolPanel, "Monitor", tgMonitor,
                            QStringLiteral("Line monitor: the frames sent and received (Ctrl+M)"), 662);

    connect(Record, &QToolButton::clicked, this, [this] { Guarded(this, [this] { RecordClick(); }); });
    connect(ParamOpen, &QToolButton::clicked, this, [this] { Guarded(this, [this] { ParamOpenClick(); }); });
    connect(ParamSave, &QToolButton::clicked, this, [this] { Guarded(this, [this] { ParamSaveClick(); }); });
    connect(Compare, &QToolButton::clicked, this, [this] { Guarded(this, [this] { CompareClick(); }); });
    connect(Monitor, &QToolButton::clicked, this, [this] { Guarded(this, [this] { MonitorClick(); }); });

    // Tab runs from the tool bar's About on through these buttons.
    QWidget* before = About;
    for (QToolButton* b : {Record, ParamOpen, ParamSave, Compare, Monitor}) {
        b->setFocusPolicy(Qt::TabFocus);
        setTabOrder(before, b);
        before = b;
    }

    Shortcut(this, QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Record->click(); });
    Shortcut(this, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), [this] { ParamOpen->click(); });
    Shortcut(this, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), [this] { ParamSave->click(); });
    Shortcut(this, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), [this] {
        if (Compare->isEnabled())
            Compare->click();
    });
    Shortcut(this, QKeySequence(Qt::CTRL | Qt::Key_M), [this] { Monitor->click(); });
    Shortcut(this, QKeySequence(Qt::CTRL | Qt::Key_3), [this] { PageControl->setCurrentWidget(TrendPage); });

    // The recorder listens to the stream.
    recorder_ = std::make_unique<TRecorder>(DisplayedRow);
    connect(this, &TMainForm::MeasurementAccepted, this, [this](const TMeasurementSample& s) {
        if (recorder_->IsRecording())
            recorder_->Append(s);
    });
    connect(recorder_.get(), &TRecorder::RowsWritten, this, [this] { ShowRecordingState(); });
    connect(recorder_.get(), &TRecorder::Failed, this, [this](const QString& text) { RecordingEnded(text); });
    connect(recorder_.get(), &TRecorder::LimitReached, this, [this](const QString& text) { RecordingEnded(text); });

    // The line monitor's window is made on the first Ctrl+M or click.
    lineMonitor_.SetMaker([this] { return new TLineMonitorWindow(Dispatcher(), this); });
}

void TMainForm::BuildTrendPage()
{
    TrendPage = new QWidget;
    TrendPage->setObjectName(QStringLiteral("TrendPage"));
    PageControl->addTab(TrendPage, QStringLiteral("Trend"));
    auto* layout = new QVBoxLayout(TrendPage);
    layout->setContentsMargins(3, 3, 3, 3);

    // The plot is made when the tab is first shown; until then the trend
    // keeps the stream in its store, and the plot shows all of it.
    Trend.SetMaker([this, layout](std::shared_ptr<TTrendStore> live) {
        auto* view = new TTrendView(std::move(live), TrendPage);
        view->setObjectName(QStringLiteral("Trend"));
        layout->addWidget(view);
        view->show();
        connect(view, &TTrendView::ExportRequested, this, [this] { Guarded(this, [this] { ExportTrend(); }); });
        // The Log button plots what the Log tab holds now.
        connect(view, &TTrendView::LogRequested, this,
                [this, view] { Guarded(this, [this, view] { view->ShowLog(Log->Model()->Data()); }); });
        return view;
    });
    // A log opened in the Log tab can be plotted; one plotted already is
    // replaced by the new one.
    connect(Log, &TLogSheet::Opened, this, [this] {
        Trend.SetLogAvailable(true);
        if (TTrendView* view = Trend.IfMade(); view && view->IsShowingLog())
            view->ShowLog(Log->Model()->Data());
    });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == TrendPage)
            Trend.View();
    });

    // The trend listens to the stream; a stop of the stream breaks its lines,
    // a parameter write the board took is marked where it happened.
    connect(this, &TMainForm::MeasurementAccepted, this, [this](const TMeasurementSample& s) { Trend.Append(s); });
    connect(this, &TMainForm::StreamBroken, this, [this] { Trend.BreakSeries(); });
    connect(this, &TMainForm::ParametersWritten, this,
            [this](const QString& text) { Trend.MarkEvent(SampleClockNs(), text); });
}

void TMainForm::ExportTrend()
{
    TFileDialogSpec spec;
    spec.title = QStringLiteral("Export plot");
    spec.filters = QStringList{QStringLiteral("PNG image (*.png)"), QStringLiteral("SVG image (*.svg)")};
    spec.defaultSuffix = QStringLiteral("png");
    spec.pathMustExist = true;
    spec.promptOverwrite = true;
    const QString path = Prompt().SaveFile(this, spec);
    if (path.isEmpty())
        return;
    const QString error = path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ? Trend->ExportSvg(path)
                                                                                       : Trend->ExportPng(path);
    if (!error.isEmpty())
        Prompt().Error(this, error);
}

// ---- Recording ----

void TMainForm::RecordClick()
{
    if (recorder_->IsRecording()) {
        StopRecording();
        return;
    }
    TFileDialogSpec spec;
    spec.title = QStringLiteral("Record measurements");
    spec.filters = QStringList{QStringLiteral("Log files (*.log)"), QStringLiteral("CSV files (*.csv)")};
    spec.defaultSuffix = QStringLiteral("log");
    spec.selectedFile =
        QStringLiteral("measurements-%1.log").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    spec.pathMustExist = true;
    spec.promptOverwrite = true; // the dialog asks before an existing file is replaced
    const QString path = Prompt().SaveFile(this, spec);
    if (!path.isEmpty()) {
        const TRecordFormat format =
            path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? TRecordFormat::Csv : TRecordFormat::Log;
        const QString error = recorder_->Start(path, format, true);
        if (!error.isEmpty())
            Prompt().Error(this, error);
    }
    ShowRecordingState();
}

void TMainForm::StopRecording()
{
    if (!recorder_ || !recorder_->IsRecording())
        return;
    const QString error = recorder_->Stop();
    ShowRecordingState();
    if (!error.isEmpty())
        Prompt().Error(this, error);
}

void TMainForm::RecordingEnded(const QString& text)
{
    ShowRecordingState();
    Prompt().Error(this, text);
}

void TMainForm::ShowRecordingState()
{
    const bool on = recorder_->IsRecording();
    Record->setChecked(on);
    Record->setIcon(ToolGlyphIcon(on ? tgRecording : tgRecord));
    Record->setAccessibleDescription(on ? QStringLiteral("recording") : QStringLiteral("not recording"));
    if (!on) {
        StatusPanel1->clear();
        StatusPanel1->setToolTip(QString());
        StatusPanel1->setFixedWidth(kStatusPanelWidth);
        return;
    }
    StatusPanel1->setFixedWidth(kRecordingPanelWidth);
    const QString name = QFileInfo(recorder_->Path()).fileName();
    const QString text = QStringLiteral("REC %1 rows  %2").arg(recorder_->RowsOnDisk()).arg(name);
    StatusPanel1->setText(StatusPanel1->fontMetrics().elidedText(text, Qt::ElideMiddle, kRecordingPanelWidth - 8));
    StatusPanel1->setToolTip(recorder_->Path());
}

// ---- Parameter files ----

void TMainForm::ParamOpenClick()
{
    TFileDialogSpec spec;
    spec.title = QStringLiteral("Load parameters");
    spec.filters = Filters(ParamFile::DialogFilter);
    spec.defaultSuffix = ParamFile::Suffix;
    spec.fileMustExist = true;
    const QString path = Prompt().OpenFile(this, spec);
    if (path.isEmpty())
        return;
    QString note;
    const QString error = LoadFileIntoPanel(*SetPanel, path, &note);
    if (!error.isEmpty()) {
        Prompt().Error(this, error);
        return;
    }
    paramNote_ = note;
    StatusPanel0->setText(QStringLiteral("Parameters loaded from \"%1\"; Write sends them to the board.")
                              .arg(QFileInfo(path).fileName()));
}

void TMainForm::ParamSaveClick()
{
    TFileDialogSpec spec;
    spec.title = QStringLiteral("Save parameters");
    spec.filters = Filters(ParamFile::DialogFilter);
    spec.defaultSuffix = ParamFile::Suffix;
    spec.pathMustExist = true;
    spec.promptOverwrite = true;
    const QString path = Prompt().SaveFile(this, spec);
    if (path.isEmpty())
        return;
    const QString error = SavePanelToFile(*SetPanel, path, paramNote_);
    if (!error.isEmpty()) {
        Prompt().Error(this, error);
        return;
    }
    StatusPanel0->setText(QStringLiteral("Parameters saved to \"%1\"").arg(QFileInfo(path).fileName()));
}

void TMainForm::CompareClick()
{
    transfer_->CompareWithBoard();
}

void TMainForm::MonitorClick()
{
    lineMonitor_->show();
    lineMonitor_->raise();
    lineMonitor_->activateWindow();
}
