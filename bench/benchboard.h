// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated board for the benchmarks: tarmisk-board started with its
// link and flash file in a folder of the benchmark's own, and stopped, which
// closes its pseudo-terminal as a pulled cable does.
#pragma once

#include "benchharness.h"
#include "mainform.h"
#include "vrshadowbutton.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>

// The tarmisk-board program: --board PATH, else $TARMISK_BOARD, else
// ../tools/board/tarmisk-board beside this program.
inline QString BoardProgram(const QStringList& args)
{
    QString program = Option(args, QStringLiteral("--board"), qEnvironmentVariable("TARMISK_BOARD"));
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/board/tarmisk-board");
    return QFileInfo(program).isExecutable() ? program : QString();
}

class TBoardProcess {
public:
    TBoardProcess(const QString& program, const QString& folder) : program_(program), folder_(folder) {}
    ~TBoardProcess() { Hangup(); }

    // Starts a board and waits for its link; false when it did not come.
    bool Start(const QStringList& extra = {})
    {
        static int n = 0;
        ++n;
        link_ = folder_ + QStringLiteral("/board-%1").arg(n);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program_, QStringList{QStringLiteral("--link"), link_, QStringLiteral("--flash"),
                                              folder_ + QStringLiteral("/flash-%1.json").arg(n)}
                                     + extra);
        return process_.waitForStarted(5000) && WaitUntil([this] { return QFileInfo::exists(link_); }, 5000);
    }
    // Stops the board: its end of the line closes.
    void Hangup()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QString Link() const { return link_; }
    qint64 Pid() const { return process_.processId(); }

private:
    QString program_;
    QString folder_;
    QString link_;
    QProcess process_;
};

// The console's main window on `link`, shown, its Connect clicked; null
// (and a line printed) when the board does not acknowledge the connect.
inline std::unique_ptr<TMainForm> ConnectedConsole(const QString& link)
{
    auto form = std::make_unique<TMainForm>();
    TComPortSettings s = form->ComPort1.Settings();
    s.port = link;
    form->ComPort1.SetSettings(s);
    form->show();
    RunLoopFor(300);
    form->Connect->click();
    if (!WaitUntil([&] { return form->IndicatorConnected(); }, 5000)) {
        std::printf("    the board did not acknowledge the connect\n");
        return nullptr;
    }
    return form;
}
