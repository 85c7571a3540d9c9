// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "registry.h"

#include <QFileInfo>

namespace {
// The innermost live TStoreOperation; each constructor pushes itself here and each destructor
// restores outer_, so operations must end in the reverse order of their start.
TStoreOperation* current = nullptr;

TKeyFailureReporter& Reporter()
{
    // Empty until SetKeyFailureReporter installs one.
    static TKeyFailureReporter reporter;
    return reporter;
}

QString KeyFailureText(const QString& key)
{
    return QStringLiteral("Error opening/creating key : ") + key;
}
} // namespace

void SetKeyFailureReporter(TKeyFailureReporter reporter)
{
    Reporter() = std::move(reporter);
}

TStoreOperation::TStoreOperation(QObject* context)
    : outer_(current)
    , context_(context)
{
    current = this;
}

TStoreOperation::~TStoreOperation()
{
    current = outer_;
}

void TStoreOperation::ReportKeyFailure(const QString& key)
{
    // Dedup is kept on the outermost operation only, so an inner operation's reported_ stays empty
    // and its KeyFailed() is false; outside any operation op is null and every call reports.
    TStoreOperation* op = current;
    while (op && op->outer_) // the outermost operation is the one the operator started
        op = op->outer_;
    if (op) {
        if (op->reported_.contains(key))
            return;
        op->reported_.insert(key);
    }
    if (Reporter())
        Reporter()(op ? op->context_ : nullptr, KeyFailureText(key));
    else
        qWarning("%s", qPrintable(KeyFailureText(key)));
}

void WriteSetting(const QString& key, const QString& name, const QString& value)
{
    TRegistry reg(HKEY_CURRENT_USER);
    // With canCreate a missing key is acceptable, so a false result means the store itself cannot
    // be opened or written.
    if (reg.OpenKey(key, true))
        reg.WriteString(name, value);
    else
        TStoreOperation::ReportKeyFailure(key);
    reg.CloseKey();
}

void ReadSetting(const QString& key, const QString& name, QString& value)
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (reg.OpenKey(key, true)) {
        // Checked first so that a missing value leaves the caller's default in `value` instead of
        // an empty text.
        if (reg.ValueExists(name))
            value = reg.ReadString(name);
    } else {
        TStoreOperation::ReportKeyFailure(key);
    }
    reg.CloseKey();
}

QStringList TidySettingsStore()
{
    const QString aside = TRegistry::TidyHive(TRegRoot::CurrentUser);
    // Empty means nothing was moved aside, so there is no message.
    if (aside.isEmpty())
        return {};
    return {QStringLiteral("The settings file %1 is larger than %2 bytes and was not read; it is kept as %3, and "
                           "the console starts from its defaults.")
                .arg(TRegistry::HiveFileName(TRegRoot::CurrentUser))
                .arg(TRegistry::MaxHiveBytes)
                .arg(aside)};
}

QString KeepSettingsCopy(const QString& tag, const QString& why)
{
    const QFileInfo file(TRegistry::HiveFileName(TRegRoot::CurrentUser));
    // A missing or empty file gives no message and no copy, even though KeepHiveCopy would copy an
    // empty one.
    if (!file.isFile() || file.size() == 0)
        return {};
    const QString copy = TRegistry::KeepHiveCopy(TRegRoot::CurrentUser, tag);
    if (copy.isEmpty())
        return {};
    return QStringLiteral("%1; the settings file as it was is kept as %2.").arg(why, copy);
}
