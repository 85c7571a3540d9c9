// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's road, end to end: the console's main window, driven as an
// operator drives it, and the tarmisk-board program on a real
// pseudo-terminal. One test per road:
//  - the whole road on a clean line: Setup -> pick the simulated board ->
//    Connect, write, read back, store, reset, START, measurements, STOP,
//    disconnect;
//  - a messy line (replies in pieces, stray bytes, flipped bits), on which
//    the operator clicks again when a reply is lost, and never sees a wrong
//    value;
//  - a pulled cable: one message and the Disconnected state.
#include "advspinedit.h"
#include "boardprocess.h"
#include "codec.h"
#include "comsetupdialog.h"
#include "flash.h"
#include "mainform.h"
#include "msgwindow.h"
#include "radiogroup.h"
#include "recordingprompt.h"
#include "setpanel.h"
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrLineMeter.h"
#include "vrshadowbutton.h"
#include "vrthermometer.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QColor kMaroon(128, 0, 0);
const QColor kGreen(0, 128, 0);

// A quick set (a cycle in 1.3 s, the bar between 1 and 6 mm) and a second,
// different one.
const TParameterValues kSetA = {6000, 1000, 200, 100, 400, 100, 400, 100, 10, 2, 1, 900, -100, 1500};
const int kModeA = 1; // "Repeat"
const TParameterValues kSetB = {15000, 3000, 500, 50, 900, 20, 800, 30, 7, 3, 4, 800, -250, 1200};
const int kModeB = 2; // "Oscillation"
const TParameterValues kZeros{};

const QString kWritten = QStringLiteral("Parameters have been written successfully !");
const QString kStored = QStringLiteral("Parameters have been stored to flash !");
const QString kReset = QStringLiteral("All parameters have been reset !");
const QString kNotConnected = QStringLiteral("Comport is NOT connected ! Atach cable !");

QStringList Texts(const TParameterValues& values)
{
    QStringList out;
    for (auto v : values)
        out << QString::number(v);
    return out;
}

// One measurement as the display showed it.
struct TSeen {
    qint64 at;       // ms since watching began
    int sample;      // the board's running sample count (measurement bytes 8-9)
    double distance; // the digits' value, mm
    QString digits;
    TVrArrow::TVrArrowDirection direction;
    bool active;
    QString amperes;
    QString temperature;
    double thermometer;
    double ammeter;
};

// The console's main window on its own settings store, with a recording
// prompt, and the board program.
struct TRoad {
    TPromptGuard prompt;
    TBoardProcess board;
    std::unique_ptr<TMainForm> form;

    TMainForm& f() { return *form; }

    QString Message() const { return form->MsgWindow()->Msg()->text(); }
    void ClearMessage() { form->MsgWindow()->Msg()->setText(QString()); }

    void Fill(const TParameterValues& values, int mode)
    {
        for (std::size_t i = 0; i < pfCount; ++i)
            form->SetPanel->Field(TParamField(i)).SetText(QString::number(values[i]));
        form->SetPanel->Mode().SetItemIndex(mode);
    }

    QStringList Panel() const
    {
        QStringList out;
        for (std::size_t i = 0; i < pfCount; ++i)
            out << form->SetPanel->Field(TParamField(i)).Text();
        return out;
    }
    int Mode() const { return form->SetPanel->Mode().ItemIndex(); }

    QList<bool> Commands() const
    {
        return {form->WriteVcm->isEnabled(), form->RstVCM->isEnabled(), form->ReadVcm->isEnabled(),
                form->StartStop->isEnabled(), form->SaveToFlash->isEnabled()};
    }

    // Clicks a parameter command and waits for its message; false when none
    // came in time (the reply was lost on the way).
    bool CommandWithMessage(TVrShadowButton* button, const QString& expected, int waitMs)
    {
        ClearMessage();
        button->click();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < waitMs) {
            if (Message() == expected)
                return true;
            QTest::qWait(10);
        }
        return Message() == expected;
    }

    // The measurements the display shows for `ms`, each once (told apart by
    // the board's sample count that the console keeps in its receive buffer).
    std::vector<TSeen> Watch(int ms, int lastSample = -1)
    {
        std::vector<TSeen> seen;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QTest::qWait(5);
            const auto& rx = form->rx_byte;
            if (rx[0] != fcMeasure)
                continue;
            const int sample = rx[8] << 8 | rx[9];
            if (sample == lastSample)
                continue;
            lastSample = sample;
            seen.push_back({clock.elapsed(), sample, form->Distance->Value(), form->Distance->Text(),
                            form->Direction->Direction(), form->Direction->Active(), form->DigAmeter->text(),
                            form->DigTempMeter->text(), form->ThermoMeter->Value(),
                            form->AmperMeter->Value()->Value()});
        }
        return seen;
    }

    // Waits for the next measurement to arrive; its sample count, or -1.
    int NextMeasurement(int timeoutMs = 1000)
    {
        const int before = form->rx_byte[0] == fcMeasure ? (form->rx_byte[8] << 8 | form->rx_byte[9]) : -1;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(2);
            const auto& rx = form->rx_byte;
            const int now = rx[0] == fcMeasure ? (rx[8] << 8 | rx[9]) : -1;
            if (now >= 0 && now != before)
                return now;
        }
        return -1;
    }
};

} // namespace

class TestRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void operatorRoad();
    void messyLineRoad();
    void pulledCableRoad();

private:
    // Starts the board program and the console's window.
    void Begin(TRoad& road, const QStringList& boardArgs);
    // Setup -> pick the "(simulated board)" port -> OK.
    void PickSimulatedBoard(TRoad& road);
    QString FlashPath() const { return dir_->path() + QStringLiteral("/flash.json"); }
    QString BoardDir() const { return dir_->path() + QStringLiteral("/runtime/tarmisk-boards"); }

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestRoad::initTestCase()
{
    QVERIFY2(QFile::exists(BoardProgram()), qPrintable(BoardProgram()));
    // The console looks for simulated boards in the runtime directory, and so
    // do the boards this test starts: give both the same, private one. The
    // console's settings store gets a private place too, apart from any
    // other test that runs at the same time.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    const QString runtime = dir_->path() + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_->path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_->path() + QStringLiteral("/config")));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             dir_->path() + QStringLiteral("/config"));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), runtime);
}

void TestRoad::init()
{
    QDir(dir_->path() + QStringLiteral("/config")).removeRecursively();
    QFile::remove(FlashPath());
}

void TestRoad::cleanup()
{
    QVERIFY(SimulatedBoardLinks().isEmpty() || QTest::currentTestFailed());
}

void TestRoad::Begin(TRoad& road, const QStringList& boardArgs)
{
    QVERIFY2(road.board.Start(boardArgs + QStringList{"--flash", FlashPath()},
                              QProcessEnvironment::systemEnvironment()),
             qPrintable(road.board.firstLine));
    // By default the board's link lands where the console's Setup looks.
    QCOMPARE(QFileInfo(road.board.link).absolutePath(), BoardDir());
    road.form = std::make_unique<TMainForm>();
    road.prompt->Clear();
}

void TestRoad::PickSimulatedBoard(TRoad& road)
{
    QString label;
    QStringList offered;
    road.prompt->onExec = [&](QDialog& dialog) {
        auto* setup = qobject_cast<TComSetupDialog*>(&dialog);
        if (!setup)
            return int(QDialog::Rejected);
        QComboBox* ports = setup->PortList();
        for (int i = 0; i < ports->count(); ++i) {
            offered << ports->itemText(i);
            if (ports->itemText(i).endsWith(QLatin1String("(simulated board)"))) {
                ports->setCurrentIndex(i);
                label = ports->itemText(i);
            }
        }
        return int(label.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
    };
    road.f().Setup->click();
    road.prompt->onExec = nullptr;
    QVERIFY2(!label.isEmpty(), qPrintable(offered.join(QLatin1String(" | "))));
    QCOMPARE(label, road.board.link + QStringLiteral("  (simulated board)"));
    QCOMPARE(road.f().ComPort1.Settings().port, road.board.link);
}

void TestRoad::operatorRoad()
{
    TRoad road;
    Begin(road, {});
    if (QTest::currentTestFailed())
        return;
    TMainForm& f = road.f();
    PickSimulatedBoard(road);
    if (QTest::currentTestFailed())
        return;

    // Connect: one click, the board answers, the indicator turns green.
    QCOMPARE(f.Connect->text(), QStringLiteral("DisConnected"));
    f.Connect->click();
    QTRY_COMPARE(f.Connect->text(), QStringLiteral("Connected"));
    QCOMPARE(f.Connect->FaceColor(), kGreen);
    QCOMPARE(road.Commands(), (QList<bool>{true, true, true, true, true}));

    // Write, and read back into an emptied panel: same values, same mode.
    road.Fill(kSetA, kModeA);
    QVERIFY(road.CommandWithMessage(f.WriteVcm, kWritten, 2000));
    road.Fill(kZeros, 0);
    f.ReadVcm->click();
    QTRY_COMPARE(road.Panel(), Texts(kSetA));
    QCOMPARE(road.Mode(), kModeA);

    // Store: the board's flash holds the set.
    QVERIFY(road.CommandWithMessage(f.SaveToFlash, kStored, 2000));
    {
        QFile file(FlashPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        TParameterDump stored;
        QString error;
        QVERIFY2(TFlashFile::Parse(file.readAll(), stored, error), qPrintable(error));
        QCOMPARE(Texts(stored.values), Texts(kSetA));
        QCOMPARE(int(stored.mode), kModeA + 1);
    }

    // Write another set; reset brings back the stored one.
    road.Fill(kSetB, kModeB);
    QVERIFY(road.CommandWithMessage(f.WriteVcm, kWritten, 2000));
    road.Fill(kZeros, 0);
    f.ReadVcm->click();
    QTRY_COMPARE(road.Panel(), Texts(kSetB));
    QCOMPARE(road.Mode(), kModeB);
    QVERIFY(road.CommandWithMessage(f.RstVCM, kReset, 2000));
    QCOMPARE(road.Panel(), Texts(kSetB)); // the panel waits for a read
    f.ReadVcm->click();
    QTRY_COMPARE(road.Panel(), Texts(kSetA));
    QCOMPARE(road.Mode(), kModeA);
    QVERIFY(road.prompt->boxes.isEmpty());

    // START: a measurement every 200 ms, and the display follows the bar up
    // and down between the limits.
    f.StartStop->click();
    QCOMPARE(f.StartStop->text(), QStringLiteral("STOP"));
    QTRY_VERIFY(f.MeasureTimer.isActive());
    const std::vector<TSeen> moving = road.Watch(1700);
    QVERIFY2(moving.size() >= 6, qPrintable(QString::number(moving.size())));
    const double perMeasurement =
        double(moving.back().at - moving.front().at) / double(moving.back().sample - moving.front().sample);
    QVERIFY2(perMeasurement > 170 && perMeasurement < 260, qPrintable(QString::number(perMeasurement)));
    QList<double> distances;
    bool sawUp = false, sawDown = false;
    for (const TSeen& s : moving) {
        QVERIFY2(s.distance >= 1.0 && s.distance <= 6.0, qPrintable(s.digits));
        if (!distances.contains(s.distance))
            distances << s.distance;
        sawUp |= s.direction == TVrArrow::pdUp && !s.active;
        sawDown |= s.direction == TVrArrow::pdDown && s.active;
        QCOMPARE(s.thermometer, s.temperature.toDouble());
        QVERIFY(s.thermometer >= 50 && s.thermometer <= 100); // on the thermometer's scale
        QVERIFY(s.ammeter >= 0 && s.ammeter <= 1.5); // never above CurrLimit
    }
    QVERIFY2(distances.size() >= 4, qPrintable(QString::number(distances.size())));
    QVERIFY(sawUp && sawDown);
    QVERIFY(std::any_of(moving.begin(), moving.end(), [](const TSeen& s) { return s.ammeter > 0.3; }));

    // STOP: the bar holds where it is; the console goes on asking.
    f.StartStop->click();
    QCOMPARE(f.StartStop->text(), QStringLiteral("START"));
    // Polls sent before STOP may still be on their way, answered while the
    // bar moved; the board answers in order, so once as many measurements
    // have come in, the rest answer polls sent after STOP.
    const int inFlight = int(f.Dispatcher().OpenRequests(fcMeasure));
    int accepted = 0;
    const auto counting = QObject::connect(&f, &TMainForm::MeasurementAccepted, [&accepted] { ++accepted; });
    QTRY_VERIFY(accepted > inFlight);
    QObject::disconnect(counting);
    const std::vector<TSeen> held = road.Watch(700);
    QVERIFY(held.size() >= 2);
    for (const TSeen& s : held) {
        QVERIFY(qAbs(s.distance - held.front().distance) <= 0.003);
        QVERIFY(s.ammeter <= 0.002); // the coil is off
    }
    QVERIFY(f.MeasureTimer.isActive());

    // Disconnect right after a measurement, well before the next poll.
    QVERIFY(road.NextMeasurement() >= 0);
    f.Connect->click();
    QTRY_COMPARE(f.Connect->text(), QStringLiteral("DisConnected"));
    QCOMPARE(f.Connect->FaceColor(), kMaroon);
    QCOMPARE(road.Commands(), (QList<bool>{false, false, false, false, false}));
    QVERIFY(!f.MeasureTimer.isActive());
    QCOMPARE(f.Distance->Value(), 0.0);
    QCOMPARE(f.Distance->Text(), QStringLiteral("000.00"));
    QTest::qWait(300);
    QVERIFY(!f.MeasureTimer.isActive());
    QCOMPARE(f.Distance->Text(), QStringLiteral("000.00"));
    QVERIFY(road.prompt->boxes.isEmpty());

    // The board stops cleanly and takes its link with it.
    road.form.reset();
    QVERIFY(road.board.Stop());
    QCOMPARE(road.board.process->exitCode(), 0);
    QVERIFY(!QFileInfo(road.board.link).isSymLink());
}

void TestRoad::messyLineRoad()
{
    TRoad road;
    Begin(road, {"--split", "--noise", "0.05", "--corrupt", "0.02", "--seed", "11"});
    if (QTest::currentTestFailed())
        return;
    TMainForm& f = road.f();
    PickSimulatedBoard(road);
    if (QTest::currentTestFailed())
        return;

    // Connect: a lost acknowledgement leaves the indicator maroon and the
    // next click sends a disconnect, so the operator clicks until it is green.
    int clicks = 0;
    while (f.Connect->text() != QLatin1String("Connected") && clicks < 10) {
        f.Connect->click();
        ++clicks;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 600 && f.Connect->text() != QLatin1String("Connected"))
            QTest::qWait(10);
    }
    QCOMPARE(f.Connect->text(), QStringLiteral("Connected"));

    // Write, again when no message came.
    road.Fill(kSetA, kModeA);
    int writes = 1;
    while (!road.CommandWithMessage(f.WriteVcm, kWritten, 600) && writes < 6)
        ++writes;
    QCOMPARE(road.Message(), kWritten);

    // Read back, several times: each read fills the emptied panel with the
    // written values or, when its dump was damaged, leaves it empty. Never
    // anything else.
    int reads = 0;
    for (int round = 0; round < 5; ++round) {
        bool done = false;
        for (int attempt = 0; attempt < 6 && !done; ++attempt) {
            road.Fill(kZeros, 0);
            f.ReadVcm->click();
            ++reads;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 600 && road.Panel() != Texts(kSetA))
                QTest::qWait(10);
            done = road.Panel() == Texts(kSetA);
            QVERIFY2(done || road.Panel() == Texts(kZeros), qPrintable(road.Panel().join(QLatin1Char(' '))));
        }
        QVERIFY(done);
        QCOMPARE(road.Mode(), kModeA);
    }

    // Measurements that make it through are shown; damaged ones are not.
    f.StartStop->click();
    QTRY_VERIFY(f.MeasureTimer.isActive());
    const std::vector<TSeen> moving = road.Watch(1200);
    QVERIFY2(moving.size() >= 3, qPrintable(QString::number(moving.size())));
    for (const TSeen& s : moving) {
        QVERIFY2(s.distance >= 1.0 && s.distance <= 6.0, qPrintable(s.digits));
        QVERIFY(s.ammeter >= 0 && s.ammeter <= 1.5);
    }
    QVERIFY(road.prompt->boxes.isEmpty());
    qInfo("connect clicks %d, write clicks %d, read clicks for 5 reads %d, measurements %d in 1.2 s", clicks, writes,
          reads, int(moving.size()));
}

void TestRoad::pulledCableRoad()
{
    TRoad road;
    Begin(road, {"--hangup-after", "2"});
    if (QTest::currentTestFailed())
        return;
    TMainForm& f = road.f();
    PickSimulatedBoard(road);
    if (QTest::currentTestFailed())
        return;
    f.Connect->click();
    QTRY_COMPARE(f.Connect->text(), QStringLiteral("Connected"));
    QVERIFY(SimulatedBoardLinks().contains(road.board.link));

    // The cable goes: one message, and the window is back in Disconnected.
    QTRY_VERIFY_WITH_TIMEOUT(!road.prompt->boxes.isEmpty(), 5000);
    QTest::qWait(50);
    QVERIFY2(road.prompt->Texts() == QStringList{kNotConnected}, qPrintable(road.prompt->Texts().join(" | ")));
    QCOMPARE(road.prompt->boxes.front().kind, TRecordingPrompt::Box::Message);
    QCOMPARE(f.Connect->text(), QStringLiteral("DisConnected"));
    QCOMPARE(f.Connect->FaceColor(), kMaroon);
    QCOMPARE(road.Commands(), (QList<bool>{false, false, false, false, false}));
    QCOMPARE(f.StartStop->text(), QStringLiteral("START"));
    QVERIFY(!f.MeasureTimer.isActive());
    QVERIFY(!f.ComPort1.Connected());
    QCOMPARE(f.Distance->Text(), QStringLiteral("000.00"));
    QTest::qWait(500);
    QCOMPARE(road.prompt->boxes.size(), 1);

    // The board has gone, and so has its entry in Setup's list.
    QTRY_COMPARE(road.board.process->state(), QProcess::NotRunning);
    QCOMPARE(road.board.process->exitCode(), 0);
    QVERIFY(road.board.process->readAllStandardOutput().contains("hung up"));
    QVERIFY(!SimulatedBoardLinks().contains(road.board.link));
}

QTEST_MAIN(TestRoad)
#include "tst_road.moc"
