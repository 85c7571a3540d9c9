#include "settingsstore.h"

#include "advspinedit.h"
#include "comport.h"
#include "parameterfields.h"
#include "prompt.h"
#include "radiogroup.h"
#include "registry.h"
#include "setpanel.h"
#include "strtoint.h"

namespace {
TStoreOperation* current = nullptr;

QString KeyFailureText(const QString& key)
{
    return QStringLiteral("Error opening/creating key : ") + key;
}
} // namespace

TStoreOperation::TStoreOperation(QWidget* parent)
    : outer_(current)
    , parent_(parent)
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
    Prompt().Message(op ? op->parent_ : nullptr, KeyFailureText(key));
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

void LoadParameters(TSetPanel& panel, TComPort& port)
{
    QWidget* window = panel.window();
    TStoreOperation op(window);
    QStringList problems;
    const auto attempt = [&problems](auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            const QString text = ErrorBoxText(ExceptionText(e));
            if (!problems.contains(text))
                problems << text;
        }
    };
    using namespace Store;

    // First run: seed the marker and the defaults.
    QString first;
    attempt([&] { ReadSetting(ParameterKey, FirstName, first); });
    if (first != FirstText) {
        attempt([&] {
            WriteSetting(ParameterKey, FirstName, FirstText);
            for (const TParamFieldInfo& f : ParamFields())
                WriteSetting(ParameterKey, QString::fromLatin1(f.storeName), DefaultValue);
            WriteSetting(ParameterKey, ModeName, DefaultMode);
        });
    }

    // The texts go in as stored, unvalidated; a missing value leaves the field
    // empty, and so does one that cannot be read.
    for (TParamField f : LoadOrder()) {
        QString text;
        attempt([&] { ReadSetting(ParameterKey, QString::fromLatin1(ParamFields()[f].storeName), text); });
        panel.Field(f).SetText(text);
    }

    attempt([&] {
        QString mode;
        ReadSetting(ParameterKey, ModeName, mode);
        panel.Mode().SetItemIndex(StrToInt(mode));
    });

    attempt([&] { port.LoadSettings(stRegistry, ComPortPath); });

    if (!problems.isEmpty())
        Prompt().Error(window, problems.join(QLatin1Char('\n')));
}
