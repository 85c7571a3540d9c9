// SPDX-License-Identifier: GPL-3.0-or-later
// Soak of the settings store against kill -9: a settings writer (the
// console's parameter write, or its store of the port settings at close) is
// killed at a random moment, over and over; each time the file must hold one
// whole set, the next start must leave none of the killed write's files,
// and the next write must be quick. Prints the counts and the next write's
// time (min / median / max). Then one bit of a written settings file is
// flipped at 500 random places, and each time the start-up load runs: how
// many parameters it shows as written, and whether the old file was kept
// when the defaults replaced them. Last, the start-up load on a settings
// file of 112 MB of junk (moved aside unread) beside the same load on a
// normal file: 5 runs each after a warm-up, min / median / max.
//
//   bench_settingskill [TRIALS [WRITER]]
//
// TRIALS per kind of write (default 1000); WRITER is the settingswriter
// program (default: ../tests/store/settingswriter beside this program).
#include "../tests/store/settingskill.h"

#include "comport.h"
#include "setpanel.h"
#include "advspinedit.h"
#include "radiogroup.h"
#include "transfer.h"

#include <QApplication>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const QString writer = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/store/settingswriter");
    QTemporaryDir config;
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    TSettingsKiller killer(writer, config.path());
    QRandomGenerator random(20261212);
    for (const char* mode : {"params", "port"}) {
        int mixed = 0, left = 0, over100 = 0;
        std::vector<qint64> next;
        for (int i = 0; i < trials; ++i) {
            const TKillTrial t = killer.Trial(QString::fromLatin1(mode), 20, random);
            mixed += !t.whole;
            left += !t.leftovers.isEmpty();
            over100 += t.nextWriteMs >= 100;
            next.push_back(t.nextWriteMs);
        }
        std::sort(next.begin(), next.end());
        std::printf("%-6s %d kills: mixed or empty sets %d, files left after the next start %d, next write "
                    ">= 100 ms %d; next write ms min %lld median %lld max %lld\n",
                    mode, trials, mixed, left, over100, (long long)next.front(), (long long)next[next.size() / 2],
                    (long long)next.back());
        std::fflush(stdout);
    }

    // Bit flips.
    const QString file = killer.HiveFile();
    QFile::remove(file);
    const QStringList written = {"6000", "1000", "200", "100", "400", "100", "400", "100", "10", "2", "1", "900", "-100", "1500"};
    {
        TSetPanel panel;
        TComPort port;
        LoadParameters(panel, port);
        TParameterTransfer transfer(panel, port, {});
        for (std::size_t i = 0; i < pfCount; ++i)
            panel.Field(TParamField(i)).SetText(written[qsizetype(i)]);
        transfer.SaveAndBuildParameterFrame();
    }
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray good = f.readAll();
    f.close();
    int intact = 0, oneLost = 0, moreLost = 0, resetKept = 0, resetLost = 0;
    const QDir folder(QFileInfo(file).absolutePath());
    for (int i = 0; i < 500; ++i) {
        for (const QString& n : folder.entryList({QStringLiteral("*.damaged-*")}, QDir::Files))
            QFile::remove(folder.filePath(n));
        QByteArray flipped = good;
        const int bit = int(random.bounded(quint32(good.size() * 8)));
        flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(flipped);
        out.close();
        TSetPanel panel;
        TComPort port;
        LoadParameters(panel, port);
        int same = 0;
        for (std::size_t k = 0; k < pfCount; ++k)
            same += panel.Field(TParamField(k)).Text() == written[qsizetype(k)];
        const bool kept = !folder.entryList({QStringLiteral("*.damaged-*")}, QDir::Files).isEmpty();
        if (same == int(pfCount))
            ++intact;
        else if (same == int(pfCount) - 1)
            ++oneLost;
        else if (kept)
            ++resetKept;
        else if (same == 0)
            ++resetLost;
        else
            ++moreLost;
    }
    std::printf("bitflip 500 flips of one bit of the settings file: all fourteen shown as written %d, one lost %d, "
                "more lost %d, defaults with the old file kept aside %d, defaults and the old file lost %d\n",
                intact, oneLost, moreLost, resetKept, resetLost);

    // Start-up on junk.
    QByteArray junk;
    junk.reserve(112 << 20);
    junk += good;
    for (int i = 0; junk.size() < (112 << 20); ++i)
        junk += "[Junk" + QByteArray::number(i) + "]\nKey=" + QByteArray(200, 'x') + "\n";
    const auto loadMs = [&](const QByteArray* content) {
        if (content) {
            for (const QString& n : folder.entryList({QStringLiteral("*.toolarge-*")}, QDir::Files))
                QFile::remove(folder.filePath(n));
            QFile out(file);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(*content);
        }
        TSetPanel panel;
        TComPort port;
        QElapsedTimer clock;
        clock.start();
        LoadParameters(panel, port);
        return double(clock.nsecsElapsed()) / 1e6;
    };
    for (const auto& [name, content] : {std::pair<const char*, const QByteArray*>{"junk 112 MB", &junk},
                                        std::pair<const char*, const QByteArray*>{"normal file", &good}}) {
        loadMs(content); // warm-up
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i)
            ms.push_back(loadMs(content));
        std::sort(ms.begin(), ms.end());
        std::printf("start-up load, %-12s ms: min %.1f median %.1f max %.1f\n", name, ms.front(), ms[2], ms.back());
    }
    return 0;
}
