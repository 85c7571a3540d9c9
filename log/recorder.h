// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement recorder: every measurement the console publishes, one row
// each, into a file the operator names, while Record is on. Either a log
// file the Log tab opens (logfile.h) or a CSV file for spreadsheets and
// scripts.
//
// The texts of a row come from a formatter the owner gives: the console's
// own, so that a row holds the values the display showed, digit for digit.
// RecordRowOf is a plain one for tests and tools.
//
// Threads. Append runs on the owner's thread (the poll's, the user
// interface's) and only formats the row and queues it: it never waits for
// the disk. A writer thread of the recorder takes the queue every
// RecordBatchMs (sooner once RecordBatchRows are waiting) and writes it in
// one go; every RecordSyncMs it also syncs the file to the disk. The two share a lock only to put one row on
// the queue and to take the whole queue. What the writer has to tell (rows
// on the disk, a failure, the end of the grid) reaches the owner's thread as
// the signals below. A kill of the process loses the rows of the last
// RecordBatchMs and of the sync under way, no more.
//
// A log while it is recorded. A log file starts with its counts line, so the
// counts cannot simply be written last. They are written with the row count
// in seven digits with leading zeros ("6,0000042": the reader, and any plain
// integer parse, takes leading zeros) and rewritten in place, inside the
// first page, after each batch has been written. A log that ends
// at any moment (kill -9, a crash of the console) therefore declares no row
// it does not hold; rows written after the last counts line lie beyond the
// declared rows, and the reader skips them. The reader refuses a file whose
// last line has no line end, though, and a kill in the middle of a write
// leaves the file cut at a page boundary (the system copies a write page by
// page and gives up between two pages). So no line of a log crosses a page
// boundary: a line that would is moved to the next page, and the line before
// it fills the gap with leading zeros in its row number ("2,00000017,12.34",
// the same cell to any reader); where that line is already on the disk, a
// line of blanks, which the reader skips, fills the gap instead. Wherever
// the file is cut, it ends with a whole line and opens in the Log tab. (A
// cell text longer than a page would cross a boundary; display texts are
// far shorter.) A journal beside the file was the other way; it would have
// needed the Log tab to know of it and would leave two files to carry
// about.
//
// A CSV file while it is recorded: UTF-8 without a byte-order mark (every
// text the display shows is ASCII, and scripts read it plainly), lines ended
// by CR LF, a header line, fields separated by commas and quoted after
// RFC 4180 (a field holding a comma, a quote, CR or LF is put in quotes, its
// quotes doubled). The fields are the display's texts as they are: where the
// display writes a decimal comma ("12,34"), the field is quoted, and holds
// the digits the operator saw. A kill may leave its last line cut short.
//
// Creating the file never leaves anything half made: the header is written
// to a new file beside the target and synced, and only then is that file
// given the target's name (without replaceExisting only if the name is still
// free, so an existing file is never written over by the recorder itself).
// A failure leaves nothing at the path and an existing file as it was (only
// a crash in between would leave the hidden ".NAME.XXXXXXXX.part" beside).
//
// A failed write (a full or failing disk, a file-size limit) ends the
// recording at once: the file is cut back to the last whole batch, which its
// counts declare, and Failed is raised once with the file and the system's
// reason. Rows appended after it are dropped at once.
#pragma once

#include "measurementsample.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

enum class TRecordFormat {
    Log, // the Log tab's file (logfile.h)
    Csv, // comma-separated values
};

// The six texts of one row, in the order of the columns.
struct TRecordRow {
    QString date;
    QString time;
    QString distance;
    QString direction;
    QString amperage;
    QString temperature;

    friend bool operator==(const TRecordRow&, const TRecordRow&) = default;
};

using TRecordFormatter = std::function<TRecordRow(const TMeasurementSample&)>;

// A plain row: wallMs in local time as dd.MM.yyyy and hh:mm:ss, the distance
// in millimetres with two decimals (rounded half up), "Up", "Down" or "-",
// the current in amperes in its shortest form with a decimal point, the
// temperature in whole degrees.
TRecordRow RecordRowOf(const TMeasurementSample& sample);

// The captions of the header row, as a fresh log sheet has them.
TRecordRow RecordHeaderRow();

// The writer takes the queue at least this often...
inline constexpr int RecordBatchMs = 500;
// ...and at once when this many rows wait.
inline constexpr int RecordBatchRows = 4096;
// The most time between two syncs of the rows to the disk itself (a kill
// of the program loses nothing the writer wrote; a power cut may lose what
// was written since the last sync).
inline constexpr int RecordSyncMs = 5000;
// The most rows a recording holds: a log grid's rows less the header row.
inline constexpr qint64 RecordMaxRows = 1048576 - 1;

// The operator's texts.
// Recording stopped: cannot write file "NAME". REASON N rows were recorded.
QString RecordWriteFailedText(const QString& name, const QString& reason, qint64 rows);
// Recording stopped: file "NAME" holds N measurements, the most a log holds.
QString RecordFullText(const QString& name, qint64 rows);

class TRecorder : public QObject {
    Q_OBJECT
public:
    explicit TRecorder(TRecordFormatter formatter = RecordRowOf, QObject* parent = nullptr);
    // Stops a recording that still runs, finishing its file.
    ~TRecorder() override;

    // Creates the file and starts recording into it. Empty on success, else
    // the text to show (LogCannotCreateText: the file and the system's
    // reason), with nothing created. An existing file is replaced only with
    // replaceExisting (the console asks the operator first), and only once
    // the new file stands; without it an existing file is refused ("File
    // exists"). A symbolic link is followed. Refused while recording.
    QString Start(const QString& path, TRecordFormat format, bool replaceExisting = false);

    // Queues one row; returns at once. False (and the row dropped) when not
    // recording. The row that reaches RecordMaxRows ends the recording:
    // LimitReached follows once it is on the disk.
    bool Append(const TMeasurementSample& sample);

    // Writes what waits, finishes the file (final counts, synced, closed)
    // and ends the recording. Waits for the writer: at most one batch. Empty
    // on success, else RecordWriteFailedText of a write that failed and was
    // not yet told by Failed (which is not raised after Stop, nor is
    // LimitReached). Empty as well when nothing is recorded.
    QString Stop();

    bool IsRecording() const { return recording_; }
    QString Path() const { return path_; }
    TRecordFormat Format() const { return format_; }
    // Rows appended since Start (queued or written).
    qint64 RowsAppended() const { return appended_; }
    // Rows on the disk, as last told by RowsWritten (or Stop).
    qint64 RowsOnDisk() const { return onDisk_; }

    // For tests, taking effect at the next Start: the most rows a recording
    // takes (RecordMaxRows), the time between batches (RecordBatchMs).
    void SetRowLimit(qint64 rows) { rowLimit_ = rows; }
    void SetBatchMs(int ms) { batchMs_ = ms; }

signals:
    // A batch is on the disk (and, for a log, declared in its counts).
    void RowsWritten(qint64 rows);
    // A write failed and the recording ended: RecordWriteFailedText.
    void Failed(const QString& text);
    // The recording holds the most rows it may and has ended: RecordFullText.
    void LimitReached(const QString& text);

private:
    struct TShared;
    // Joins the writer and takes its result; the recording is over.
    QString Finish();
    // The writer's news, on the owner's thread.
    void OnWritten(quint64 session, qint64 rows);
    void OnEnded(quint64 session, const QString& failure, bool full);

    TRecordFormatter formatter_;
    std::shared_ptr<TShared> shared_;
    std::thread writer_;
    quint64 session_ = 0;
    bool recording_ = false;
    QString path_;
    TRecordFormat format_ = TRecordFormat::Log;
    qint64 appended_ = 0;
    qint64 onDisk_ = 0;
    qint64 rowLimit_ = RecordMaxRows;
    qint64 limit_ = RecordMaxRows; // of the running recording
    int batchMs_ = RecordBatchMs;
};
