// The command line of tarmisk-board.
#pragma once

#include "shaper.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TBoardOptions {
    QString link;  // empty: the default link in the runtime directory
    QString flash; // empty: the default flash file
    std::uint64_t seed = 1;
    TFaultOptions faults;
    double hangupAfterS = 0; // 0: never
    // --baud-pace follows the rate the console set on the line unless --baud
    // fixes one.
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
