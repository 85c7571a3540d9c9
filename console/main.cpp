// SPDX-License-Identifier: GPL-3.0-or-later
// The Tarmisk operator console.
#include "mainform.h"
#include "termsignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarmisk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarmisk"));
    QApplication::setOrganizationName(QStringLiteral("Tarmisk"));
    QApplication::setQuitOnLastWindowClosed(false);

    TMainForm MainForm;
    CloseOnTerminationSignals(&MainForm);
    MainForm.show();
    return app.exec();
}
