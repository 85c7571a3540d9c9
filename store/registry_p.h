// SPDX-License-Identifier: GPL-3.0-or-later
// What the two backends of TRegistry share.
#pragma once

#include "registry.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace RegistryDetail {

// One value to write; an invalid value removes it.
struct TWrite {
    TRegRoot root;
    QString path; // the key, normalized
    QString name;
    QVariant value;
};

// Writes now, or keeps the write in the open batch.
void Write(TWrite write);
// A write the open batch holds for root\path\name (names without regard to
// letter case): nullopt when it holds none; an invalid value for a removal.
std::optional<QVariant> Held(TRegRoot root, const QString& path, const QString& name);

// The backend: puts the writes (all of one root) in the store at once.
// Throws ERegistryException.
void ApplyWrites(TRegRoot root, const QList<TWrite>& writes);

// "\A\\B\" -> "A\B": separators collapsed, no leading or trailing one.
QString NormalizePath(const QString& key);

[[noreturn]] void ThrowInvalidType(const QString& name);

} // namespace RegistryDetail
