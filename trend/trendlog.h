// SPDX-License-Identifier: GPL-3.0-or-later
// An opened measurement log as trend points.
//
// The grid's first row holds the header texts; the columns are found by
// them ("Date", "Time", "Distance", "Direction", "Amperage", "Temperature"),
// else taken in that order. The texts are those the board's logger writes:
// date "dd.MM.yyyy" (or "yyyy-MM-dd"), time "hh:mm:ss" (local time), distance in mm ("4.66"),
// direction "Up" or "Down" (or the board's 1 and 2; anything else keeps the
// direction before), amperage in A ("1.234"), temperature in degrees ("37",
// "24.5"); a comma serves as well as a point. A row whose date, time or a
// value does not parse is skipped.
//
// The logger writes several rows a second under the same time text: rows of
// one second are spread evenly over that second. Rows out of time order are
// put in order. Where more than LogGapSeconds pass between two rows the
// line breaks.
#pragma once

#include "logmodel.h"
#include "trendstore.h"

#include <optional>

inline constexpr double LogGapSeconds = 2.0;

struct TTrendLogSummary {
    qsizetype rows = 0;    // data rows in the grid (below the header)
    qsizetype points = 0;  // rows taken
    qsizetype skipped = 0; // rows with a text that does not parse
};

// Replaces the content of `store` with the log's rows.
TTrendLogSummary LoadTrendLog(const TLogData& log, TTrendStore& store);

// The parts, for the tests and for whoever reads the same texts.
// Seconds since the start of the day.
std::optional<int> ParseLogTime(const TLogCellText& text);
// Days since 1970-01-01.
std::optional<qint64> ParseLogDate(const TLogCellText& text);
std::optional<double> ParseLogNumber(const TLogCellText& text);
// tdUp, tdDown, or tdNone for anything else.
std::uint8_t ParseLogDirection(const TLogCellText& text);
