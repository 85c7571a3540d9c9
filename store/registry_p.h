// SPDX-License-Identifier: GPL-3.0-or-later
// What the two backends of TRegistry share.
#pragma once

#include "registry.h"

#include <QString>

namespace RegistryDetail {

// "\A\\B\" -> "A\B": separators collapsed, no leading or trailing one.
QString NormalizePath(const QString& key);

[[noreturn]] void ThrowInvalidType(const QString& name);

} // namespace RegistryDetail
