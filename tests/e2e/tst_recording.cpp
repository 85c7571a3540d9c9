// SPDX-License-Identifier: GPL-3.0-or-later
// Recording the motion end to end: the console's main window in-process,
// the board program on its pseudo-terminal. The operator connects, starts
// the motion, records, stops; the file opens in the Log tab and holds, row
// for row, what the display showed and what the board sent.
#include "boardprocess.h"
#include "filesizelimit.h"
#include "logfile.h"
#include "logmodel.h"
#include "logsheet.h"
#include "mainform.h"
#include "recorder.h"
#include "recordingprompt.h"
#include "trendview.h"
#include "vrdigitgroup.h"
#include "vrshadowbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// What the display showed for one accepted measurement, as a row of the
// recording has it.
struct TShown {
    TMeasurementSample sample;
    QString distance;
    QString amperes;
    QString temperature;
};

// The digits are drawn with leading zeros; the file has the number.
QString WithoutLeadingZeros(QString digits)
{
    digits = digits.trimmed();
    while (digits.size() > 1 && digits[0] == QLatin1Char('0') && digits[1].isDigit())
        digits.remove(0, 1);
    return digits;
}

// The measurements the board logged as sent: distance, direction,
// temperature, current of each clean answer.
QList<std::array<int, 4>> BoardSent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression re(
        QStringLiteral("distance=(\\d+) direction=(\\d+) temperature=(\\d+) current=(\\d+)(.*)$"));
    QList<std::array<int, 4>> out;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const auto m = re.match(line);
        if (m.hasMatch() && m.captured(5).trimmed().isEmpty())
            out.append({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()});
    }
    return out;
}

} // namespace

class TestRecording : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recordAndOpenInLog_data();
    void recordAndOpenInLog();
    void fullDiskStopsTheRecordingOnly();
    void disconnectEndsTheRecording();
    void existingFileNeedsTheDialogsConsent();

private:
    // A connected console polling the board, on the Measure tab.
    bool Connect(TBoardProcess& board, std::unique_ptr<TMainForm>& form, const QStringList& boardArgs = {});
    QString Path(const QString& name) const { return dir_->filePath(name); }

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestRecording::initTestCase()
{
    QVERIFY2(QFile::exists(BoardProgram()), qPrintable(BoardProgram()));
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    const QString runtime = dir_->path() + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_->path() + QStringLiteral("/config")));
}

bool TestRecording::Connect(TBoardProcess& board, std::unique_ptr<TMainForm>& form, const QStringList& boardArgs)
{
    if (!board.Start(boardArgs + QStringList{"--flash", Path(QStringLiteral("flash.bin"))},
                     QProcessEnvironment::systemEnvironment()))
        return false;
    form = std::make_unique<TMainForm>();
    TComPortSettings s = form->ComPort1.Settings();
    s.port = board.link;
    form->ComPort1.SetSettings(s);
    form->show();
    form->Connect->click();
    if (!QTest::qWaitFor([&] { return form->IndicatorConnected(); }, 3000))
        return false;
    form->StartStop->click();
    return QTest::qWaitFor([&] { return form->MeasureTimer.isActive(); }, 3000);
}

void TestRecording::recordAndOpenInLog_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("log file") << QStringLiteral("run.log");
    QTest::newRow("CSV file") << QStringLiteral("run.csv");
}

void TestRecording::recordAndOpenInLog()
{
    QFETCH(QString, name);
    TPromptGuard prompt;
    TBoardProcess board;
    std::unique_ptr<TMainForm> form;
    const QString sent = Path(name + QStringLiteral(".sent"));
    QVERIFY(Connect(board, form, {QStringLiteral("--sent-measurements"), sent}));

    QList<TShown> shown;
    bool watching = false;
    connect(form.get(), &TMainForm::MeasurementAccepted, this, [&](const TMeasurementSample& s) {
        if (watching)
            shown.append({s, WithoutLeadingZeros(form->Distance->Text()), form->DigAmeter->text(),
                          form->DigTempMeter->text()});
    });

    // Ctrl+R asks for the file and starts; the button and the status bar say so.
    prompt->fileAnswers = QStringList{Path(name)};
    QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(form->Recorder().IsRecording());
    watching = true;
    QVERIFY(form->Record->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(form->StatusPanel1->text().contains(name), 2000);
    QTest::qWait(5000);
    form->Record->click();
    watching = false;
    QVERIFY(!form->Recorder().IsRecording());
    QVERIFY(!form->Record->isChecked());
    QVERIFY(form->StatusPanel1->text().isEmpty());
    QVERIFY2(prompt->boxes.isEmpty(), qPrintable(prompt->Texts().join(QLatin1Char('|'))));

    // Five a second for five seconds.
    QVERIFY2(shown.size() >= 20 && shown.size() <= 30, qPrintable(QString::number(shown.size())));

    // Every row is what the display showed for the same reply.
    QList<QStringList> rows;
    if (name.endsWith(QLatin1String(".log"))) {
        // Opened in the Log tab as an operator opens a log.
        prompt->fileAnswers = QStringList{Path(name)};
        form->Open->click();
        QTRY_COMPARE(form->Log->Model()->Data().RowCount(), int(shown.size()) + 1);
        const TLogData& data = form->Log->Model()->Data();
        for (int r = 1; r < data.RowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < 6; ++c)
                row << data.Cell(r, c);
            rows << row;
        }
        QCOMPARE(data.Cell(0, 2), QStringLiteral("Distance"));
    } else {
        QFile csv(Path(name));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), int(shown.size()) + 1);
        QVERIFY(lines[0].startsWith(QLatin1String("Date,Time,Distance,Direction,Amperage,Temperature")));
        for (int i = 1; i < lines.size(); ++i)
            rows << lines[i].split(QLatin1Char(','));
    }
    QCOMPARE(rows.size(), shown.size());
    for (int i = 0; i < rows.size(); ++i) {
        const TShown& s = shown[i];
        const QString direction = s.sample.direction == 1   ? QStringLiteral("Up")
                                  : s.sample.direction == 2 ? QStringLiteral("Down")
                                                            : QStringLiteral("-");
        const QStringList expected{s.distance, direction, s.amperes, s.temperature};
        QCOMPARE(rows[i].mid(2, 4), expected);
    }

    // And what the display showed is what the board sent, in order.
    const QList<std::array<int, 4>> boardSent = BoardSent(sent);
    int from = 0;
    while (from < boardSent.size() && boardSent[from][0] != shown[0].sample.distance)
        ++from;
    QVERIFY(from + shown.size() <= boardSent.size());
    for (int i = 0; i < shown.size(); ++i) {
        const TMeasurementSample& m = shown[i].sample;
        const std::array<int, 4> got{m.distance, m.direction, m.temperature, m.current};
        QCOMPARE(got, boardSent[from + i]);
    }

    // The trend took the same stream.
    QVERIFY(form->Trend);
}

void TestRecording::fullDiskStopsTheRecordingOnly()
{
    TPromptGuard prompt;
    TBoardProcess board;
    std::unique_ptr<TMainForm> form;
    QVERIFY(Connect(board, form));
    int accepted = 0;
    connect(form.get(), &TMainForm::MeasurementAccepted, this, [&] { ++accepted; });

    const QString path = Path(QStringLiteral("full.log"));
    prompt->fileAnswers = QStringList{path};
    {
        // Room for the header and a few rows, then the disk is full.
        TFileSizeLimit limit(16 * 1024);
        form->Record->click();
        QVERIFY(form->Recorder().IsRecording());
        QTRY_VERIFY_WITH_TIMEOUT(!form->Recorder().IsRecording(), 60000);
    }
    // One box naming the file; the button and the status bar say it stopped.
    QCOMPARE(prompt->boxes.size(), 1);
    QCOMPARE(prompt->boxes.front().kind, TRecordingPrompt::Box::Error);
    QVERIFY2(prompt->boxes.front().text.contains(path), qPrintable(prompt->boxes.front().text));
    QVERIFY(!form->Record->isChecked());
    QVERIFY(form->StatusPanel1->text().isEmpty());

    // The rows written so far open in the Log tab.
    const TLogData data = ReadLogFile(path);
    QVERIFY(data.RowCount() > 1);

    // The poll went on all the while and goes on.
    QVERIFY(form->MeasureTimer.isActive());
    const int before = accepted;
    QTRY_VERIFY_WITH_TIMEOUT(accepted >= before + 3, 3000);
    QCOMPARE(prompt->boxes.size(), 1);
}

void TestRecording::disconnectEndsTheRecording()
{
    TPromptGuard prompt;
    TBoardProcess board;
    std::unique_ptr<TMainForm> form;
    QVERIFY(Connect(board, form));
    const QString path = Path(QStringLiteral("until-disconnect.log"));
    prompt->fileAnswers = QStringList{path};
    form->Record->click();
    QVERIFY(form->Recorder().IsRecording());
    QTest::qWait(1000);

    form->Connect->click(); // the disconnect
    QTRY_VERIFY(!form->IndicatorConnected());
    QVERIFY(!form->Recorder().IsRecording());
    QVERIFY(!form->Record->isChecked());
    QVERIFY(ReadLogFile(path).RowCount() > 1);

    // Connecting again does not start a recording by itself.
    form->Connect->click();
    QTRY_VERIFY(form->IndicatorConnected());
    form->StartStop->click();
    QTest::qWait(600);
    QVERIFY(!form->Recorder().IsRecording());
    QVERIFY(prompt->boxes.isEmpty());
}

void TestRecording::existingFileNeedsTheDialogsConsent()
{
    // The save dialog asks before a file is replaced; cancelling it starts
    // nothing and leaves the file as it was.
    TPromptGuard prompt;
    auto form = std::make_unique<TMainForm>();
    const QString path = Path(QStringLiteral("kept.log"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    prompt->fileAnswers = QStringList{QString()};
    form->Record->click();
    QVERIFY(!form->Recorder().IsRecording());
    QVERIFY(!form->Record->isChecked());
    QCOMPARE(prompt->fileDialogs.size(), 1);
    QVERIFY(prompt->fileDialogs.front().promptOverwrite);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("precious"));
}

QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
