// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of tarmisk-board.
#pragma once

#include "noise.h"
#include "scheduler.h"
#include "shaper.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TBoardOptions {
    QString link;  // empty: the default link in the runtime directory
    QString flash; // empty: the default flash file
    std::uint64_t seed = 1;
    TFaultOptions faults;
    TPureNoiseOptions pureNoise;
    TScheduleOptions schedule;
    QString sentLog; // empty: none
    QString sentMeasurements; // empty: none
    double hangupAfterS = 0; // 0: never
    // --baud-pace and --pure-noise line follow the rate the console set on
    // the line unless --baud fixes one.
    bool followLineRate = true;
    bool silent = false;
    bool verbose = false;
};

enum TParseResult {
    prRun,
    prHelp,  // message holds the help text
    prError, // message holds the complaint
};

// args as QCoreApplication::arguments() gives them (program name first).
TParseResult ParseBoardOptions(const QStringList& args, TBoardOptions& options, QString& message);
