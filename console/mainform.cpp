// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainform.h"

#include "advpanel.h"
#include "codec.h"
#include "comsetupdialog.h"
#include "glyphs.h"
#include "linemonitorwindow.h"
#include "logsheet.h"
#include "msgwindow.h"
#include "prompt.h"
#include "recorder.h"
#include "settings.h"
#include "syscolors.h"
#include "toolbutton.h"
#include "transfer.h"
#include "vrLineMeter.h"
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrthermometer.h"
#include "vrshadowbutton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Fixed client size of the main window. Every child below is placed at absolute pixel positions
// inside it. For example, the status bar starts at y 792 and is 33 px tall, so it ends at 825,
// which is exactly kClientHeight.
constexpr int kClientWidth = 1352;
constexpr int kClientHeight = 825;

// Turns a glyph into an icon and hands it to MakeToolButton, so each tool button is made from one
// line of name, glyph, hint and geometry.
QToolButton* ToolButton(QWidget* parent, const char* name, TGlyph glyph, const QString& hint, QRect geometry)
{
    return MakeToolButton(parent, name, GlyphIcon(glyph), hint, geometry);
}

} // namespace

// Builds the whole window from fixed geometries. The order of the Build calls matters.
// BuildToolBar must come before BuildPages, which connects the Open, SaveAs, Save, Print and
// Export buttons to the log sheet. BuildPages must come before BuildCommandPanel, whose panel is a
// child of MeasurePanel.
TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , dispatcher_(std::make_unique<TReplyDispatcher>(ComPort1, rx_byte))
{
    // Font substitutes are installed before the first setFont below, so every PixelFont request
    // here already sees them.
    InstallFontSubstitutes();
    // A settings key that cannot be opened is told in a message box.
    SetKeyFailureReporter([](QObject* context, const QString& text) {
        // The context passed to the reporter may be any QObject. When it is not a widget, the box
        // is shown with no parent window.
        QWidget* parent = qobject_cast<QWidget*>(context);
        Prompt().Message(parent ? parent->window() : nullptr, text);
    });
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("   Tarmisk v 1"));
    setWindowIcon(ProgramIcon());
    // The size is fixed because the children are laid out at absolute positions, not by layouts;
    // resizing would leave them where they are.
    setFixedSize(kClientWidth, kClientHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, clBtnFace());
    setPalette(pal);
    setFont(PixelFont(QStringLiteral("Tahoma"), 13));
    SetTextColor(this, clHotLight());

    Timer2.setObjectName(QStringLiteral("Timer2"));
    // Timer2 hides the transient message window 2 s after it was shown; see ShowTransientMessage
    // and Timer2Timer.
    Timer2.setInterval(2000);
    MeasureTimer.setObjectName(QStringLiteral("MeasureTimer"));
    // The 200 ms measurement poll. It is stopped whenever the connection ends, in
    // EnterDisconnected.
    MeasureTimer.setInterval(200);
    // Both timer handlers run through Guarded with this form as context, like the click handlers
    // below.
    connect(&Timer2, &QTimer::timeout, this, [this] { Guarded(this, [this] { Timer2Timer(); }); });
    connect(&MeasureTimer, &QTimer::timeout, this, [this] { Guarded(this, [this] { MeasureTimerTimer(); }); });

    BuildToolBar();
    BuildPages();
    BuildCommandPanel();
    BuildParameterPanel();
    BuildMeasurementDisplay();
    BuildStatusBar();
    BuildServiceTools();
    BuildTrendPage();
    WireDispatcher();
    // Measurements accepted from the dispatcher reach the display through this queued-by-signal
    // path rather than by a direct call.
    connect(this, &TMainForm::MeasurementAccepted, this, &TMainForm::ShowMeasurement);
    connect(&ComPort1, &TComPort::OnPortLost, this, &TMainForm::PortLost);

    // The create handler runs before anything is shown; the message window
    // comes after it, hidden, and the About window is made on the first
    // About click. They are windows of their own, owned by this one, so they
    // stay in front of it.
    Guarded(this, [this] { FormCreate(); });
    // The About window is not made here. The maker runs only when firm_ is first used, in
    // AboutClick.
    firm_.SetMaker([this] { return new TFirm(this); });
    // ShowTransientMessage dereferences msgWindow_, so it must not be called before this line, and
    // so not from FormCreate.
    msgWindow_ = std::make_unique<TMsgWindow>(this);

    // What a screen reader says of the instruments: their names and the
    // units of their values.
    Distance->setAccessibleName(QStringLiteral("Distance"));
    Distance->SetUnit(QStringLiteral("mm"));
    ThermoMeter->SetUnit(QStringLiteral("\u00B0C"));
    AmperMeter->SetUnit(QStringLiteral("A"));

    // The window opens with the focus where it always did, on the first
    // control below the tool bar; its buttons are reached by Tab from there.
    QWidget* first = nextInFocusChain();
    // Walks the focus chain from the widget after the form until it wraps back to the form. It
    // skips tool bar buttons, disabled or hidden widgets, and widgets that take no Tab focus.
    for (; first && first != this; first = first->nextInFocusChain()) {
        if (first->parentWidget() != ToolPanel && (first->focusPolicy() & Qt::TabFocus) && first->isEnabled()
            && first->isVisibleTo(this))
            break;
    }
    // When no control qualifies, the loop ends on the form itself (or null) and the focus is left
    // where Qt put it.
    if (first && first != this)
        first->setFocus(Qt::OtherFocusReason);
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildToolBar()
{
    ToolPanel = new QWidget(this);
    ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    // The tool panel is 65 px tall; the page control starts just below it at y 71.
    ToolPanel->setGeometry(0, 0, kClientWidth, 65);

    Open = ToolButton(ToolPanel, "Open", gOpen, QStringLiteral("Open log file"), {12, 9, 45, 49});
    SaveAs = ToolButton(ToolPanel, "SaveAs", gSaveAs, QStringLiteral("Save log file as"), {63, 8, 42, 49});
    Save = ToolButton(ToolPanel, "Save", gSave, QStringLiteral("Save opened file"), {111, 8, 47, 49});
    Print = ToolButton(ToolPanel, "Print", gPrint, QStringLiteral("Print log file"), {164, 8, 45, 49});
    Export = ToolButton(ToolPanel, "Export", gExport, QStringLiteral("Export log file to excel"), {215, 8, 47, 49});
    Setup = ToolButton(ToolPanel, "Setup", gSetup, QStringLiteral("Set network via USB"), {268, 8, 45, 49});
    About = ToolButton(ToolPanel, "About", gAbout, QStringLiteral("About "), {383, 9, 45, 49});

    // Each button is reached by Tab and by its keys anywhere in the window;
    // its tool tip tells the keys, the status bar the hint alone.
    const struct {
        QToolButton* button;
        QKeySequence keys;
    } keys[] = {
        {Open, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {Print, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {Export, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {Setup, QKeySequence(Qt::CTRL | Qt::Key_U)},
        {About, QKeySequence(Qt::Key_F1)},
    };
    // Each shortcut has window context, so its keys work whatever child has the focus. The
    // button's current status tip is passed as the hint together with its keys.
    for (const auto& k : keys) {
        QToolButton* b = k.button;
        b->setFocusPolicy(Qt::TabFocus);
        SetHint(b, b->statusTip(), k.keys);
        auto* s = new QShortcut(k.keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, b, [b] {
            // A disabled button's keys do nothing. Otherwise click() emits clicked, so the same
            // handler runs as for a mouse click.
            if (b->isEnabled())
                b->click();
        });
    }

    Logo = new QLabel(ToolPanel);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->setGeometry(1046, 8, 298, 57);
    Logo->setPixmap(LogoPixmap(QSize(298, 57)));

    // Only Setup and About are handled by the form. The five log actions are connected in
    // BuildPages, once the log sheet exists.
    connect(Setup, &QToolButton::clicked, this, [this] { Guarded(this, [this] { SetupClick(); }); });
    connect(About, &QToolButton::clicked, this, [this] { Guarded(this, [this] { AboutClick(); }); });
}

void TMainForm::BuildPages()
{
    // The page control spans y 71 to 791, ending just above the status bar at 792.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(8, 71, 1343, 720);
    PageControl->setFont(PixelFont(QStringLiteral("Tahoma"), 16));
    SetTextColor(PageControl, clHotLight());

    Measure = new QWidget;
    Measure->setObjectName(QStringLiteral("Measure"));
    Lg = new QWidget;
    Lg->setObjectName(QStringLiteral("Lg"));
    PageControl->addTab(Measure, QStringLiteral("Measure - settings"));
    PageControl->addTab(Lg, QStringLiteral("Log"));
    // The measurement page is the one shown when the window opens.
    PageControl->setCurrentWidget(Measure);

    // The log sheet lives on the Log tab. Its five actions are driven only by the tool buttons and
    // their shortcuts.
    Log = new TLogSheet(Lg);
    Log->setGeometry(3, 3, 1342, 662);
    connect(Open, &QToolButton::clicked, Log, &TLogSheet::OpenClick);
    connect(SaveAs, &QToolButton::clicked, Log, &TLogSheet::SaveAsClick);
    connect(Save, &QToolButton::clicked, Log, &TLogSheet::SaveClick);
    connect(Print, &QToolButton::clicked, Log, &TLogSheet::PrintClick);
    connect(Export, &QToolButton::clicked, Log, &TLogSheet::ExportClick);

    // The measurement panel's caption bar lies above the tab's visible area.
    MeasurePanel = new TAdvPanel(Measure);
    MeasurePanel->setObjectName(QStringLiteral("MeasurePanel"));
    MeasurePanel->setGeometry(-8, -38, 993, 720);
    MeasurePanel->SetCaption(QStringLiteral("   Measurements"));
    MeasurePanel->SetCaptionHeight(30);
    MeasurePanel->SetCaptionColor(clHighlight());
    MeasurePanel->SetCaptionTextColor(clHighlightText());
    MeasurePanel->SetCaptionFont(PixelFont(QStringLiteral("Tahoma"), 16));
    MeasurePanel->SetIndent(20);
    MeasurePanel->SetFaceColor(clBtnFace());
}

void TMainForm::BuildCommandPanel()
{
    // The command panel is a child of MeasurePanel, so its geometry is relative to that panel, not
    // to the form.
    CmdPanel = new TAdvPanel(MeasurePanel);
    CmdPanel->setObjectName(QStringLiteral("CmdPanel"));
    CmdPanel->setGeometry(512, 410, 481, 313);
    CmdPanel->SetFaceColor(VrColor(clSilver));
    CmdPanel->SetCaptionHeight(30);
    CmdPanel->SetCaptionColor(VrColor(clGreen));
    CmdPanel->SetCaption(QStringLiteral("Voice control motor commands"));
    CmdPanel->SetCaptionTextColor(clHighlightText());
    CmdPanel->SetCaptionFont(PixelFont(QStringLiteral("Tahoma"), 19));
    CmdPanel->SetIndent(5);

    struct Spec {
        TVrShadowButton** field;
        const char* name;
        const char* caption;
        const char* hint;
        QRect geometry;
        QColor face;
        int fontPx;
        bool enabled;
    };
    // Each entry stores the new button into the member it points to. Only Connect starts enabled;
    // the others are enabled together by SetCommandsEnabled once a connect is acknowledged.
    const Spec specs[] = {
        {&Connect, "Connect", "DisConnected", "Connect over USB", {16, 239, 449, 48}, VrColor(clMaroon), 16, true},
        {&StartStop, "StartStop", "START", "Start voice coil motor", {256, 48, 209, 89}, VrColor(clBlue), 27, false},
        {&WriteVcm, "WriteVcm", "Write VCM parameters ", "Write parameters to VCM", {16, 48, 209, 41}, Qt::black, 16, false},
        {&SaveToFlash, "SaveToFlash", "Save parameters to flash", "Save all parameters to VCM flash", {16, 95, 209, 41}, Qt::black, 16, false},
        {&RstVCM, "RstVCM", "Reset VCM parameters", "Reset VCM parameters from flash", {16, 192, 209, 41}, Qt::black, 16, false},
        {&ReadVcm, "ReadVcm", "Read VCM parameters ", "Read parameters from flash", {256, 192, 209, 41}, Qt::black, 16, false},
    };
    QWidget* previous = nullptr;
    for (const Spec& s : specs) {
        auto* b = new TVrShadowButton(CmdPanel);
        b->setObjectName(QLatin1String(s.name));
        b->setText(QLatin1String(s.caption));
        SetHint(b, QLatin1String(s.hint));
        b->setGeometry(s.geometry);
        b->SetFaceColor(s.face);
        b->setFont(PixelFont(QStringLiteral("Tahoma"), s.fontPx));
        b->setEnabled(s.enabled);
        // The Tab order follows this table's order, not the buttons' positions. For example,
        // StartStop at x 256 comes right after Connect, before WriteVcm at x 16.
        if (previous)
            setTabOrder(previous, b);
        previous = b;
        *s.field = b;
    }
    // Of the six buttons, only Connect and StartStop get their click handlers here.
    connect(Connect, &QAbstractButton::clicked, this, [this] { Guarded(this, [this] { ConnectClick(); }); });
    connect(StartStop, &QAbstractButton::clicked, this, [this] { Guarded(this, [this] { StartStopClick(); }); });
}

void TMainForm::BuildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The status bar fills the last 33 px of the fixed client area.
    StatusBar1->setGeometry(0, 792, kClientWidth, 33);
    StatusBar1->setFont(PixelFont(QStringLiteral("Segoe UI"), 19));
    SetTextColor(StatusBar1, VrColor(clGreen));
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    // The 1000 px panel receives control hints (see event) and the count of held-back message
    // boxes.
    StatusPanel0->setFixedWidth(1000);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setFixedWidth(50);
    for (QLabel* l : {StatusPanel0, StatusPanel1}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(l);
    }
}

void TMainForm::WireDispatcher()
{
    // Each reply function code is routed to one handler, which receives the received bytes. A
    // handler failure is shown as the not-connected message through the link gate.
    TReplyDispatcher& d = *dispatcher_;
    d.SetHandler(fcConnect, [this](std::uint8_t* rx) { HandleConnectAck(rx); });
    d.SetHandler(fcDisconnect, [this](std::uint8_t* rx) { HandleDisconnectAck(rx); });
    d.SetHandler(fcStart, [this](std::uint8_t* rx) { HandleStartAck(rx); });
    d.SetHandler(fcMeasure, [this](std::uint8_t* rx) { HandleMeasurement(rx); });
    connect(&d, &TReplyDispatcher::HandlerFailed, this,
            [this](const QString&) { LinkMessage(QLatin1String(kComportNotConnected)); });
    // Both gates report held-back boxes the same way, as a count in the first status panel.
    connect(&linkBoxes_, &TBoxGate::Suppressed, this, &TMainForm::ShowSuppressed);
    connect(&replyBoxes_, &TBoxGate::Suppressed, this, &TMainForm::ShowSuppressed);
}

void TMainForm::LinkMessage(const QString& text)
{
    // Link messages go through the linkBoxes_ gate. Boxes it holds back are counted in the status
    // bar through its Suppressed signal.
    linkBoxes_.Show([this, &text] { Prompt().Message(this, text); });
}

void TMainForm::ShowSuppressed(int count)
{
    // The count replaces %1 in kSuppressedBoxes.
    StatusPanel0->setText(QString::fromLatin1(kSuppressedBoxes).arg(count));
}

// Status tip events are consumed here and return true, so Qt's default status tip handling never
// runs for this window.
bool TMainForm::event(QEvent* e)
{
    // Hints of the control under the mouse go to the first status-bar panel.
    if (e->type() == QEvent::StatusTip) {
        // Status tip events can arrive before BuildStatusBar has made the panel, so its pointer is
        // tested first.
        if (StatusPanel0) {
            QString tip = static_cast<QStatusTipEvent*>(e)->tip();
            // Leaving a control clears the hint; the mouse may have gone
            // straight onto another control whose hint is its parent's (the
            // digits lie on the display, which holds the hint): show that.
            if (tip.isEmpty()) {
                // Starts at the widget under the cursor and climbs its parents up to the form,
                // taking the first non-empty status tip.
                for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w && w != this; w = w->parentWidget()) {
                    if (!w->statusTip().isEmpty()) {
                        tip = w->statusTip();
                        break;
                    }
                }
            }
            // An empty result still clears the panel, so a stale hint does not stay after the
            // mouse leaves.
            StatusPanel0->setText(tip);
        }
        return true;
    }
    return QWidget::event(e);
}

void TMainForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The window is centred on its first show only. Later shows, such as a restore after
    // minimising, keep the position it had.
    if (!centred_) {
        centred_ = true;
        CentreOnDesktop(this);
    }
}

// main.cpp turns off quitting when the last window closes. This handler therefore hides the owned
// windows itself and ends the event loop explicitly after FormClose has run.
void TMainForm::closeEvent(QCloseEvent* e)
{
    Guarded(this, [this] { FormClose(); });
    e->accept();
    // The About and message windows go with the main window.
    if (firm_)
        firm_->hide();
    if (msgWindow_)
        msgWindow_->hide();
    if (lineMonitor_)
        lineMonitor_->hide();
    QCoreApplication::quit();
}

// ---- Connection ----

void TMainForm::ConnectClick()
{
    // Any std::exception from opening the port or writing the frame shows the port-unavailable box
    // and turns the indicator maroon without changing its caption. EAbort is caught first so it
    // never reaches that box.
    try {
        ComPort1.Open();
        // The click sends what the indicator says: a connect while it shows
        // "DisConnected", a disconnect while it shows "Connected".
        const std::uint8_t code = IndicatorConnected() ? fcDisconnect : fcConnect;
        // Only the frame is sent here. The indicator's caption changes when the acknowledgement
        // arrives, in HandleConnectAck or HandleDisconnectAck.
        const TCommandFrame frame = MakeCommandFrame(code);
        ComPort1.Write(frame.data(), int(frame.size()));
    } catch (const EAbort&) {
        // The port was lost under the write; that has its own message.
    } catch (const std::exception&) {
        Prompt().Message(this, QLatin1String(kComportUnavailable));
        Connect->SetFaceColor(VrColor(clMaroon));
    }
}

void TMainForm::SetupClick()
{
    ShowSetupDialog(ComPort1, this);
}

bool TMainForm::IndicatorConnected() const
{
    // The connection state is kept only in the button caption. "DisConnected" differs from
    // "Connected", so any caption other than exactly "Connected" counts as disconnected.
    return Connect->text() == QLatin1String("Connected");
}

void TMainForm::SetCommandsEnabled(bool enabled)
{
    // The five command buttons always exist after BuildCommandPanel. Compare is set elsewhere and
    // is tested before use.
    for (TVrShadowButton* b : {WriteVcm, RstVCM, ReadVcm, StartStop, SaveToFlash})
        b->setEnabled(enabled);
    if (Compare)
        Compare->setEnabled(enabled);
}

void TMainForm::HandleConnectAck(const std::uint8_t* rx)
{
    // Any status with a matching check byte counts as connected.
    if (!IsAckValid(rx))
        return;
    // Green face and the "Connected" caption make the next Connect click send a disconnect.
    Connect->SetFaceColor(VrColor(clGreen));
    Connect->setText(QStringLiteral("Connected"));
    SetCommandsEnabled(true);
    // The board may be another one now: its values are known again after a dump.
    transfer_->ForgetBoard();
}

void TMainForm::HandleDisconnectAck(const std::uint8_t* rx)
{
    if (!IsAckValid(rx))
        return;
    // The indicator is reset before the recording is stopped.
    EnterDisconnected();
    // A recording ends with the connection; the operator starts the next one.
    StopRecording();
}

// Shared by the disconnect acknowledgement and a lost port. It puts every connection-dependent
// control back to its start state and tells listeners through StreamBroken that measurements have
// stopped.
void TMainForm::EnterDisconnected()
{
    Connect->SetFaceColor(VrColor(clMaroon));
    Connect->setText(QStringLiteral("DisConnected"));
    SetCommandsEnabled(false);
    MeasureTimer.stop();
    ClearDistance();
    // Resetting the caption means the next StartStop click sends a start frame again.
    StartStop->setText(QStringLiteral("START"));
    emit StreamBroken();
}

void TMainForm::PortLost()
{
    // The device went away under the open port: the port is closed already.
    // Show the Disconnected state and let the next Connect open it afresh.
    EnterDisconnected();
    LinkMessage(QLatin1String(kComportNotConnected));
}

// ---- Motion ----

void TMainForm::StartStopClick()
{
    // The caption is the motion state. "START" becomes "STOP" and sends fcStart; "STOP" becomes
    // "START" and sends fcStop; any other caption sends nothing.
    const QString caption = StartStop->text();
    if (caption == QLatin1String("START")) {
        StartStop->setText(QStringLiteral("STOP"));
        const TCommandFrame frame = MakeCommandFrame(fcStart);
        ComPort1.Write(frame.data(), int(frame.size()));
    } else if (caption == QLatin1String("STOP")) {
        StartStop->setText(QStringLiteral("START"));
        const TCommandFrame frame = MakeCommandFrame(fcStop);
        ComPort1.Write(frame.data(), int(frame.size()));
    }
}

// ---- Windows ----

void TMainForm::ShowTransientMessage(const QString& text)
{
    // The timer is started only when idle, so later messages do not extend the time. A message at
    // 0 s and another at 1.5 s both disappear at 2 s.
    msgWindow_->show();
    if (!Timer2.isActive())
        Timer2.start();
    msgWindow_->Msg()->setText(text);
}

void TMainForm::Timer2Timer()
{
    // Stopping the timer makes it fire once per message burst; the next ShowTransientMessage
    // starts it again.
    Timer2.stop();
    msgWindow_->hide();
}

void TMainForm::AboutClick()
{
    // The first use of firm_ makes the window through its maker. raise brings it in front when it
    // is already shown.
    firm_->show();
    firm_->raise();
}
