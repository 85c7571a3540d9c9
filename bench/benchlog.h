// SPDX-License-Identifier: GPL-3.0-or-later
// Realistic logs for the benchmarks: the header row of a fresh log sheet,
// then one measurement every 200 ms from 2026-12-12 14:03:27 on, with cells
// as the logger writes them: date "2026-12-12", time "14:03:27", distance
// with 2 decimals "17.17", "Up" or "Down", amperes with 3 decimals "1.234",
// temperature in whole degrees "61".
#pragma once

#include "logmodel.h"

#include <QDate>

#include <algorithm>
#include <cstdio>
#include <string_view>

// A grid of `rows` rows, the header row included (1,048,576 is the most).
inline TLogData MakeBenchLog(int rows)
{
    const TLogData fresh = TLogData::Fresh();
    TLogBuilder b(6, rows, qint64(rows) * 6 * 16 * 2);
    for (int c = 0; c < 6; ++c) {
        b.SetColWidth(c, fresh.ColWidth(c));
        b.SetCell(0, c, fresh.Cell(0, c));
    }
    char text[32];
    char16_t wide[32];
    auto put = [&](int r, int c, int n) {
        for (int i = 0; i < n; ++i)
            wide[i] = char16_t(static_cast<unsigned char>(text[i]));
        b.SetCell(r, c, std::u16string_view(wide, std::size_t(n)), true);
    };
    unsigned seed = 12345;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    const QDate first(2026, 12, 12);
    const long startSecond = 14 * 3600 + 3 * 60 + 27;
    double distance = 17.17;
    double amperes = 1.234;
    int temperature = 61;
    int lastDay = -1;
    char date[16] = {};
    for (int r = 1; r < rows; ++r) {
        const long s = startSecond + long(r - 1) / 5;
        const int day = int(s / 86400);
        if (day != lastDay) {
            lastDay = day;
            const QDate d = first.addDays(day);
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year(), d.month(), d.day());
        }
        put(r, 0, std::snprintf(text, sizeof text, "%s", date));
        put(r, 1, std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60));
        const double step = int(rnd() % 201) / 100.0 - 1.0;
        distance = std::clamp(distance + step, 0.0, 50.0);
        put(r, 2, std::snprintf(text, sizeof text, "%.2f", distance));
        put(r, 3, std::snprintf(text, sizeof text, "%s", step >= 0 ? "Up" : "Down"));
        amperes = std::clamp(amperes + int(rnd() % 201 - 100) / 1000.0, 0.0, 2.5);
        put(r, 4, std::snprintf(text, sizeof text, "%.3f", amperes));
        temperature = std::clamp(temperature + int(rnd() % 3) - 1, 40, 80);
        put(r, 5, std::snprintf(text, sizeof text, "%d", temperature));
    }
    return b.Finish();
}
