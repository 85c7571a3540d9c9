// SPDX-License-Identifier: GPL-3.0-or-later
// TRegistry on INI files: each root is one file in the user's configuration
// folder, read and written through QSettings (registry.h says where).
#include "registry_p.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <memory>

using RegistryDetail::ThrowInvalidType;

namespace {

// ---- The file hive ----------------------------------------------------------
//
// Every access builds a QSettings of its own on the root's INI file and drops
// it when the access ends. QSettings writes through QSaveFile (a temporary
// file, synced, then put in the hive's place) under a lock file, so writers
// in several processes do not lose each other's values and a crash leaves the
// old file or the new one. Within a process QSettings keeps the parsed file
// and reads it again when its size or time stamp has changed.

QString HiveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tarmisk");
}

std::unique_ptr<QSettings> OpenHive(TRegRoot root)
{
    const QString file = TRegistry::HiveFileName(root);
    auto s = std::make_unique<QSettings>(file, QSettings::IniFormat);
    // A damaged file is read as far as it goes, and QSettings says so when it
    // parses it; the next write replaces it with a clean one. A second look
    // takes the parsed file as it is, so the status a write sees afterwards
    // is the write's own.
    if (s->status() == QSettings::FormatError)
        s = std::make_unique<QSettings>(file, QSettings::IniFormat);
    return s;
}

void RequireReadable(const QSettings& s)
{
    if (s.status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Could not read %1").arg(s.fileName()));
}

// Names match without regard to letter case, as in the registry: the stored
// spelling of `name` among `names`, or `name` itself when there is none.
QString Spelling(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return name;
}

// Enters the group of the backslash-separated `path`, level by level in its
// stored spelling. True when the key holds anything (an INI file has no
// empty keys: a key exists once a value is stored in or below it).
bool EnterKey(QSettings& s, const QString& path)
{
    if (path.isEmpty())
        return true;
    bool exists = true;
    for (const QString& part : path.split(QLatin1Char('\\'))) {
        const QStringList groups = s.childGroups();
        const QString spelt = Spelling(groups, part);
        exists = exists && groups.contains(spelt);
        s.beginGroup(spelt);
    }
    return exists;
}

// The value of `name` in the open key, as QSettings reads it.
QVariant Value(TRegRoot root, const QString& path, const QString& name)
{
    const auto s = OpenHive(root);
    RequireReadable(*s);
    EnterKey(*s, path);
    return s->value(Spelling(s->childKeys(), name));
}

bool IsInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Writes (or, with an invalid `value`, removes) one value and checks that it
// reached the file. False when a removal found nothing to remove.
bool Store(TRegRoot root, const QString& path, const QString& name, const QVariant& value)
{
    const auto s = OpenHive(root);
    const auto fail = [&] {
        throw ERegistryException(QStringLiteral("Could not write '%1' to %2").arg(name, s->fileName()));
    };
    if (s->status() != QSettings::NoError)
        fail();
    EnterKey(*s, path);
    const QString spelt = Spelling(s->childKeys(), name);
    const QVariant before = s->value(spelt);
    if (!value.isValid()) {
        if (!before.isValid())
            return false;
        s->remove(spelt);
    } else {
        s->setValue(spelt, value);
    }
    s->sync();
    if (s->status() != QSettings::NoError) {
        // QSettings keeps a change it could not write and tries it again with
        // every later access. Take it back, so that this process goes on
        // reading what the file holds and the failed value never lands later.
        if (before.isValid())
            s->setValue(spelt, before);
        else
            s->remove(spelt);
        fail();
    }
    return true;
}

} // namespace

QString TRegistry::HiveFileName(TRegRoot root)
{
    return HiveFolder()
        + (root == TRegRoot::LocalMachine ? QStringLiteral("/HKEY_LOCAL_MACHINE.ini")
                                          : QStringLiteral("/HKEY_CURRENT_USER.ini"));
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    const auto s = OpenHive(root_);
    if (s->status() != QSettings::NoError)
        return false;
    if (!EnterKey(*s, path) && !canCreate)
        return false;
    // Opening with creation asks for write access, as the registry does; the
    // key itself appears in the file with its first value.
    if (canCreate && !s->isWritable())
        return false;
    Enter(path);
    return true;
}

bool TRegistry::KeyExists(const QString& key)
{
    const auto s = OpenHive(root_);
    return s->status() == QSettings::NoError && EnterKey(*s, Resolve(key));
}

bool TRegistry::ValueExists(const QString& name)
{
    return Value(root_, path_, name).isValid();
}

QString TRegistry::ReadString(const QString& name)
{
    const QVariant v = Value(root_, path_, name);
    if (!v.isValid())
        return {};
    // An INI file keeps no types: a number reads back as text. One written by
    // WriteInteger in this process is still a number in QSettings' copy, and
    // reads as the same text.
    if (v.typeId() != QMetaType::QString && !IsInteger(v))
        ThrowInvalidType(name);
    return v.toString();
}

int TRegistry::ReadInteger(const QString& name)
{
    const QVariant v = Value(root_, path_, name);
    bool ok = false;
    const int value = v.typeId() == QMetaType::QString ? v.toString().toInt(&ok) : IsInteger(v) ? v.toInt(&ok) : 0;
    if (!ok)
        ThrowInvalidType(name);
    return value;
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    Store(root_, path_, name, value);
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    Store(root_, path_, name, value);
}

bool TRegistry::DeleteValue(const QString& name)
{
    return Store(root_, path_, name, QVariant());
}
