// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter sets and the files that keep them.
//
// A parameter set is what the panel holds: the fourteen field texts exactly
// as they stand (so "70000" or a PWM down of "-100" comes back as it went),
// the mode and a note. A parameter file (".vcmpar") is UTF-8 JSON, indented
// by four blanks, one entry a line, always in this order so that two files
// compare line by line:
//
//     {
//         "format": "Tarmisk parameter set",
//         "version": 1,
//         "saved": "2024-05-02T14:03:11+02:00",
//         "note": "Bar 7, after the coil change",
//         "parameters": {
//             "High distance limit": "5000",
//             ...                          (the fourteen, in panel order)
//             "Current limit": "2000",
//             "Mode": "Oscillation"
//         }
//     }
//
// The parameters go by their names in the settings store. Every field text
// is a JSON string; the mode is "Single", "Repeat" or "Oscillation", or null
// when no mode was selected (loading such a set leaves the panel's mode as it
// is, as a dump with an unknown mode byte does). "saved" is ISO 8601 with the
// offset from UTC; "note" may be empty.
//
// Loading is strict: a file that is not exactly this (an entry missing,
// unknown or of the wrong type, a text with a control character, a mode or
// date that does not read, another version, a cut-off file, another kind of
// file, an empty file or one over MaxFileBytes) is refused whole, with a
// message naming the file and the entry.
#pragma once

#include "parameterfields.h"

#include <QDateTime>
#include <QString>

#include <array>

struct TParameterSet {
    std::array<QString, pfCount> texts; // the fields' texts, in TParamField order
    int mode = -1;                      // 0, 1, 2 (TSetPanel::ModeItems()); -1: none
    QString note;
    QDateTime saved; // when the file was saved; set by a load, ignored by a save

    // Texts and mode; the note and the date say nothing about the motor.
    bool SameParameters(const TParameterSet& other) const { return texts == other.texts && mode == other.mode; }
};

namespace ParamFile {
inline constexpr int Version = 1;
inline constexpr qint64 MaxFileBytes = 1024 * 1024;
inline const QString FormatName = QStringLiteral("Tarmisk parameter set");
inline const QString Suffix = QStringLiteral("vcmpar");
// For the file dialogs.
inline const QString DialogFilter = QStringLiteral("Parameter sets (*.vcmpar);;All files (*)");
} // namespace ParamFile

// Writes the set to `path` with the time of saving, through a temporary
// file beside it that replaces the old file only once it is complete: on a
// full disk or a crash the old file stays whole. Returns the error text, or
// an empty text when the file was written.
QString SaveParameterFile(const QString& path, const TParameterSet& set);

// Reads a parameter file into `set`. Returns the error text, naming the file
// and the entry, and leaves `set` untouched; or an empty text on success.
QString LoadParameterFile(const QString& path, TParameterSet& set);

// The file text SaveParameterFile writes, saved at `saved`.
QByteArray ParameterFileText(const TParameterSet& set, const QDateTime& saved);
// Reads a file text; `fileName` is only for the messages.
QString ParseParameterFile(const QByteArray& text, const QString& fileName, TParameterSet& set);
