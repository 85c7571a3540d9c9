// SPDX-License-Identifier: GPL-3.0-or-later
// The Tarmisk operator console.
//
// Before any window: the command line (--help and --version answer without
// a display), then whether a window can be shown at all (one line and exit
// status 1 when not, instead of Qt's abort). Then one console per user: a
// later start hands its log file to the running console and ends.
#include "commandline.h"
#include "comport.h"
#include "mainform.h"
#include "singleinstance.h"
#include "termsignals.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

void PrintLine(std::FILE* stream, const QString& text)
{
    std::fputs(qPrintable(QStringLiteral("tarmisk: %1\n").arg(text)), stream);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case TCommandLine::Help:
        std::fputs(qPrintable(CommandLineHelp(QStringLiteral("tarmisk"))), stdout);
        return 0;
    case TCommandLine::Version:
        std::fputs(qPrintable(CommandLineVersion()), stdout);
        return 0;
    case TCommandLine::Error:
        PrintLine(stderr, line.error);
        return 2;
    case TCommandLine::Run:
        break;
    }

    const TDisplayChoice display = ChooseDisplay(ProbeDisplay(arguments));
    if (!display.ok) {
        PrintLine(stderr, display.problem);
        return 1;
    }
    if (!display.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", display.platform.toLocal8Bit());

    QApplication app(argc, argv);
    // No display name: the platform would add it to every window title.
    QApplication::setApplicationName(QStringLiteral("tarmisk"));
    QApplication::setOrganizationName(QStringLiteral("Tarmisk"));
    QApplication::setDesktopFileName(QStringLiteral("org.tarmisk.Tarmisk"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The file is named for the running console, whose folder may differ.
    QStringList request;
    if (!line.logFile.isEmpty())
        request << QFileInfo(line.logFile).absoluteFilePath();
    TSingleInstance instance(ConsoleInstanceFolder(), ConsoleInstanceName());
    switch (instance.Claim(request)) {
    case TSingleInstance::HandedOver:
        if (!line.port.isEmpty())
            PrintLine(stderr, QStringLiteral("the console already runs and keeps its port; --port is not used"));
        return 0;
    case TSingleInstance::NoAnswer:
        PrintLine(stderr, QStringLiteral("another console runs for this user, but %1").arg(instance.ErrorString()));
        return 1;
    case TSingleInstance::Unavailable:
        PrintLine(stderr, QStringLiteral("runs without the one-console check: %1").arg(instance.ErrorString()));
        break;
    case TSingleInstance::Primary:
        if (!instance.ErrorString().isEmpty())
            PrintLine(stderr, instance.ErrorString());
        break;
    }

    TMainForm MainForm;
    // The port of the command line replaces the stored one, as a Setup
    // choice does; it is stored when the window closes.
    if (!line.port.isEmpty()) {
        TComPortSettings settings = MainForm.ComPort1.Settings();
        settings.port = line.port;
        try {
            MainForm.ComPort1.SetSettings(settings);
        } catch (const std::exception& e) {
            PrintLine(stderr, QString::fromLocal8Bit(e.what()));
        }
    }
    ServeLaterStarts(instance, MainForm);
    CloseOnTerminationSignals(&MainForm);
    MainForm.show();
    if (!line.logFile.isEmpty())
        OpenLogInConsole(MainForm, request.constFirst());
    return app.exec();
}
