// SPDX-License-Identifier: GPL-3.0-or-later
// A writer of settings killed at random moments: the file always holds the
// set before the kill or the one after it, the next write is quick, and the
// next start leaves nothing of the killed write behind.
#include "settingskill.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <vector>

class TestSettingsKill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedWriterLeavesAWholeSet_data();
    void killedWriterLeavesAWholeSet();

private:
    QTemporaryDir config_;
};

void TestSettingsKill::initTestCase()
{
    QVERIFY(config_.isValid());
    // This process is the next start: the same settings file as the writer's.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

void TestSettingsKill::killedWriterLeavesAWholeSet_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("trials");
    QTest::newRow("parameter writes") << "params" << 150;
    QTest::newRow("port settings at close") << "port" << 100;
}

void TestSettingsKill::killedWriterLeavesAWholeSet()
{
    QFETCH(QString, mode);
    QFETCH(int, trials);
    TSettingsKiller killer(QCoreApplication::applicationDirPath() + QStringLiteral("/settingswriter"), config_.path());
    QRandomGenerator random(20261212);
    std::vector<qint64> next;
    for (int i = 0; i < trials; ++i) {
        const TKillTrial t = killer.Trial(mode, 15, random);
        QVERIFY2(t.whole, qPrintable(QStringLiteral("trial %1: a mixed or empty set").arg(i)));
        QVERIFY2(t.leftovers.isEmpty(), qPrintable(t.leftovers.join(QLatin1Char(' '))));
        // Nothing the killed writer left waits for anything: a lock that
        // outlived it would hold the next write for half a minute. (A write
        // syncs the disk, which a busy machine may make slow now and then.)
        QVERIFY2(t.nextWriteMs < 1000, qPrintable(QStringLiteral("trial %1: the next write took %2 ms").arg(i).arg(t.nextWriteMs)));
        next.push_back(t.nextWriteMs);
    }
    std::sort(next.begin(), next.end());
    QVERIFY2(next[next.size() / 2] < 100, qPrintable(QString::number(next[next.size() / 2])));
}

QTEST_GUILESS_MAIN(TestSettingsKill)
#include "tst_settingskill.moc"
