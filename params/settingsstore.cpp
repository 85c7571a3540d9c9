// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsstore.h"

#include "advspinedit.h"
#include "comport.h"
#include "parameterfields.h"
#include "radiogroup.h"
#include "setpanel.h"
#include "settings.h"
#include "strtoint.h"

QStringList LoadParameters(TSetPanel& panel, TComPort& port)
{
    TStoreOperation op(panel.window());
    QStringList problems;
    const auto attempt = [&problems](auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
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

    return problems;
}
