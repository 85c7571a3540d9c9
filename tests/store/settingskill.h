// SPDX-License-Identifier: GPL-3.0-or-later
// Killing the settings writer (settingswriter.cpp) at a random moment, and
// what it left: shared by the test and the soak benchmark.
#pragma once

#include "parameterfields.h"
#include "settings.h"
#include "settingsstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

struct TKillTrial {
    bool whole = false;     // the file held one whole set
    qint64 nextWriteMs = 0; // a write after the kill took this long
    QStringList leftovers;  // files beside the hive after the next start
};

// Runs the writer (mode "params" or "port") with its settings below the
// folder `config`, kills it after it has written `atLeast` sets plus a random
// pause of up to `maxPauseMs`, and looks at what it left.
class TSettingsKiller {
public:
    TSettingsKiller(QString writer, QString config) : writer_(std::move(writer)), config_(std::move(config)) {}

    QString HiveFile() const { return config_ + QStringLiteral("/tarmisk/HKEY_CURRENT_USER.ini"); }

    TKillTrial Trial(const QString& mode, int maxPauseMs, QRandomGenerator& random)
    {
        TKillTrial t;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_);
        p.setProcessEnvironment(env);
        p.start(writer_, {mode});
        if (!p.waitForStarted(5000) || !p.waitForReadyRead(5000))
            return t;
        QThread::usleep(random.bounded(maxPauseMs * 1000 + 1));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(5000);
        t.whole = mode == QLatin1String("port") ? PortWhole() : ParametersWhole();

        // The next start, then a write: in this process, on the same file.
        QElapsedTimer clock;
        clock.start();
        TidySettingsStore();
        TStoreOperation op;
        WriteSetting(Store::ParameterKey, QStringLiteral("Probe"), QString::number(clock.elapsed()));
        op.Commit();
        t.nextWriteMs = clock.elapsed();
        const QDir folder(QFileInfo(HiveFile()).absolutePath());
        t.leftovers = folder.entryList(QDir::Files | QDir::Hidden);
        t.leftovers.removeAll(QStringLiteral("HKEY_CURRENT_USER.ini"));
        return t;
    }

private:
    // The file as it is on disk, read through a copy so that no parsed
    // version of it kept by this process is used.
    QSettings* Snapshot()
    {
        snapshot_.reset();
        const QString copy = QDir(tmp_.path()).filePath(QStringLiteral("copy-%1.ini").arg(++copies_));
        QFile::copy(HiveFile(), copy);
        snapshot_ = std::make_unique<QSettings>(copy, QSettings::IniFormat);
        return snapshot_.get();
    }

    bool ParametersWhole()
    {
        QSettings* s = Snapshot();
        s->beginGroup(Store::ParameterKey);
        const QString mode = s->value(Store::ModeName).toString();
        if (mode.isEmpty())
            return false;
        for (const TParamFieldInfo& f : ParamFields())
            if (s->value(QString::fromLatin1(f.storeName)).toString() != mode)
                return false;
        return true;
    }

    bool PortWhole()
    {
        QSettings* s = Snapshot();
        s->beginGroup(QStringLiteral("Comport/ComPort1"));
        const int n = s->value(QStringLiteral("Port")).toString().mid(9).toInt();
        return n > 0 && s->value(QStringLiteral("BaudRate")).toString() == (n % 2 ? "9600" : "19200");
    }

    QString writer_;
    QString config_;
    QTemporaryDir tmp_;
    int copies_ = 0;
    std::unique_ptr<QSettings> snapshot_;
};
