// SPDX-License-Identifier: GPL-3.0-or-later
// The part of TRegistry both backends share: the root, the open key and how
// a key path is resolved. The stores themselves are registry_ini.cpp (an INI
// file per root, everywhere but Windows) and registry_win.cpp (the registry).
#include "registry_p.h"

#include <QStringList>

QString RegistryDetail::NormalizePath(const QString& key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

void RegistryDetail::ThrowInvalidType(const QString& name)
{
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

TRegistry::TRegistry(TRegRoot root)
    : root_(root)
{
}

TRegistry::~TRegistry()
{
    CloseKey();
}

void TRegistry::SetRootKey(TRegRoot root)
{
    CloseKey();
    root_ = root;
}

QString TRegistry::Resolve(const QString& key) const
{
    if (key.startsWith(QLatin1Char('\\')) || !open_ || path_.isEmpty())
        return RegistryDetail::NormalizePath(key);
    return RegistryDetail::NormalizePath(path_ + QLatin1Char('\\') + key);
}

void TRegistry::Enter(const QString& path)
{
    CloseKey();
    path_ = path;
    open_ = true;
}

void TRegistry::CloseKey()
{
    open_ = false;
    path_.clear();
}
