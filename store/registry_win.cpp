// SPDX-License-Identifier: GPL-3.0-or-later
// TRegistry on the Windows registry, through QSettings' native format:
// strings are REG_SZ, integers REG_DWORD. Built on Windows only.
#include "registry_p.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

using RegistryDetail::ThrowInvalidType;

namespace {

// ---- The Windows registry ---------------------------------------------------
// QSettings' native format reads and writes the registry directly; a fresh
// QSettings per access keeps nothing open between accesses.

QString NativePath(TRegRoot root, const QString& path)
{
    QString s = root == TRegRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                               : QStringLiteral("HKEY_CURRENT_USER");
    if (!path.isEmpty())
        s += QLatin1Char('\\') + path;
    return s;
}

void CheckStatus(QSettings& s, const QString& name)
{
    s.sync();
    if (s.status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Could not write '%1' below %2").arg(name, s.fileName()));
}

} // namespace

QString TRegistry::HiveFileName(TRegRoot)
{
    return {};
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    if (!canCreate) {
        if (!KeyExists(key))
            return false;
    } else {
        QSettings s(NativePath(root_, path), QSettings::NativeFormat);
        // Asking for write access opens the key, creating it when missing.
        if (!s.isWritable())
            return false;
    }
    Enter(path);
    return true;
}

bool TRegistry::KeyExists(const QString& key)
{
    const QString path = Resolve(key);
    if (path.isEmpty())
        return true;
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    const QString parent = cut < 0 ? QString() : path.left(cut);
    const QString leaf = path.mid(cut + 1);
    QSettings s(NativePath(root_, parent), QSettings::NativeFormat);
    return s.childGroups().contains(leaf, Qt::CaseInsensitive);
}

bool TRegistry::ValueExists(const QString& name)
{
    if (const auto held = RegistryDetail::Held(root_, path_, name))
        return held->isValid();
    QSettings s(NativePath(root_, path_), QSettings::NativeFormat);
    return s.contains(name);
}

QString TRegistry::ReadString(const QString& name)
{
    QSettings s(NativePath(root_, path_), QSettings::NativeFormat);
    const QVariant v = RegistryDetail::Held(root_, path_, name).value_or(s.value(name));
    if (!v.isValid())
        return {};
    if (v.typeId() != QMetaType::QString)
        ThrowInvalidType(name);
    return v.toString();
}

int TRegistry::ReadInteger(const QString& name)
{
    QSettings s(NativePath(root_, path_), QSettings::NativeFormat);
    const QVariant v = RegistryDetail::Held(root_, path_, name).value_or(s.value(name));
    if (v.typeId() != QMetaType::Int && v.typeId() != QMetaType::UInt)
        ThrowInvalidType(name);
    return v.toInt();
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    RegistryDetail::Write({root_, path_, name, value}); // REG_SZ
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    RegistryDetail::Write({root_, path_, name, value}); // REG_DWORD
}

bool TRegistry::DeleteValue(const QString& name)
{
    if (!ValueExists(name))
        return false;
    RegistryDetail::Write({root_, path_, name, QVariant()});
    return true;
}

// The registry has no one write for several values: a batch's values go in
// one after the other.
void RegistryDetail::ApplyWrites(TRegRoot root, const QList<TWrite>& writes)
{
    for (const TWrite& w : writes) {
        QSettings s(NativePath(root, w.path), QSettings::NativeFormat);
        if (w.value.isValid())
            s.setValue(w.name, w.value);
        else
            s.remove(w.name);
        CheckStatus(s, w.name);
    }
}

QString TRegistry::TidyHive(TRegRoot)
{
    return {};
}

QString TRegistry::KeepHiveCopy(TRegRoot, const QString&)
{
    return {};
}
