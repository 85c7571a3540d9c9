// SPDX-License-Identifier: GPL-3.0-or-later
// The console's main window: the tool bar, the "Measure - settings" tab
// with the live display, the command panel and the parameter panel, the
// "Log" tab with the log sheet, and the status bar. It owns the serial port,
// the reply dispatcher, the receive and transmit buffers and the timers.
//
// The window's state lives in its controls: the Connect button's face and
// caption are the connection indicator, the StartStop caption is the motion
// state, MeasureTimer's activity is the measurement poll.
#pragma once

#include "codec.h"
#include "comport.h"
#include "dispatcher.h"
#include "measurementsample.h"
#include "prompt.h"
#include "trendview.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TAdvPanel;
class TFirm;
class TLineMonitorWindow;
class TLogSheet;
class TRecorder;
class TTrendView;
class TMsgWindow;
class TParameterTransfer;
class TSetPanel;
class TVrArrow;
class TVrDigitGroup;
class TVrDisplay;
class TVrShadowButton;
class TvrLineMeter;
class TvrThermoMeter;

// A window made when it is first wanted instead of with the main window, so
// that the console starts sooner: Get() and -> make it. Its truth says
// whether it has been made, so hiding it "if there is one" makes nothing.
template <class T>
class TMadeOnUse {
public:
    // `make` returns a new T; it is deleted with the main window. Set where
    // T is complete.
    void SetMaker(std::function<T*()> make)
    {
        make_ = std::move(make);
        object_.get_deleter().destroy = [](T* object) { delete object; };
    }
    T* Get() const
    {
        if (!object_ && make_)
            object_.reset(make_());
        return object_.get();
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    struct TDelete {
        void (*destroy)(T*) = nullptr;
        void operator()(T* object) const { destroy(object); }
    };
    std::function<T*()> make_;
    mutable std::unique_ptr<T, TDelete> object_;
};

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Shows `text` in the message window until Timer2 fires, 2000 ms after
    // it was armed. A second message while one is shown replaces the text and
    // does not restart the count.
    void ShowTransientMessage(const QString& text);

    // Tool bar and command handlers.
    void ConnectClick();
    void SetupClick();
    void StartStopClick();
    void AboutClick();
    void RecordClick();
    void ParamOpenClick();
    void ParamSaveClick();
    void CompareClick();
    void MonitorClick();
    void Timer2Timer();
    void MeasureTimerTimer();

    // Reply handlers, called by the dispatcher with the receive buffer.
    void HandleConnectAck(const std::uint8_t* rx);
    void HandleDisconnectAck(const std::uint8_t* rx);
    void HandleStartAck(const std::uint8_t* rx);
    void HandleMeasurement(const std::uint8_t* rx);
    // The live display's part of the stream: digits, arrow, thermometer,
    // ammeter and the two read-outs.
    void ShowMeasurement(const TMeasurementSample& sample);

    // Controls and parts, for the windows' own code and for tests.
    TComPort ComPort1;
    TRxBuffer rx_byte{};
    std::array<std::uint8_t, 32> tx_byte{};
    QTimer Timer2;
    QTimer MeasureTimer;

    TReplyDispatcher& Dispatcher() { return *dispatcher_; }
    QTimer& Timer1() { return dispatcher_->Timer1(); }
    TFirm* Firm() const { return firm_.Get(); }
    TMsgWindow* MsgWindow() const { return msgWindow_.get(); }
    TParameterTransfer& Transfer() const { return *transfer_; }
    TRecorder& Recorder() const { return *recorder_; }
    TLineMonitorWindow* LineMonitor() const { return lineMonitor_.Get(); }

    QWidget* ToolPanel = nullptr;
    QToolButton* Open = nullptr;
    QToolButton* SaveAs = nullptr;
    QToolButton* Save = nullptr;
    QToolButton* Print = nullptr;
    QToolButton* Export = nullptr;
    QToolButton* Setup = nullptr;
    QToolButton* About = nullptr;
    QToolButton* Record = nullptr;
    QToolButton* ParamOpen = nullptr;
    QToolButton* ParamSave = nullptr;
    QToolButton* Compare = nullptr;
    QToolButton* Monitor = nullptr;
    QLabel* Logo = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* Measure = nullptr;
    QWidget* Lg = nullptr;
    QWidget* TrendPage = nullptr;
    // The trend takes the stream from the start; its view is made when the
    // Trend tab is first shown (or Trend.View() or Trend-> asks for it).
    TLiveTrend Trend;
    TAdvPanel* MeasurePanel = nullptr;
    TAdvPanel* CmdPanel = nullptr;
    TAdvPanel* SetPanelFrame = nullptr;
    TSetPanel* SetPanel = nullptr;
    TLogSheet* Log = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;

    TVrShadowButton* Connect = nullptr;
    TVrShadowButton* StartStop = nullptr;
    TVrShadowButton* WriteVcm = nullptr;
    TVrShadowButton* SaveToFlash = nullptr;
    TVrShadowButton* RstVCM = nullptr;
    TVrShadowButton* ReadVcm = nullptr;

    // The live measurement display.
    TVrDisplay* Display = nullptr;
    TVrDigitGroup* Distance = nullptr;
    TVrArrow* Direction = nullptr;
    TvrThermoMeter* ThermoMeter = nullptr;
    TvrLineMeter* AmperMeter = nullptr;
    QLineEdit* DigTempMeter = nullptr;
    QLineEdit* DigAmeter = nullptr;

    // Whether the connection indicator shows "Connected": a Connect click
    // then sends a disconnect, otherwise a connect.
    bool IndicatorConnected() const;

    // The boxes of the serial link and its replies: never more than one at
    // a time.
    TBoxGate& LinkBoxes() { return linkBoxes_; }

signals:
    // The measurement stream: every measurement that passed its check,
    // once, with the time it arrived. The display, the trend plot and the
    // recorder listen to it; none of them reaches into another.
    void MeasurementAccepted(const TMeasurementSample& sample);
    // The stream stopped: the poll ended (disconnect, a lost port).
    void StreamBroken();
    // The board took a parameter write; the text names what changed.
    void ParametersWritten(const QString& summary);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildToolBar();
    void BuildPages();
    void BuildCommandPanel();
    void BuildParameterPanel();
    void BuildMeasurementDisplay();
    void BuildStatusBar();
    void BuildServiceTools();
    void BuildTrendPage();
    void ExportTrend();
    void StopRecording();
    void RecordingEnded(const QString& text);
    void ShowRecordingState();
    void WireDispatcher();

    void FormCreate();
    void FormClose();

    // The Disconnected state, as an accepted disconnect acknowledgement
    // leaves the window.
    void EnterDisconnected();
    void PortLost();
    void SetCommandsEnabled(bool enabled);
    void ClearDistance();
    // A link box through the gate.
    void LinkMessage(const QString& text);
    // Boxes held back while one of their kind was open.
    void ShowSuppressed(int count);

    std::unique_ptr<TReplyDispatcher> dispatcher_;
    std::unique_ptr<TParameterTransfer> transfer_;
    TMadeOnUse<TFirm> firm_; // made on the first About click
    std::unique_ptr<TMsgWindow> msgWindow_;
    std::unique_ptr<TRecorder> recorder_;
    TMadeOnUse<TLineMonitorWindow> lineMonitor_; // made on the first Ctrl+M or click
    QString paramNote_; // the note of the last parameter file loaded, kept when saved again
    TBoxGate linkBoxes_;
    TBoxGate replyBoxes_; // boxes of the parameter replies
    bool centred_ = false;
};

// Texts the console shows.
inline constexpr const char* kComportUnavailable = "Comport unavailable !";
inline constexpr const char* kComportNotConnected = "Comport is NOT connected ! Atach cable !";
// The status-bar note on boxes held back; %1 is their number.
inline constexpr const char* kSuppressedBoxes = "%1 more message(s) like the last one were not shown.";
