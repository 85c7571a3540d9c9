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
    attempt([&] { problems << TidySettingsStore(); });
    TStoreOperation op(panel.window());

    // First run: seed the marker and the defaults. A settings file that is
    // there without the marker has been damaged (its group name, say): it
    // is kept beside it first, so that the defaults overwrite no values
    // nobody can find again.
    QString first;
    attempt([&] { ReadSetting(ParameterKey, FirstName, first); });
    if (first != FirstText) {
        attempt([&] {
            const QString note = KeepSettingsCopy(
                QStringLiteral("damaged"),
                QStringLiteral("The settings had lost their first-run mark, so the parameters are set to their defaults"));
            if (!note.isEmpty())
                problems << note;
        });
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
    attempt([&] { op.Commit(); }); // the first-run defaults, if written

    return problems;
}
