// SPDX-License-Identifier: GPL-3.0-or-later
// Long jobs of the Log tab while the board is polled: the main window on a
// pseudo-terminal that the test plays, START acknowledged so that the 200 ms
// poll runs, then the largest log exported, or 100,000 rows printed to a PDF
// file. Both run on a worker thread: the poll keeps its pace and every reply
// still reaches the display.
#include "codec.h"
#include "logexport.h"
#include "logsheet.h"
#include "logtesthelpers.h"
#include "machinepause.h"
#include "mainform.h"
#include "ptyconsole.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>

namespace {

using Clock = TMachinePauses::Clock;

const QByteArray kRequest = Hex("EE 02 EC 7C");

QByteArray Reply(int distance)
{
    TMeasurement m;
    m.distance = std::uint16_t(distance);
    m.direction = 1;
    m.temperature = 30;
    m.current = 500;
    const TMeasurementFrame f = EncodeMeasurement(m);
    return QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
}

qint64 Ms(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

} // namespace

class TestLogExport : public QObject {
    Q_OBJECT
private slots:
    void longJobWhilePolling_data();
    void longJobWhilePolling();
};

void TestLogExport::longJobWhilePolling_data()
{
    QTest::addColumn<bool>("print");
    QTest::addColumn<int>("rows");
    QTest::newRow("export of 1,048,576 rows") << false << LogMaxRows - 1;
    QTest::newRow("print of 100,000 rows to PDF") << true << 100000;
}

void TestLogExport::longJobWhilePolling()
{
    QFETCH(bool, print);
    QFETCH(int, rows);
    QTemporaryDir dir;
    TPtyConsole c;
    c.Connected();
    c.form.StartStop->click();
    QVERIFY(c.board.WaitFor(Hex("AE 02 AC 7C")));
    c.board.Send(Hex("AE 02 AC"));
    QTRY_VERIFY(c.form.MeasureTimer.isActive());
    c.board.Take();

    c.form.Log->Model()->Swap(MakeRealisticLog(rows));
    QCOMPARE(c.form.Log->Grid().RowCount(), rows + 1);

    // The board answers every request at once; the time of each is kept.
    QList<Clock::time_point> requests;
    QByteArray pending;
    int accepted = 0;
    connect(&c.board, &TPtyBoard::BytesReceived, this, [&] {
        pending += c.board.Take();
        for (qsizetype at = pending.indexOf(kRequest); at >= 0; at = pending.indexOf(kRequest)) {
            pending.remove(0, at + kRequest.size());
            requests << Clock::now();
            c.board.Send(Reply(1000 + int(requests.size()) % 40000));
        }
    });
    connect(&c.form, &TMainForm::MeasurementAccepted, this, [&] { ++accepted; });

    const QString out = dir.filePath(print ? QStringLiteral("log.pdf") : QStringLiteral("largest.xlsx"));
    c.prompt->fileAnswers << out;
    c.prompt->printAnswer = true;
    c.prompt->onPrint = [&out](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
    };
    const TMachinePauses machine;
    const Clock::time_point pressed = Clock::now();
    (print ? c.form.Print : c.form.Export)->click();
    const Clock::time_point ended = Clock::now();

    QVERIFY2(c.prompt->boxes.isEmpty(), qPrintable(c.prompt->Texts().join(QLatin1Char('\n'))));
    QVERIFY(!c.form.Log->Busy());
    QVERIFY(QFileInfo(out).size() > 0);
    if (print)
        QVERIFY(FileBytes(out).startsWith("%PDF"));
    else
        QCOMPARE(XlsxFault(out), std::nullopt);

    // The longest stretch without a request, from the press to the end; of
    // each, the console answers for what is left once a pause of the whole
    // machine within it is taken off.
    QList<Clock::time_point> times = {pressed};
    times << requests << ended;
    qint64 longest = 0;
    qint64 longestOwn = 0;
    for (qsizetype i = 1; i < times.size(); ++i) {
        const qint64 gap = Ms(times[i] - times[i - 1]);
        longest = std::max(longest, gap);
        longestOwn = std::max(longestOwn, gap - machine.PausedWithin(times[i - 1], times[i]));
    }
    const qint64 exportMs = Ms(ended - pressed);
    const QString figures = QStringLiteral("job %1 ms, %2 requests, %3 replies shown, longest gap %4 ms, "
                                           "%5 ms of it the console's; machine paused %6 times, longest %7 ms")
                                .arg(exportMs)
                                .arg(requests.size())
                                .arg(accepted)
                                .arg(longest)
                                .arg(longestOwn)
                                .arg(machine.Count())
                                .arg(machine.Longest());
    qInfo("%s", qPrintable(figures));
    QVERIFY2(exportMs > 1000, qPrintable(figures)); // long enough to say something
    QVERIFY2(longestOwn < 300, qPrintable(figures));
    QVERIFY2(requests.size() >= exportMs / 200 - 1 - machine.Count(), qPrintable(figures));
    QVERIFY2(accepted >= requests.size() - 1, qPrintable(figures));
}

QTEST_MAIN(TestLogExport)
#include "tst_logexport.moc"
