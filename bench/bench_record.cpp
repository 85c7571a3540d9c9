// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's writer: how many rows a second it takes to the disk, as a
// log and as CSV. Each case appends ROWS rows as fast as the caller can and
// stops the recording; the time runs from the first Append to the return of
// Stop (the file finished, synced and closed). The rows' texts are made
// before, so that the figure is the writer's and not the formatter's.
//
//   A  the recorder: rows queued by Append, written in batches by its
//      thread, each batch synced and then declared in the counts line.
//   B  the same bytes (the file A made) written with a plain QFile in one
//      go, synced once.
//
// Beside the rate: the longest single Append (the caller must never wait
// for the disk; on B the same loop putting the rows in a plain queue, which
// shows how long the machine itself holds a step up) and the file's size.
//
//   bench_record [--runs N] [--rows N]
#include "benchharness.h"
#include "recorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include <unistd.h>

namespace {

std::vector<TRecordRow> MakeRows(int n)
{
    std::vector<TRecordRow> rows;
    rows.reserve(std::size_t(n));
    for (int i = 1; i <= n; ++i) {
        TMeasurementSample s;
        s.distance = std::uint16_t(i * 37 % 65536);
        s.direction = std::uint8_t(1 + i / 25 % 2);
        s.temperature = std::uint8_t(40 + i % 50);
        s.current = std::uint16_t(i * 13 % 3000);
        s.wallMs = 1717000000000 + qint64(i) * 200;
        rows.push_back(RecordRowOf(s));
    }
    return rows;
}

TFigures Record(const QString& path, TRecordFormat format, const std::vector<TRecordRow>& rows)
{
    QFile::remove(path);
    TRecorder recorder([&rows](const TMeasurementSample& s) { return rows[std::size_t(s.monotonicNs)]; });
    const QString error = recorder.Start(path, format);
    if (!error.isEmpty()) {
        std::printf("    cannot record: %s\n", qPrintable(error));
        return {};
    }
    double longestAppend = 0;
    const auto from = TClock::now();
    TMeasurementSample s;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        s.monotonicNs = qint64(i);
        const auto a = TClock::now();
        recorder.Append(s);
        longestAppend = std::max(longestAppend, MsBetween(a, TClock::now()));
    }
    const QString stopped = recorder.Stop();
    const double ms = MsBetween(from, TClock::now());
    if (!stopped.isEmpty())
        std::printf("    stop: %s\n", qPrintable(stopped));
    return {{"rows/s", double(rows.size()) / (ms / 1000.0)},
            {"time ms", ms},
            {"append max ms", longestAppend},
            {"file MB", double(QFileInfo(path).size()) / 1e6}};
}

TFigures PlainWrite(const QString& path, const QByteArray& bytes, const std::vector<TRecordRow>& rows)
{
    // The caller's loop with the rows put in a plain queue instead: how long
    // one step takes on this machine anyway.
    double longestAppend = 0;
    {
        std::deque<TRecordRow> queue;
        for (const TRecordRow& row : rows) {
            const auto a = TClock::now();
            queue.push_back(row);
            longestAppend = std::max(longestAppend, MsBetween(a, TClock::now()));
        }
    }
    QFile::remove(path);
    const auto from = TClock::now();
    QFile f(path);
    bool ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
    ok = ok && ::fdatasync(f.handle()) == 0;
    f.close();
    const double ms = MsBetween(from, TClock::now());
    if (!ok)
        std::printf("    plain write failed: %s\n", qPrintable(f.errorString()));
    return {{"rows/s", double(rows.size()) / (ms / 1000.0)},
            {"time ms", ms},
            {"append max ms", longestAppend},
            {"file MB", double(bytes.size()) / 1e6}};
}

void Case(const char* name, TRecordFormat format, const QTemporaryDir& dir, const std::vector<TRecordRow>& rows,
          int runs)
{
    std::printf("\n%s, %zu rows\n", name, rows.size());
    const QString recorded = dir.filePath(QStringLiteral("recorded"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QByteArray bytes;
    TPairOptions options;
    options.runs = runs;
    const TPairResult r = RunPaired(
        options,
        [&](int) {
            const TFigures f = Record(recorded, format, rows);
            QFile file(recorded);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            return f;
        },
        [&](int) {
            if (bytes.isEmpty()) { // B ran first: the bytes come from a recording
                Record(recorded, format, rows);
                QFile file(recorded);
                if (file.open(QIODevice::ReadOnly))
                    bytes = file.readAll();
            }
            return PlainWrite(plain, bytes, rows);
        });
    PrintPaired(r, "recorder (Append .. Stop)", "plain QFile, same bytes in one go");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int runs = std::max(5, Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const int n = std::clamp(Option(args, QStringLiteral("--rows"), QStringLiteral("200000")).toInt(), 1,
                             int(RecordMaxRows));
    QTemporaryDir dir;
    std::printf("Recorder benchmark: a warm-up, then %d runs of each side, alternating; batches every %d ms or "
                "%d rows\n",
                runs, RecordBatchMs, RecordBatchRows);
    const std::vector<TRecordRow> rows = MakeRows(n);
    Case("log", TRecordFormat::Log, dir, rows, runs);
    Case("csv", TRecordFormat::Csv, dir, rows, runs);
    return 0;
}
