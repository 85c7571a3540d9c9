// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh, empty settings hive for one test, on the real file backend.
//
// QStandardPaths' test mode puts the configuration folder at
// $HOME/.qttest/config; HOME is pointed at a temporary folder for the guard's
// life, so tests never touch the operator's settings, nor each other's when
// test programs run in parallel.
#pragma once

#include "filesizelimit.h"
#include "registry.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>


class TTempHive {
public:
    TTempHive()
        : oldHome_(qgetenv("HOME"))
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", dir_.path().toLocal8Bit());
    }
    ~TTempHive() { qputenv("HOME", oldHome_); }
    TTempHive(const TTempHive&) = delete;
    TTempHive& operator=(const TTempHive&) = delete;

    bool IsValid() const { return dir_.isValid(); }
    QString Home() const { return dir_.path(); }
    static QString UserFile() { return TRegistry::HiveFileName(TRegRoot::CurrentUser); }
    static QString MachineFile() { return TRegistry::HiveFileName(TRegRoot::LocalMachine); }

    static QByteArray FileText(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool WriteFileText(const QString& file, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    }

    // A value under HKEY_CURRENT_USER\key as the store holds it.
    static QString Value(const QString& key, const QString& name)
    {
        TRegistry reg;
        return reg.OpenKey(key, false) ? reg.ReadString(name) : QString();
    }
    static bool Exists(const QString& key, const QString& name)
    {
        TRegistry reg;
        return reg.OpenKey(key, false) && reg.ValueExists(name);
    }
    // Stores a value of a type other than text (a list, a byte array), as
    // another program writing the same file might.
    static void PutForeign(const QString& key, const QString& name, const QVariant& value)
    {
        QSettings s(UserFile(), QSettings::IniFormat);
        s.setValue(QString(key).replace(QLatin1Char('\\'), QLatin1Char('/')) + QLatin1Char('/') + name, value);
        s.sync();
        QCOMPARE(s.status(), QSettings::NoError);
    }

private:
    QByteArray oldHome_;
    QTemporaryDir dir_;
};
