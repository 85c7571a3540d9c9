// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "registry.h"

namespace {
TStoreOperation* current = nullptr;

TKeyFailureReporter& Reporter()
{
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
        if (reg.ValueExists(name))
            value = reg.ReadString(name);
    } else {
        TStoreOperation::ReportKeyFailure(key);
    }
    reg.CloseKey();
}
