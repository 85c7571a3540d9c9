// SPDX-License-Identifier: GPL-3.0-or-later
// The log file: UTF-16 little-endian with a byte-order mark, lines ended by
// CR LF.
//
//   6,2                  column count, row count (the header row counts)
//   cw 0,160             one width line per column: index, width in pixels
//   ...
//   0,0,Date             one line per non-empty cell, row by row from row 0:
//   ...                  column index, row index, text
//
// A cell text that holds a carriage return is written with each CR as code 9,
// each LF as code 8 and each NUL as code 1. Reading turns them back and keeps
// only the text before the first carriage return.
//
// The reader trusts nothing in the file: a counts line that is missing, not
// numeric, not positive or beyond the grid limits, a file without the
// byte-order mark, a truncated file and a line longer than LogMaxLineChars
// are refused with an error naming the file (and the line). Width and cell
// lines outside the declared grid, and lines that parse as nothing, are
// skipped. The file is read in chunks of 1 MiB and a line is kept only once
// its end is found within the limit, so memory grows with what the grid
// keeps, never with the file's size or its declared counts.
//
// Only regular files are read, written over or exported to: a folder, a
// named pipe, a device or a socket is refused at once, before anything is
// read or written (a named pipe is opened without waiting for a writer).
#pragma once

#include "logmodel.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

// A failure to read or write a log, with the text the operator is shown.
class TLogError : public std::runtime_error {
public:
    explicit TLogError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The longest line a log file holds, its CR LF not counted: the most a
// spreadsheet cell holds. A longer line is refused before it is kept.
inline constexpr qsizetype LogMaxLineChars = 32767;

// Thrown when the progress callback asks to stop a load or an export.
struct TLogCancelled {};

// Called now and then while a file loads, with the bytes read so far and the
// file size (or while a workbook is exported, with the work done and the
// work in all); returning false stops it (TLogCancelled is thrown).
using TLogProgress = std::function<bool(qint64 done, qint64 total)>;

// The operator's texts.
QString LogCannotOpenText(const QString& name, const QString& reason);   // Cannot open file "NAME". REASON
QString LogCannotCreateText(const QString& name, const QString& reason); // Cannot create file "NAME". REASON
QString LogNoDataText(const QString& name);                              // File contains no data or corrupt file NAME
// File NAME: line N is longer than 32767 characters, the most a log line
// holds (and, when the line holds a bare LF, that the lines end so).
QString LogLineTooLongText(const QString& name, qint64 line, bool bareLineFeed);

// Refuses to write over name unless it is missing or a regular file (a
// symbolic link counts as what it points to): a folder, a named pipe, a
// device or a socket throws TLogError with LogCannotCreateText and the
// reason. Never opens the file, so it cannot wait on a pipe.
void CheckLogTarget(const QString& name);

// Reads a log file into a new grid. Throws TLogError or TLogCancelled.
TLogData ReadLogFile(const QString& name, const TLogProgress& progress = {});
// The same from bytes in memory; name is only used in error texts.
TLogData ParseLogBytes(const QByteArray& bytes, const QString& name);

// Writes the grid to a log file through QSaveFile: on any failure the file
// that was there before is left as it was. Throws TLogError.
void WriteLogFile(const TLogData& data, const QString& name);
// The bytes WriteLogFile writes.
QByteArray LogFileBytes(const TLogData& data);
