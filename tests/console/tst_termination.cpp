// SPDX-License-Identifier: GPL-3.0-or-later
// A termination signal ends the console whatever boxes are open: even two
// real modal boxes, one opened from inside the other's event loop, do not
// keep it alive, and the port settings are stored on the way out.
//
// The signal ends every event loop of the process, so this suite holds this
// one test only.
#include "mainform.h"
#include "prompt.h"
#include "termsignals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <csignal>

class TestTermination : public QObject {
    Q_OBJECT
private slots:
    void signalClosesStackedBoxesAndTheWindow();
};

void TestTermination::signalClosesStackedBoxesAndTheWindow()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString hive = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/tarmisk/HKEY_CURRENT_USER.ini");
    QFile::remove(hive);

    SetPrompt(nullptr); // the real boxes, each with its own event loop
    TMainForm f;
    CloseOnTerminationSignals(&f);
    f.show();

    QStringList returned;
    QTimer::singleShot(50, &f, [&] {
        Prompt().Message(&f, QStringLiteral("first"));
        returned << QStringLiteral("first");
    });
    QTimer::singleShot(150, &f, [&] {
        Prompt().Error(&f, QStringLiteral("second"));
        returned << QStringLiteral("second");
    });
    int modalDepth = 0;
    QTimer::singleShot(300, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            modalDepth += w->isModal() && w->isVisible();
        ::raise(SIGTERM);
    });

    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();

    QCOMPARE(modalDepth, 2);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(returned, (QStringList{"second", "first"}));
    QVERIFY(!f.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    const QSettings stored(hive, QSettings::IniFormat);
    QVERIFY(stored.contains(QStringLiteral("Comport/ComPort1/BaudRate")));
}

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
