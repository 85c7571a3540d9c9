// The log file reader on arbitrary bytes: it either refuses the file with a
// TLogError or gives a grid; such a grid, saved and read again, comes back
// the same, so whatever the operator opens survives a Save.
#include "logfile.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TLogData grid;
    try {
        grid = ParseLogBytes(bytes, QStringLiteral("fuzz.log"));
    } catch (const TLogError&) {
        return 0;
    }
    if (grid.ColCount() < 1 || grid.RowCount() < 1 || grid.ColCount() > LogMaxCols || grid.RowCount() > LogMaxRows)
        std::abort();
    const QByteArray saved = LogFileBytes(grid);
    try {
        if (!(ParseLogBytes(saved, QStringLiteral("fuzz.log")) == grid))
            std::abort();
    } catch (const TLogError&) {
        std::abort();
    }
    return 0;
}

extern "C" std::size_t TarmiskFuzzSeedCount()
{
    return 2;
}

extern "C" std::vector<std::uint8_t> TarmiskFuzzSeed(std::size_t k)
{
    TLogData grid = TLogData::Fresh();
    if (k == 1) {
        TLogBuilder b(6, 4);
        const char* row[] = {"12.12.2026", "12:00:01", "4.66", "Up", "1.234", "37"};
        for (int c = 0; c < 6; ++c) {
            b.SetColWidth(c, 100 + c);
            b.SetCell(0, c, grid.Cell(0, c));
            b.SetCell(1, c, QString::fromLatin1(row[c]));
        }
        b.SetCell(2, 0, QStringLiteral("two\r\nlines"));
        b.SetCell(3, 5, QStringLiteral("\u00b0C \u2192 \u03a9"));
        grid = b.Finish();
    }
    const QByteArray bytes = LogFileBytes(grid);
    return {bytes.begin(), bytes.end()};
}
