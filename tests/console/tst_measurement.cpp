// SPDX-License-Identifier: GPL-3.0-or-later
// The live measurement: the 200 ms poll over a real pseudo-terminal (the
// test plays the board), the handling of the board's measurement replies,
// the read-out texts, the layout of the measurement display and the
// measurement tab as it is drawn.
#include "advpanel.h"
#include "codec.h"
#include "machinepause.h"
#include "mainform.h"
#include "measurement.h"
#include "prompt.h"
#include "ptyconsole.h"
#include "vrLineMeter.h"
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrdisplay.h"
#include "vrshadowbutton.h"
#include "vrthermometer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include <cmath>

namespace {

// The display's face colour. Unlit digit segments are not drawn, so their pixels show this colour.
const QColor kFace(133, 152, 124);
const QColor kBlue(0, 0, 255);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 128, 0);
const QColor kNavy(0, 0, 128);
const QColor kMaroon(128, 0, 0);
const QColor kBlack(0, 0, 0);

// The poll request, written every 200 ms while the measurement timer runs; Requests() counts it in
// what the board read.
const QByteArray kRequest = Hex("EE 02 EC 7C");

// A measurement reply as the board sends it, with its check byte.
QByteArray Reply(int distance, int direction, int temperature, int current)
{
    // The casts narrow the arguments to the frame's field widths. The largest rows use 65535 and
    // 255, which still fit without wrapping.
    TMeasurement m;
    m.distance = std::uint16_t(distance);
    m.direction = std::uint8_t(direction);
    m.temperature = std::uint8_t(temperature);
    m.current = std::uint16_t(current);
    // EncodeMeasurement adds the check byte, so the result is a reply the window accepts.
    const TMeasurementFrame f = EncodeMeasurement(m);
    return QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
}

// The same reply with a check byte that does not match.
QByteArray BadCheck(QByteArray reply)
{
    // Flipping the lowest bit of the last byte always changes it, so the check can never match by
    // chance.
    reply[reply.size() - 1] = char(reply.back() ^ 0x01);
    return reply;
}

// Hands a reply to the window as the dispatcher does: in the receive buffer,
// from byte 0.
void Feed(TMainForm& f, const QByteArray& reply)
{
    // The buffer is value-initialised to zeros and the reply copied to its front. The reply must
    // fit, because std::copy does not check the length.
    TRxBuffer rx{};
    std::copy(reply.begin(), reply.end(), rx.begin());
    // Calls the handler directly, bypassing the port and dispatcher. Tests without a
    // pseudo-terminal use this.
    f.HandleMeasurement(rx.data());
}

int Requests(const QByteArray& written)
{
    // Counts whole request sequences in the bytes the board read, so partial or other writes are
    // not counted.
    return int(written.count(kRequest));
}

// Sets the default locale for the life of the object.
struct TLocaleScope {
    // The member is initialised before the constructor body runs, so it captures the previous
    // default before setDefault replaces it.
    QLocale saved;
    explicit TLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(saved); }
};

// The console on a pseudo-terminal, with the steps to a running poll.
struct Console : TPtyConsole {
    // START pressed and acknowledged: the poll runs.
    void Measuring()
    {
        Connected();
        // A failed QVERIFY inside Connected() only returns from that helper. This check stops the
        // steps from going on after it.
        if (QTest::currentTestFailed())
            return;
        form.StartStop->click();
        QVERIFY(board.WaitFor(Hex("AE 02 AC 7C")));
        board.Send(Hex("AE 02 AC"));
        QTRY_VERIFY(form.MeasureTimer.isActive());
        // Discards the START request and any early polls, so later counts start from nothing.
        board.Take();
    }

    // The requests written while the event loop runs for about `ms`, and
    // whether their number fits the time that really passed (one every
    // 200 ms, give or take one).
    // A pause of the whole (virtual) machine stops the poll with everything
    // else: the time it was not running does not count.
    bool PollsFor(int ms, int* count = nullptr)
    {
        board.Take();
        // Created before the wait so it can report machine pauses during it.
        TMachinePauses pauses;
        const auto from = TMachinePauses::Clock::now();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(ms);
        const int n = Requests(board.Take());
        // Only the time the machine ran counts. For example, 1000 ms with a 50 ms pause leaves 950
        // ms, expecting 4.75 requests.
        const qint64 running = clock.elapsed() - pauses.PausedWithin(from, TMachinePauses::Clock::now());
        const double expected = double(running) / 200.0;
        if (count)
            *count = n;
        // The count may be one below the floor or one above the ceiling. For 1000 ms the expected
        // 5.0 allows 4 to 6.
        return n >= int(std::floor(expected)) - 1 && n <= int(std::ceil(expected)) + 1;
    }

    // Answers the next poll request with `reply` and runs the event loop
    // until the window has taken it in.
    void Measurement(const QByteArray& reply, const QString& digits)
    {
        // Clears older requests, so WaitFor waits for one sent after this call and the reply
        // answers a fresh poll.
        board.Take();
        QVERIFY(board.WaitFor(kRequest));
        board.Send(reply);
        // The read-out is the last thing taken in, so once its text matches, the whole reply has
        // been handled.
        QTRY_COMPARE(form.Distance->Text(), digits);
    }
};

// The colour of the pixel at `p` of `w` in a picture of the whole window.
QColor At(const QImage& shot, const TMainForm& f, const QWidget* w, QPointF p)
{
    // The point is floored to whole pixels and mapped from the widget to the window, because the
    // picture covers the whole form. The widget must be inside f.
    const QPoint inWindow = w->mapTo(&f, QPoint(int(std::floor(p.x())), int(std::floor(p.y()))));
    return QColor::fromRgb(shot.pixel(inWindow));
}

} // namespace

class TestMeasurement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void displayLayout_data();
    void displayLayout();
    void displayLabels_data();
    void displayLabels();
    void displaySettings();

    void startAckStartsPoll();
    void startAckRefused_data();
    void startAckRefused();
    void answersDoNotRestartPoll_data();
    void answersDoNotRestartPoll();
    void stopKeepsPolling();
    void disconnectStopsPollAndClearsDigits();
    void measurementAfterDisconnectRestartsPoll();
    void strayBytesBeforeMeasurement_data();
    void strayBytesBeforeMeasurement();
    void failedPollWriteStopsAndReportsOnce();

    void handleMeasurement_data();
    void handleMeasurement();
    void currentReadout_data();
    void currentReadout();
    void readoutInUserLocale();

    void measurementTabPixels();
};

void TestMeasurement::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The C locale makes the current read-out use a decimal point unless a test sets another
    // locale.
    QLocale::setDefault(QLocale::c());
}

void TestMeasurement::init()
{
    // Every test starts from a fresh settings store.
    for (auto loc : {QStandardPaths::GenericConfigLocation, QStandardPaths::AppConfigLocation})
        QDir(QStandardPaths::writableLocation(loc) + QStringLiteral("/tarmisk")).removeRecursively();
}

// ---------------------------------------------------------------------------
// The display as the window builds it

void TestMeasurement::displayLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("hint");

    QTest::newRow("Display") << "Display" << "MeasurePanel" << QRect(16, 40, 977, 364)
                             << "Displays movement distance in mm";
    // The digits carry no hint of their own; both tips must be empty.
    QTest::newRow("Distance") << "Distance" << "Display" << QRect(24, 65, 873, 272) << "";
    QTest::newRow("Direction") << "Direction" << "Display" << QRect(903, 61, 57, 56) << "Shows movement direction";
    QTest::newRow("ThermoMeter") << "ThermoMeter" << "MeasurePanel" << QRect(16, 410, 97, 295) << "Thermometer";
    QTest::newRow("AmperMeter") << "AmperMeter" << "MeasurePanel" << QRect(280, 438, 97, 273) << "Ampere Meter";
    QTest::newRow("DigTempMeter") << "DigTempMeter" << "MeasurePanel" << QRect(135, 671, 96, 37)
                                  << "Displays thermometer digital value ";
    QTest::newRow("DigAmeter") << "DigAmeter" << "MeasurePanel" << QRect(376, 671, 113, 37)
                               << "Displays amperes digital value";
}

void TestMeasurement::displayLayout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, hint);

    TPromptGuard prompt;
    TMainForm f;
    auto* w = f.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->toolTip(), hint);
    QCOMPARE(w->statusTip(), hint);
}

void TestMeasurement::displayLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("pixels");

    // Each label is checked for parent, position, text, colour and pixel size, and the row's font
    // is Tahoma.
    QTest::newRow("mm") << "mm" << "Display" << QPoint(871, 280) << "mm" << kMaroon << 53;
    QTest::newRow("BarDistance") << "BarDistance" << "Display" << QPoint(39, 11) << "Measuring bar distance" << kNavy
                                 << 40;
    QTest::newRow("Direct") << "Direct" << "Display" << QPoint(856, 26) << "Direction" << kMaroon << 27;
    QTest::newRow("TempDigital") << "TempDigital" << "MeasurePanel" << QPoint(135, 646) << "Temp. Digital" << kBlack
                                 << 16;
    QTest::newRow("AmpDigital") << "AmpDigital" << "MeasurePanel" << QPoint(383, 646) << "Ampere Digital" << kBlack
                                << 16;
}

void TestMeasurement::displayLabels()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QPoint, position);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(int, pixels);

    TPromptGuard prompt;
    TMainForm f;
    auto* label = f.findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->parentWidget()->objectName(), parent);
    QCOMPARE(label->pos(), position);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(label->font().pixelSize(), pixels);
    // the whole text fits
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
}

void TestMeasurement::displaySettings()
{
    TPromptGuard prompt;
    TMainForm f;

    // The face and the second shadow colour are equal; only the first shadow is darker.
    QCOMPARE(f.Display->Color(), VrRGB(133, 152, 124));
    QCOMPARE(f.Display->ShadowColor1(), VrRGB(102, 119, 94));
    QCOMPARE(f.Display->ShadowColor2(), VrRGB(133, 152, 124));
    QCOMPARE(f.Display->ShadowLocation(), TVrDisplay::slTopLeft);

    // Five digits with two decimals and leading zeros give the initial text 000.00 checked below.
    QCOMPARE(f.Distance->Digits(), 5);
    QCOMPARE(f.Distance->Decimals(), 2);
    QVERIFY(f.Distance->LeadingZero());
    QCOMPARE(f.Distance->LitColor(), VrRGB(0, 0, 255));
    QCOMPARE(f.Distance->UnlitColor(), VrRGB(133, 152, 124));
    QVERIFY(f.Distance->OnlyLitSegments());
    QVERIFY(f.Distance->Transparent());
    QCOMPARE(f.Distance->Value(), 0.0);
    QCOMPARE(f.Distance->Text(), QStringLiteral("000.00"));

    QCOMPARE(f.Direction->InactiveColor(), VrRGB(0, 255, 0));
    QCOMPARE(f.Direction->ActiveColor(), VrRGB(0, 0, 255));
    QCOMPARE(f.Direction->Color(), VrRGB(133, 152, 124));
    QCOMPARE(f.Direction->Direction(), TVrArrow::pdUp);
    // The arrow starts pointing up and inactive, which draws it in the inactive lime.
    QVERIFY(!f.Direction->Active());

    const TvrThermoMeter& t = *f.ThermoMeter;
    // The scale runs from 50 to 100 with an initial value of 100. A temperature below 50, such as
    // 37, lies under the scale.
    QCOMPARE(t.Min(), 50.0);
    QCOMPARE(t.Max(), 100.0);
    QCOMPARE(t.Step(), 20.0);
    QCOMPARE(t.SmallStep(), 4.0);
    QCOMPARE(t.Offset(), 30);
    QCOMPARE(t.HeightMax(), 25);
    QCOMPARE(t.HeightMin(), 4);
    QCOMPARE(t.ScaleColor(), clBlack);
    QCOMPARE(t.FormatText(), QStringLiteral("%s"));
    QVERIFY(!t.SetPointVisible());
    QVERIFY(!t.PeakMinVisible());
    QVERIFY(!t.PeakMaxVisible());
    QVERIFY(!t.ValueMarkerVisible());
    QCOMPARE(t.Value(), 100.0);
    QCOMPARE(t.font().family(), QStringLiteral("Arial"));
    QCOMPARE(t.font().pixelSize(), 13);
    QCOMPARE(t.FontColor(), clBlack);

    // the ammeter as tabled; every other setting at the meter's initial value
    const TvrLineMeter& a = *f.AmperMeter;
    const TvrLineMeterScale& s = *a.Scale();
    QCOMPARE(a.Direction(), voVertical);
    QVERIFY(a.ShowRegions());
    QVERIFY(!a.ShowCaption());
    QCOMPARE(a.Color(), clSilver);
    QCOMPARE(a.font().family(), QStringLiteral("Arial"));
    QCOMPARE(a.font().pixelSize(), 13);
    QCOMPARE(a.FontColor(), clBlue);
    QCOMPARE(s.Min(), 0.0);
    QCOMPARE(s.Max(), 10.0);
    QCOMPARE(s.Step(), 1.0);
    QCOMPARE(s.SmallStep(), 1.0);
    QCOMPARE(s.Offset(), 10);
    QCOMPARE(s.HeightMax(), 30);
    QCOMPARE(s.HeightMin(), 15);
    QCOMPARE(s.FormatText(), QStringLiteral("%s"));
    QCOMPARE(s.Color(), clNavy);
    QCOMPARE(s.Decimals(), 0);
    QCOMPARE(s.Position(), voAfter);
    QCOMPARE(s.ScaleType(), voLinear);
    QVERIFY(s.Visible());
    const struct {
        const TvrRegion* region;
        TColor colour;
        double from, to;
    } regions[] = {{a.Region1(), clGreen, 0, 5}, {a.Region2(), clYellow, 2, 5}, {a.Region3(), clRed, 5, 10}};
    for (const auto& r : regions) {
        QCOMPARE(r.region->Color(), r.colour);
        QCOMPARE(r.region->FromValue(), r.from);
        QCOMPARE(r.region->ToValue(), r.to);
        QVERIFY(r.region->Visible());
    }
    QVERIFY(!a.SetPoint()->Visible());
    QCOMPARE(a.PeakMin()->Shape(), voTriangle);
    QCOMPARE(a.PeakMin()->Color(), clRed);
    // PeakMin starts at 70, outside the 0 to 10 scale; the pixel test finds it moved to 1 A after
    // a measurement.
    QCOMPARE(a.PeakMin()->Value(), 70.0);
    QVERIFY(a.PeakMin()->Visible());
    QCOMPARE(a.PeakMax()->Shape(), voTriangle);
    QCOMPARE(a.PeakMax()->Color(), clYellow);
    QCOMPARE(a.PeakMax()->Value(), 140.0);
    QVERIFY(a.PeakMax()->Visible());
    // The value marker is hidden, so the ammeter shows the current only through PeakMin and the
    // digital read-out.
    QVERIFY(!a.Value()->Visible());
    QCOMPARE(a.Value()->Shape(), voLine);
    QCOMPARE(a.Value()->Color(), clAqua);
    QCOMPARE(a.Value()->Value(), 100.0);

    for (QLineEdit* e : {f.DigTempMeter, f.DigAmeter}) {
        QVERIFY(e->isReadOnly());
        QCOMPARE(e->palette().color(QPalette::Base), kBlack);
        QCOMPARE(e->palette().color(QPalette::Text), kLime);
        QCOMPARE(e->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(e->font().pixelSize(), 24);
    }
    QCOMPARE(f.DigTempMeter->text(), QStringLiteral("0"));
    // The initial text has a comma although the tests run in the C locale. It is not produced by
    // CurrentReadout, so it changes only when a measurement is handled.
    QCOMPARE(f.DigAmeter->text(), QStringLiteral("0,0"));

    // Like the other timers, the poll waits for an acknowledged START.
    QVERIFY(!f.MeasureTimer.isActive());
    QCOMPARE(f.MeasureTimer.interval(), 200);
    QVERIFY(prompt->boxes.isEmpty());
}

// ---------------------------------------------------------------------------
// The poll over a pseudo-terminal

void TestMeasurement::startAckStartsPoll()
{
    Console c;
    c.Measuring();
    int n = 0;
    // PollsFor checks the count against the running time; the next line also pins it to the 4 to 6
    // a full second allows.
    QVERIFY2(c.PollsFor(1000, &n), qPrintable(QStringLiteral("%1 requests in a second").arg(n)));
    QVERIFY(n >= 4 && n <= 6);
    // tx_byte holds the last frame written, so its first four bytes must be the poll request.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(c.form.tx_byte.data()), 4), kRequest);
    QCOMPARE(c.form.StartStop->text(), QStringLiteral("STOP"));
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMeasurement::startAckRefused_data()
{
    QTest::addColumn<QByteArray>("ack");
    // AE 01 AF passes the check, since AE^01=AF, so this row tests the status alone. The other two
    // fail the check.
    QTest::newRow("status ackFailed") << Hex("AE 01 AF");
    QTest::newRow("wrong check") << Hex("AE 02 AD");
    QTest::newRow("status ackFailed, wrong check") << Hex("AE 01 AC");
}

void TestMeasurement::startAckRefused()
{
    QFETCH(QByteArray, ack);
    Console c;
    c.Connected();
    c.form.StartStop->click();
    QVERIFY(c.board.WaitFor(Hex("AE 02 AC 7C")));
    c.board.Take();
    c.board.Send(ack);
    // 700 ms covers three poll periods, so a poll started by mistake would have written at least
    // one request.
    QTest::qWait(700);
    QVERIFY(!c.form.MeasureTimer.isActive());
    QCOMPARE(Requests(c.board.Take()), 0);
    // The caption flipped on the click and stays STOP even though the board refused.
    QCOMPARE(c.form.StartStop->text(), QStringLiteral("STOP"));
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMeasurement::answersDoNotRestartPoll_data()
{
    // Answers that arrive more often than the poll ticks. If any of them
    // restarted the 200 ms count, no request would ever go out.
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("start acknowledgements") << Hex("AE 02 AC");
    // Measurements arriving every 90 ms must not restart the 200 ms poll count either.
    QTest::newRow("measurements") << Reply(1500, 1, 60, 800);
}

void TestMeasurement::answersDoNotRestartPoll()
{
    QFETCH(QByteArray, answer);
    Console c;
    c.Measuring();
    c.board.Take();
    TMachinePauses pauses;
    const auto from = TMachinePauses::Clock::now();
    QElapsedTimer clock;
    clock.start();
    // Answers go out about every 90 ms, faster than the poll ticks. A timer restarted by each
    // answer would never fire.
    while (clock.elapsed() < 1000) {
        c.board.Send(answer);
        QTest::qWait(90);
    }
    const int n = Requests(c.board.Take());
    // Machine pauses are taken out here as in PollsFor, so a stalled virtual machine does not fail
    // the count.
    const qint64 running = clock.elapsed() - pauses.PausedWithin(from, TMachinePauses::Clock::now());
    const double expected = double(running) / 200.0;
    QVERIFY2(n >= int(std::floor(expected)) - 1 && n <= int(std::ceil(expected)) + 1,
             qPrintable(QStringLiteral("%1 requests in %2 ms").arg(n).arg(clock.elapsed())));
    // The answers must not stop the poll either.
    QVERIFY(c.form.MeasureTimer.isActive());
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMeasurement::stopKeepsPolling()
{
    Console c;
    c.Measuring();
    c.form.StartStop->click();
    QVERIFY(c.board.WaitFor(Hex("AF 02 AD 7C")));
    QCOMPARE(c.form.StartStop->text(), QStringLiteral("START"));
    // The answer to STOP changes nothing, so the poll keeps running after STOP.
    c.board.Send(Hex("AF 02 AD")); // the board's answer to STOP is not handled
    int n = 0;
    QVERIFY2(c.PollsFor(1000, &n), qPrintable(QStringLiteral("%1 requests in a second").arg(n)));
    QVERIFY(c.form.MeasureTimer.isActive());
    // and the display keeps following the board
    c.Measurement(Reply(12346, 2, 75, 3500), QStringLiteral("012.35"));
    QCOMPARE(c.form.DigAmeter->text(), QStringLiteral("3.5"));
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMeasurement::disconnectStopsPollAndClearsDigits()
{
    Console c;
    c.Measuring();
    // The digits are non-zero before the disconnect, so the reset to 000.00 below is visible.
    c.Measurement(Reply(12346, 2, 75, 3500), QStringLiteral("012.35"));

    c.form.Connect->click();
    QVERIFY(c.board.WaitFor(Hex("AD 02 AF 7C")));
    c.board.Send(Hex("AD 02 AF"));
    QTRY_COMPARE(c.form.Connect->text(), QStringLiteral("DisConnected"));
    QVERIFY(!c.form.MeasureTimer.isActive());
    // Only the distance digits are reset; the other widgets checked below keep their last values.
    QCOMPARE(c.form.Distance->Value(), 0.0);
    QCOMPARE(c.form.Distance->Text(), QStringLiteral("000.00"));
    QCOMPARE(c.form.StartStop->text(), QStringLiteral("START"));
    // the other widgets keep their last values
    QCOMPARE(c.form.Direction->Direction(), TVrArrow::pdDown);
    QVERIFY(c.form.Direction->Active());
    QCOMPARE(c.form.ThermoMeter->Value(), 75.0);
    QCOMPARE(c.form.AmperMeter->Value()->Value(), 3.5);
    QCOMPARE(c.form.DigTempMeter->text(), QStringLiteral("75"));
    QCOMPARE(c.form.DigAmeter->text(), QStringLiteral("3.5"));

    c.board.Take();
    // Three poll periods with no request show the timer is stopped, not just between ticks.
    QTest::qWait(600);
    QCOMPARE(Requests(c.board.Take()), 0);
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMeasurement::measurementAfterDisconnectRestartsPoll()
{
    Console c;
    c.Measuring();
    // Waits until at least one request is out, so a reply to it can still arrive after the
    // disconnect.
    QVERIFY(c.board.WaitFor(kRequest)); // a poll went out before the disconnect
    c.form.Connect->click();
    QVERIFY(c.board.WaitFor(Hex("AD 02 AF 7C")));
    c.board.Send(Hex("AD 02 AF"));
    QTRY_VERIFY(!c.form.MeasureTimer.isActive());

    // A late answer to that poll, still on its way: the poll starts again,
    // the indicator and the buttons stay as the disconnect left them.
    c.board.Send(Reply(500, 1, 37, 1000));
    QTRY_COMPARE(c.form.Distance->Text(), QStringLiteral("000.50"));
    QVERIFY(c.form.MeasureTimer.isActive());
    int n = 0;
    QVERIFY2(c.PollsFor(1000, &n), qPrintable(QStringLiteral("%1 requests in a second").arg(n)));
    QCOMPARE(c.form.Connect->text(), QStringLiteral("DisConnected"));
    // The disconnect left the command buttons disabled, and the restarted poll does not enable
    // them.
    QVERIFY(!c.form.StartStop->isEnabled());
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMeasurement::strayBytesBeforeMeasurement_data()
{
    // A glitch glued to the front of a measurement of 17.170 mm, 25, 1 A.
    // Read from the stray byte on, AD EE 43 is a disconnect acknowledgement
    // with a good check, and EE with the next fourteen bytes a measurement
    // of 61.00 mm.
    QTest::addColumn<QByteArray>("stray");
    QTest::newRow("AD") << Hex("AD");
    QTest::newRow("EE") << Hex("EE");
    QTest::newRow("AD 05 A8, a whole disconnect acknowledgement") << Hex("AD 05 A8");
}

void TestMeasurement::strayBytesBeforeMeasurement()
{
    QFETCH(QByteArray, stray);
    Console c;
    c.Measuring();
    c.board.Take();
    QVERIFY(c.board.WaitFor(kRequest));
    // The stray bytes and the whole reply arrive in one write, so the window must find the
    // measurement behind the glitch in the same read.
    c.board.Send(stray + Reply(17170, 1, 25, 1000));
    // 017.17 is the real reply's distance, not the 61.00 a frame read from the stray EE would
    // give.
    QTRY_COMPARE(c.form.Distance->Text(), QStringLiteral("017.17"));
    QCOMPARE(c.form.DigTempMeter->text(), QStringLiteral("25"));
    // 1000 mA shows as 1, with trailing zeros dropped.
    QCOMPARE(c.form.DigAmeter->text(), QStringLiteral("1"));
    // Still connected, still measuring, and STOP still stops.
    QCOMPARE(c.form.Connect->text(), QStringLiteral("Connected"));
    QCOMPARE(c.form.Connect->FaceColor(), QColor(0, 128, 0));
    QVERIFY(c.form.StartStop->isEnabled());
    QVERIFY(c.form.MeasureTimer.isActive());
    c.board.Take();
    // STOP still works, which shows the stray bytes left no half-read frame blocking later
    // commands.
    c.form.StartStop->click();
    QCOMPARE(c.form.StartStop->text(), QStringLiteral("START"));
    QVERIFY(c.board.WaitFor(Hex("AF 02 AD 7C")));
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMeasurement::failedPollWriteStopsAndReportsOnce()
{
    // A measurement reaches a window whose port is not open: the poll starts,
    // its first write fails, the poll stops and one error box says why.
    TPromptGuard prompt;
    TMainForm f;
    // Drops boxes raised during construction, so the count below holds only the poll's failure.
    prompt->Clear();
    Feed(f, Reply(500, 1, 37, 1000));
    // Handling a measurement starts the poll even with the port closed, as after a disconnect.
    QVERIFY(f.MeasureTimer.isActive());
    QTRY_VERIFY(!f.MeasureTimer.isActive());
    // After the first failure, 700 ms more of event loop must bring no second box, even though the
    // poll would have ticked three more times.
    QTest::qWait(700);
    QCOMPARE(prompt->boxes.size(), 1);
    QCOMPARE(prompt->boxes[0].kind, TRecordingPrompt::Box::Error);
    QVERIFY(!prompt->boxes[0].text.isEmpty());
    // the display shows the measurement that did arrive
    QCOMPARE(f.Distance->Text(), QStringLiteral("000.50"));
}

// ---------------------------------------------------------------------------
// HandleMeasurement and the read-outs

void TestMeasurement::handleMeasurement_data()
{
    // An empty before column means the reply goes to a fresh window. A filled one shows which
    // values a bad or ambiguous reply leaves standing.
    QTest::addColumn<QByteArray>("before"); // an earlier reply, or none
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("arrow");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<double>("thermometer");
    QTest::addColumn<QString>("current");
    QTest::addColumn<double>("ammeter");
    QTest::addColumn<bool>("polling");

    const QByteArray none;
    const QByteArray down = Reply(12346, 2, 75, 3500);
    const int up = TVrArrow::pdUp;
    const int dn = TVrArrow::pdDown;

    // The same frame as Reply(500, 1, 37, 1000): distance 500 shows as 000.50, direction 1 points
    // up and inactive, 1000 mA shows as 1.
    QTest::newRow("the board's example") << none << Hex("EE 01 F4 01 00 25 03 E8 00 00 00 00 00 00 D4") << "000.50"
                                         << up << false << "37" << 37.0 << "1" << 1.0 << true;
    QTest::newRow("moving down") << none << down << "012.35" << dn << true << "75" << 75.0 << "3.5" << 3.5 << true;
    QTest::newRow("up after down") << down << Reply(500, 1, 40, 250) << "000.50" << up << false << "40" << 40.0
                                   << "0.25" << 0.25 << true;
    // Directions 0 and 3 leave the arrow as the previous reply set it, down and active.
    QTest::newRow("direction 0 keeps the arrow")
        << down << Reply(500, 0, 40, 250) << "000.50" << dn << true << "40" << 40.0 << "0.25" << 0.25 << true;
    QTest::newRow("direction 3 keeps the arrow")
        << down << Reply(500, 3, 40, 250) << "000.50" << dn << true << "40" << 40.0 << "0.25" << 0.25 << true;
    QTest::newRow("all zero") << none << Reply(0, 1, 0, 0) << "000.00" << up << false << "0" << 0.0 << "0" << 0.0
                              << true;
    // 65535 becomes 65.535 mm, rounded to 065.54; 65535 mA shows every digit as 65.535.
    QTest::newRow("largest values") << none << Reply(65535, 2, 255, 65535) << "065.54" << dn << true << "255"
                                     << 255.0 << "65.535" << 65.535 << true;
    // On a fresh window a bad check leaves all initial values: 100 on both meters, the 0,0
    // read-out and no poll.
    QTest::newRow("wrong check changes nothing")
        << none << BadCheck(Hex("EE 01 F4 01 00 25 03 E8 00 00 00 00 00 00 D4")) << "000.00" << up << false << "0"
        << 100.0 << "0,0" << 100.0 << false;
    QTest::newRow("wrong check after a measurement")
        << down << BadCheck(Reply(500, 1, 40, 250)) << "012.35" << dn << true << "75" << 75.0 << "3.5" << 3.5 << true;
}

void TestMeasurement::handleMeasurement()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, reply);
    QFETCH(QString, digits);
    QFETCH(int, arrow);
    QFETCH(bool, active);
    QFETCH(QString, temperature);
    QFETCH(double, thermometer);
    QFETCH(QString, current);
    QFETCH(double, ammeter);
    QFETCH(bool, polling);

    TPromptGuard prompt;
    TMainForm f;
    if (!before.isEmpty())
        Feed(f, before);
    Feed(f, reply);
    // Read before stopping, so the column records whether handling the reply started the poll.
    const bool polled = f.MeasureTimer.isActive();
    // Stopped at once because no port is open; a tick would write, fail and raise a box.
    f.MeasureTimer.stop(); // the port is not open: no tick may run

    QCOMPARE(f.Distance->Text(), digits);
    QCOMPARE(int(f.Direction->Direction()), arrow);
    QCOMPARE(f.Direction->Active(), active);
    // An active arrow is drawn in blue and an inactive one in lime.
    QCOMPARE(f.Direction->ArrowColor(), active ? VrRGB(0, 0, 255) : VrRGB(0, 255, 0));
    QCOMPARE(f.DigTempMeter->text(), temperature);
    QCOMPARE(f.ThermoMeter->Value(), thermometer);
    QCOMPARE(f.DigAmeter->text(), current);
    QCOMPARE(f.AmperMeter->Value()->Value(), ammeter);
    QCOMPARE(polled, polling);
    QVERIFY(prompt->boxes.isEmpty());
}

void TestMeasurement::currentReadout_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("milliamperes");
    QTest::addColumn<QString>("text");

    const QLocale point(QLocale::English, QLocale::UnitedStates);
    const QLocale comma(QLocale::German, QLocale::Germany);
    QTest::newRow("1234, point") << point << 1234 << "1.234";
    QTest::newRow("1234, comma") << comma << 1234 << "1,234";
    QTest::newRow("500, point") << point << 500 << "0.5";
    QTest::newRow("500, comma") << comma << 500 << "0,5";
    // Zero shows as a bare 0, and trailing zeros are always dropped, as 500 to 0.5 and 2000 to 2
    // show.
    QTest::newRow("0") << comma << 0 << "0";
    QTest::newRow("2000") << point << 2000 << "2";
    QTest::newRow("1 mA") << point << 1 << "0.001";
    // 10 A gets no group separator even in a locale that groups thousands.
    QTest::newRow("10 A, no grouping") << comma << 10000 << "10";
    QTest::newRow("largest") << comma << 65535 << "65,535";
}

void TestMeasurement::currentReadout()
{
    QFETCH(QLocale, locale);
    QFETCH(int, milliamperes);
    QFETCH(QString, text);
    // Milliamperes are divided by 1000 before formatting, e.g. 1234 becomes 1.234 with a point or
    // 1,234 with a comma.
    QCOMPARE(CurrentReadout(milliamperes / 1000.0, locale), text);
    // the default is the user's locale
    TLocaleScope scope(locale);
    // Without a locale argument the default locale is used, which the scope has just set.
    QCOMPARE(CurrentReadout(milliamperes / 1000.0), text);
}

void TestMeasurement::readoutInUserLocale()
{
    TLocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
    TPromptGuard prompt;
    TMainForm f;
    Feed(f, Reply(1234, 1, 37, 1234));
    f.MeasureTimer.stop();
    QCOMPARE(f.DigAmeter->text(), QStringLiteral("1,234"));
    QCOMPARE(f.DigTempMeter->text(), QStringLiteral("37"));
    // 1234 shows as 001.23 with the seven-segment point, not a comma, because the digits draw
    // their own point whatever the locale.
    QCOMPARE(f.Distance->Text(), QStringLiteral("001.23")); // the digits light their own point
}

// ---------------------------------------------------------------------------
// The measurement tab as drawn

void TestMeasurement::measurementTabPixels()
{
    TPromptGuard prompt;
    TMainForm f;
    f.show();
    // The window must be exposed and laid out before grab(), otherwise the picture would not match
    // the computed layouts.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.PageControl->currentWidget(), f.Measure);

    // These helpers compute where the widgets draw, so pixel positions follow the widget sizes
    // instead of fixed numbers.
    const TDigitGroupLayout digits = DigitGroupLayout(f.Distance->size(), 5);
    const TThermoLayout thermo = ThermoLayout(f.ThermoMeter->size(), 30, 25);

    // The board's example: 0.5 mm, up, 37 degrees, 1 A.
    Feed(f, Hex("EE 01 F4 01 00 25 03 E8 00 00 00 00 00 00 D4"));
    f.MeasureTimer.stop();
    // grab() renders the whole form into one picture; At() maps each widget's points into it.
    QImage shot = f.grab().toImage();

    // 000.50: lit segments blue, unlit ones not drawn, the face between them
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(0, sgA)), kBlue);
    // In 000.50 the first digit is 0, so its middle segment is unlit and shows the face.
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(0, sgG)), kFace);
    // The point after the third digit is lit, giving 000.50; the one after the second stays
    // face-coloured.
    QCOMPARE(At(shot, f, f.Distance, digits.Point(2).center()), kBlue);
    QCOMPARE(At(shot, f, f.Distance, digits.Point(1).center()), kFace);
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(3, sgA)), kBlue);
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(3, sgB)), kFace);
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(3, sgF)), kBlue);
    // The last digit is 0, so its middle segment shows the face.
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(4, sgG)), kFace);
    QCOMPARE(At(shot, f, f.Display, QPointF(500, 350)), kFace); // below the digits
    // the arrow points up in lime on the face
    const TArrowLayout up = ArrowLayout(f.Direction->size(), TVrArrow::pdUp);
    QCOMPARE(At(shot, f, f.Direction, up.head), kLime);
    QCOMPARE(At(shot, f, f.Direction, up.shaft), kLime);
    // A corner outside the arrow shape shows the face behind it.
    QCOMPARE(At(shot, f, f.Direction, QPointF(2, 54)), kFace);
    // 37 lies below the thermometer's scale: the tube is empty down to the bulb
    QCOMPARE(f.ThermoMeter->Value(), 37.0);
    // With 37 below the minimum of 50, neither the bottom of the scale nor the top of the bore is
    // red.
    QVERIFY(At(shot, f, f.ThermoMeter, QPointF(thermo.tubeX, thermo.yMin)) != kRed);
    QVERIFY(At(shot, f, f.ThermoMeter, QPointF(thermo.tubeX, thermo.bore.top() + 2)) != kRed);
    // the ammeter: bands, axis, PeakMin moved to 1 A (y 238), PeakMax at the top
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(40, 250)), kGreen);
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(40, 180)), kYellow);
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(40, 100)), kRed);
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(48, 150)), kNavy);
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(55, 238)), kRed);
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(63, 233)), kNavy);
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(55, 10)), kYellow);
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(80, 150)), QColor(192, 192, 192));
    // the read-outs: lime text on black
    QCOMPARE(f.DigTempMeter->text(), QStringLiteral("37"));
    QCOMPARE(At(shot, f, f.DigTempMeter, QPointF(88, 18)), kBlack);

    // Then: 12.346 mm, down, 75 degrees, 3.5 A.
    Feed(f, Reply(12346, 2, 75, 3500));
    f.MeasureTimer.stop();
    shot = f.grab().toImage();

    // 012.35
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(1, sgA)), kFace);
    // In 012.35 the second digit is 1, so only segments such as B are lit; A shows the face.
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(1, sgB)), kBlue);
    QCOMPARE(At(shot, f, f.Distance, digits.Point(2).center()), kBlue);
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(4, sgB)), kFace);
    // The last digit is 5, which lights F but not B.
    QCOMPARE(At(shot, f, f.Distance, digits.SegmentCentre(4, sgF)), kBlue);
    // the arrow points down in blue
    const TArrowLayout down = ArrowLayout(f.Direction->size(), TVrArrow::pdDown);
    QCOMPARE(At(shot, f, f.Direction, down.head), kBlue);
    QCOMPARE(At(shot, f, f.Direction, down.shaft), kBlue);
    // the column stands at 75, half way up the scale
    const int top = ThermoColumnTop(thermo, 75, 50, 100);
    QVERIFY(std::abs(top - (thermo.yMin + thermo.yMax) / 2) <= 1);
    // Red a few pixels below the top and at the foot of the scale, but not above it: the column is
    // filled up to 75 only.
    QCOMPARE(At(shot, f, f.ThermoMeter, QPointF(thermo.tubeX, top + 3)), kRed);
    QCOMPARE(At(shot, f, f.ThermoMeter, QPointF(thermo.tubeX, thermo.yMin)), kRed);
    QVERIFY(At(shot, f, f.ThermoMeter, QPointF(thermo.tubeX, top - 3)) != kRed);
    // PeakMin stays at 1 A; the value marker itself is hidden
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(55, 238)), kRed);
    // PeakMin does not follow the 3.5 A reading, and the hidden value marker leaves the ammeter's
    // own grey at that height.
    QCOMPARE(At(shot, f, f.AmperMeter, QPointF(55, 174)), QColor(192, 192, 192)); // 3.5 A
    QVERIFY(prompt->boxes.isEmpty());
}

QTEST_MAIN(TestMeasurement)
#include "tst_measurement.moc"
