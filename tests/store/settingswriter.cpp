// SPDX-License-Identifier: GPL-3.0-or-later
// A writer of settings that never stops, for tests that kill it at random
// moments: "params" writes parameter set 1, 2, 3, ... (all fifteen values of
// set n are n) as the console's parameter write does; "port" stores the port
// settings as the console's close does, the port named /dev/ttyS<n>. After
// each write it prints n. The settings live below $XDG_CONFIG_HOME.
#include "comport.h"
#include "parameterfields.h"
#include "settings.h"
#include "settingsstore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool port = argc > 1 && QByteArray(argv[1]) == "port";
    TComPort comPort;
    for (int n = 1;; ++n) {
        try {
            if (port) {
                TComPortSettings s = comPort.Settings();
                s.port = QStringLiteral("/dev/ttyS%1").arg(n);
                s.baudRate = n % 2 ? br9600 : br19200;
                comPort.SetSettings(s);
                comPort.StoreSettings(stRegistry, Store::ComPortPath);
            } else {
                TStoreOperation op;
                for (const TParamFieldInfo& f : ParamFields())
                    WriteSetting(Store::ParameterKey, QString::fromLatin1(f.storeName), QString::number(n));
                WriteSetting(Store::ParameterKey, Store::ModeName, QString::number(n));
                op.Commit();
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "settingswriter: %s\n", e.what());
            return 1;
        }
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}
