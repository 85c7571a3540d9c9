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

namespace {

// The outermost batch open on this thread and what it holds.
thread_local TRegistryBatch* openBatch = nullptr;
thread_local QList<RegistryDetail::TWrite> held;

bool SameKey(const RegistryDetail::TWrite& w, TRegRoot root, const QString& path, const QString& name)
{
    return w.root == root && w.path.compare(path, Qt::CaseInsensitive) == 0
        && w.name.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

void RegistryDetail::Write(TWrite write)
{
    if (openBatch) {
        held.removeIf([&](const TWrite& w) { return SameKey(w, write.root, write.path, write.name); });
        held.append(std::move(write));
        return;
    }
    const TRegRoot root = write.root;
    ApplyWrites(root, {std::move(write)});
}

std::optional<QVariant> RegistryDetail::Held(TRegRoot root, const QString& path, const QString& name)
{
    for (const TWrite& w : held)
        if (SameKey(w, root, path, name))
            return w.value;
    return std::nullopt;
}

TRegistryBatch::TRegistryBatch()
    : outer_(openBatch)
{
    if (!openBatch)
        openBatch = this;
}

TRegistryBatch::~TRegistryBatch()
{
    if (openBatch == this) {
        openBatch = nullptr;
        held.clear();
    }
}

void TRegistryBatch::Commit()
{
    if (openBatch != this)
        return; // the outermost batch writes
    QList<RegistryDetail::TWrite> writes;
    writes.swap(held);
    for (TRegRoot root : {TRegRoot::CurrentUser, TRegRoot::LocalMachine}) {
        QList<RegistryDetail::TWrite> ofRoot;
        for (const auto& w : writes)
            if (w.root == root)
                ofRoot.append(w);
        if (!ofRoot.isEmpty())
            RegistryDetail::ApplyWrites(root, ofRoot);
    }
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
