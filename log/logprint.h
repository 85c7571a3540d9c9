// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the log grid: every cell, the header row repeated at the top of
// each page, Tahoma 11 px. A grid too wide or too long for one page is cut
// into pages across and down: the pages of one band of rows come one after
// the other, left to right, then the next band.
#pragma once

#include "logmodel.h"

#include <QList>
#include <QSizeF>

#include <functional>
#include <vector>

class QFont;
class QPagedPaintDevice;
class QString;

// One printed page: grid rows [firstRow, endRow) below the header row, and
// columns [firstCol, endCol). A grid without data rows prints its header
// row alone (firstRow == endRow).
struct TLogPrintPage {
    int firstRow = 1;
    int endRow = 1;
    int firstCol = 0;
    int endCol = 0;
    bool operator==(const TLogPrintPage&) const = default;
};

// Cuts the grid into pages. Lengths are in one unit (pixels at 96 dpi):
// colWidths of every column, the height of a row, the printable area of a
// page (the last row of which is kept for the page number).
QList<TLogPrintPage> LogPrintPages(const std::vector<double>& colWidths, int rowCount, double rowHeight, QSizeF page);

// The printed width of each column: its widest text in the font plus the
// cell padding, never wider than maxWidth.
std::vector<double> LogPrintColumnWidths(const TLogData& data, const QFont& font, double maxWidth);

// Called after each printed page with the pages done and their number;
// returning false stops the print.
using TPrintProgress = std::function<bool(int done, int total)>;

// Prints the grid on a printer, or a PDF writer; outputFileName is the file
// it writes, if any, for the message when it cannot. The grid is drawn as
// lines once per page, the texts at their places. It touches no widget, so
// it may run on a thread of its own (a printer or PDF writer used by no
// other thread meanwhile). Throws TLogError when the printer cannot be
// started or fails, with the system's reason when it is a file; TLogCancelled
// when progress asked to stop (the printer has then been ended).
void PrintLog(const TLogData& data, QPagedPaintDevice& printer, const QString& outputFileName,
              const TPrintProgress& progress = {});
