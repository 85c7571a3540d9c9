// SPDX-License-Identifier: GPL-3.0-or-later
// Export of the log grid to an .xlsx workbook: every non-empty cell, the
// header row included, as text on the first sheet from A1 on.
#pragma once

#include "logfile.h"
#include "logmodel.h"

#include <QString>

#include <optional>

// What one sheet of the common spreadsheets can hold.
inline constexpr int XlsxMaxRows = 1048576;
inline constexpr int XlsxMaxCols = 16384;
inline constexpr qsizetype XlsxMaxCellChars = 32767;

// The chosen name with ".xlsx" added unless it already ends so.
QString XlsxFileName(const QString& chosen);

// The spreadsheet name of a cell: row 0, column 0 is "A1".
QString XlsxCellName(int row, int col);

// Reads the workbook at path back: every part must unpack to its recorded
// size and checksum, every XML part must close its root element, and the
// sheet must be there. Why it is not sound, as the operator is told, or
// nothing when it is.
std::optional<QString> XlsxFault(const QString& path);

// Writes the workbook. A target that is not a regular file (a folder, a
// named pipe, a device), a grid or a cell beyond what a sheet holds, and a
// cell a workbook cannot store, are refused before anything is written. The
// workbook is built beside the target, read back, and moved over it only
// once it is complete and sound, so a failure (a full disk included) or a
// cancel leaves an existing file as it was and no new file behind. Throws
// TLogError, whose text names the file and the system's reason, or
// TLogCancelled when progress answered false.
//
// progress is told the work done in thousandths (total 1000) every few
// thousand cells and reads, and 1000 once, just before the finished
// workbook replaces the target: the last moment a false answer keeps the
// target as it was. Packing the workbook, most of the time of a large
// export, tells nothing and cannot be stopped half way. The export touches
// nothing but data, which must stay unchanged while it runs, and its own
// files: it may run on a worker thread, progress being called there.
void ExportLogXlsx(const TLogData& data, const QString& name, const TLogProgress& progress = {});
