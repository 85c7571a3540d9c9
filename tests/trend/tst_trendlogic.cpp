// SPDX-License-Identifier: GPL-3.0-or-later
// The trend plot's logic without widgets: where the stream breaks, what the
// decimation keeps, and how log rows become points.
#include "logtesthelpers.h"
#include "trenddecimate.h"
#include "trendlog.h"
#include "trendstore.h"

#include <QTest>

#include <cmath>

namespace {

using TPauses = QMap<int, int>; // sample index -> extra milliseconds before it

// Nanoseconds per millisecond; sample times are counted in nanoseconds.
constexpr qint64 Ms = 1'000'000;
// Wall-clock milliseconds since 1970 at monotonic time 0.
constexpr qint64 StartWallMs = 1'700'000'000'000;

// The wall time follows the monotonic time exactly unless a test changes it; for example, 200 * Ms
// gives wallMs = StartWallMs + 200. Each value is narrowed to its field's type by a cast.
TMeasurementSample Sample(qint64 monotonicNs, int distanceUm, int direction = 1, int currentMa = 500,
                          int temperature = 30)
{
    TMeasurementSample s;
    s.distance = std::uint16_t(distanceUm);
    s.direction = std::uint8_t(direction);
    s.current = std::uint16_t(currentMa);
    s.temperature = std::uint8_t(temperature);
    s.monotonicNs = monotonicNs;
    s.wallMs = StartWallMs + monotonicNs / Ms;
    return s;
}

// A stream of n samples 200 ms apart, with the given pauses (index ->
// extra milliseconds before that sample) and breaks (BreakSeries() before
// that sample).
TTrendStore Stream(int n, const TPauses& pauses, const QList<int>& breaks = {})
{
    TTrendStore store;
    qint64 t = 0;
    for (int i = 0; i < n; ++i) {
        // Times add up: sample i lies (i + 1) * 200 ms plus every pause up to and including i
        // after the start.
        t += 200 * Ms + pauses.value(i) * Ms;
        if (breaks.contains(i))
            store.BreakSeries();
        // Distance cycles through 1000..5900 in steps of 100. Direction is 1 for samples 0-9, 2
        // for samples 10-19, and so on.
        store.Append(Sample(t, 1000 + (i % 50) * 100, i / 10 % 2 ? 2 : 1));
    }
    return store;
}

// Times on the axis are seconds since 1970 in doubles: good to a
// microsecond, not to the last digit.
#define COMPARE_TIME(actual, expected) QVERIFY2(std::abs((actual) - (expected)) < 1e-6, \
    qPrintable(QStringLiteral("%1 != %2").arg(actual, 0, 'f', 9).arg(expected, 0, 'f', 9)))

// No two joined points of a line lie on either side of a gap of the store.
void VerifyNoLineAcrossGaps(const TTrendStore& store, const TTrendLine& line)
{
    // A pair is only checked when both points have values, because a NaN breaks the line there.
    // The pair crosses a gap when its left point is at or before the last sample of one segment
    // (t[s - 1]) and its right point is at or after the first sample of the next (t[s]).
    const auto& t = store.Times();
    for (qsizetype i = 1; i < line.Size(); ++i) {
        if (std::isnan(line.value[std::size_t(i)]) || std::isnan(line.value[std::size_t(i - 1)]))
            continue;
        for (qsizetype s : store.SegmentStarts()) {
            const bool across = line.time[std::size_t(i - 1)] <= t[std::size_t(s - 1)] &&
                                line.time[std::size_t(i)] >= t[std::size_t(s)];
            if (across)
                QFAIL(qPrintable(QStringLiteral("a line joins %1 and %2 across the gap before point %3")
                                     .arg(line.time[std::size_t(i - 1)], 0, 'f', 3)
                                     .arg(line.time[std::size_t(i)], 0, 'f', 3)
                                     .arg(s)));
        }
    }
}

// The cells of one log row.
QStringList Row(const QString& date, const QString& time, const QString& distance, const QString& direction,
                const QString& amperage, const QString& temperature)
{
    // The order is that of Header and of the columns MakeRealisticLog writes.
    return {date, time, distance, direction, amperage, temperature};
}

const QStringList Header = {"Date", "Time", "Distance", "Direction", "Amperage", "Temperature"};

} // namespace

class TTrendLogicTest : public QObject {
    Q_OBJECT
private slots:
    void gaps_data();
    void gaps();
    void decimatedLinesNeverCrossAGap_data();
    void decimatedLinesNeverCrossAGap();
    void directionKeptWhenTheBoardSaysNothing();
    void wallClockSetBackDoesNotFoldTheTimeAxis();
    void fullStoreDropsTheOldest();
    void decimationKeepsPeaksAndBoundsThePoints();
    void columnsOnTheTimeGridStayWhenTheViewMovesLessThanOne();
    void splitByDirectionKeepsTheLineWhole();
    void logRows_data();
    void logRows();
    void logRowsOfOneSecondAreSpreadAndPausesBreak();
    void realisticLogIsTakenWhole();
};

void TTrendLogicTest::gaps_data()
{
    QTest::addColumn<TPauses>("pauses");
    QTest::addColumn<QList<int>>("breaks");
    QTest::addColumn<QList<qsizetype>>("starts");
    QTest::newRow("steady poll") << TPauses{} << QList<int>{} << QList<qsizetype>{};
    // This case and the next bracket the gap threshold: sample 5 comes 590 ms after sample 4 here
    // and 650 ms there, so the threshold lies between the two.
    QTest::newRow("late by 390 ms: 590 ms, no gap") << TPauses{{5, 390}} << QList<int>{} << QList<qsizetype>{};
    QTest::newRow("late by 450 ms: 650 ms, a gap") << TPauses{{5, 450}} << QList<int>{} << QList<qsizetype>{5};
    QTest::newRow("poll stopped for a minute") << TPauses{{7, 60000}, {30, 2000}} << QList<int>{}
                                               << QList<qsizetype>{7, 30};
    QTest::newRow("break on time") << TPauses{} << QList<int>{12} << QList<qsizetype>{12};
    // A break with no sample before it starts no segment.
    QTest::newRow("break before the first sample") << TPauses{} << QList<int>{0} << QList<qsizetype>{};
    // At sample 9 the pause and the break together make one start, not two.
    QTest::newRow("break and pause together") << TPauses{{9, 5000}} << QList<int>{9, 20}
                                              << QList<qsizetype>{9, 20};
}

void TTrendLogicTest::gaps()
{
    QFETCH(TPauses, pauses);
    QFETCH(QList<int>, breaks);
    QFETCH(QList<qsizetype>, starts);
    const TTrendStore store = Stream(40, pauses, breaks);
    QCOMPARE(store.Size(), 40);
    // SegmentStarts is copied into a QList so it compares with the expected list.
    QCOMPARE(QList<qsizetype>(store.SegmentStarts().begin(), store.SegmentStarts().end()), starts);
    // Times follow the monotonic clock.
    COMPARE_TIME(store.Times()[1] - store.Times()[0], 0.2);
}

void TTrendLogicTest::decimatedLinesNeverCrossAGap_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("columns");
    // 300 samples on 1000 columns means fewer samples than columns. The last case crowds several
    // gaps into each of 5 columns.
    QTest::newRow("every point drawn") << 300 << 1000;
    QTest::newRow("min and max per column") << 20000 << 300;
    QTest::newRow("several gaps in one column") << 20000 << 5;
}

void TTrendLogicTest::decimatedLinesNeverCrossAGap()
{
    QFETCH(int, samples);
    QFETCH(int, columns);
    TPauses pauses;
    // The pauses are spread across the stream, each at least 700 ms, which is above the 650 ms
    // that already makes a gap. With 300 samples that is indices 17, 43, ... 277, eleven pauses;
    // with 20000 it is thirteen. The break at the middle adds one more start.
    for (int i = 17; i < samples; i += samples / 13 + 3)
        pauses[i] = 700 + i % 3000;
    const TTrendStore store = Stream(samples, pauses, {samples / 2});
    QVERIFY(store.SegmentStarts().size() >= 10);
    const double span = store.LastTime() - store.FirstTime();
    // The whole stream, and a window inside it whose borders are cut.
    for (const auto& [from, to] : {std::pair{store.FirstTime(), store.LastTime()},
                                   std::pair{store.FirstTime() + span * 0.31, store.FirstTime() + span * 0.77}}) {
        const TTrendLine line = DecimateChannel(store, tcDistance, from, to, columns);
        QVERIFY(line.Size() > 0);
        VerifyNoLineAcrossGaps(store, line);
        // The split lines are checked too, since splitting adds joint points of its own.
        const TTrendDirectionLines split = SplitByDirection(line);
        for (const TTrendLine& l : split.lines)
            VerifyNoLineAcrossGaps(store, l);
    }
}

void TTrendLogicTest::directionKeptWhenTheBoardSaysNothing()
{
    TTrendStore store;
    // A 0 or an unknown byte (3, 255) keeps the direction before; 1 is up and 2 is down. Nothing
    // comes before the first byte, so it stays none.
    const int bytes[] = {0, 1, 0, 3, 2, 0, 255, 1};
    const std::uint8_t expected[] = {tdNone, tdUp, tdUp, tdUp, tdDown, tdDown, tdDown, tdUp};
    for (int i = 0; i < 8; ++i)
        store.Append(Sample((i + 1) * 200 * Ms, 4660, bytes[i]));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(int(store.Directions()[std::size_t(i)]), int(expected[i]));
    // 4660 in the sample gives 4.66 and 500 gives 0.5: distance and current are stored in
    // thousandths of the sample's units.
    QCOMPARE(store.Values(tcDistance)[0], 4.66f);
    QCOMPARE(store.Values(tcCurrent)[0], 0.5f);
    QCOMPARE(store.Values(tcTemperature)[0], 30.0f);
    // The first time is taken from the wall clock: StartWallMs in seconds plus 0.2.
    QCOMPARE(store.FirstTime(), double(StartWallMs) / 1000.0 + 0.2);
}

void TTrendLogicTest::wallClockSetBackDoesNotFoldTheTimeAxis()
{
    TTrendStore store;
    TMeasurementSample s = Sample(200 * Ms, 1000);
    store.Append(s);
    s = Sample(400 * Ms, 1000);
    s.wallMs -= 3600 * 1000; // the clock went back an hour
    store.Append(s);
    s = Sample(5000 * Ms, 1000); // after a pause, the clock is followed again
    s.wallMs -= 3600 * 1000;
    store.Append(s);
    // The second sample is an hour earlier by the wall clock, yet it stays 0.2 s after the first:
    // steps follow the monotonic clock.
    COMPARE_TIME(store.Times()[1] - store.Times()[0], 0.2);
    QVERIFY(store.Times()[2] >= store.Times()[1]);
    // The only start is the 4.6 s pause before the third sample; the clock jump made none.
    QCOMPARE(store.SegmentStarts().size(), std::size_t(1));
}

void TTrendLogicTest::fullStoreDropsTheOldest()
{
    // The store holds at most 64 samples.
    TTrendStore store(64);
    for (int i = 0; i < 200; ++i)
        store.Append(Sample((i + 1) * 200 * Ms + (i >= 190 ? 10000 * Ms : 0), i));
    QVERIFY(store.Size() <= 64);
    QCOMPARE(store.Size() + store.Dropped(), 200);
    QCOMPARE(store.Values(tcDistance).back(), 0.199f);
    // After the oldest samples are dropped, sample 190 sits 10 places from the end.
    QCOMPARE(QList<qsizetype>(store.SegmentStarts().begin(), store.SegmentStarts().end()),
             QList<qsizetype>{store.Size() - 10});
}

void TTrendLogicTest::decimationKeepsPeaksAndBoundsThePoints()
{
    // A million points of a slow wave with one-sample spikes here and there.
    TTrendStore store;
    // 2^20 samples 0.2 s apart; +30 spikes every 7919 samples and -30 spikes every 6007.
    const int n = 1048576;
    for (int i = 0; i < n; ++i) {
        float v = float(10 + 5 * std::sin(i * 1e-4));
        if (i % 7919 == 0)
            v += 30;
        if (i % 6007 == 0)
            v -= 30;
        store.AppendPoint(1e9 + i * 0.2, v, 0, 0, tdUp, false);
    }
    const int columns = 1500;
    // The view is cut 1000 s inside each end, so samples lie beyond both borders.
    const double from = store.FirstTime() + 1000;
    const double to = store.LastTime() - 1000;
    const TTrendLine line = DecimateChannel(store, tcDistance, from, to, columns);
    // The bound allows a lowest and a highest sample per column plus one point beyond each border.
    QVERIFY2(line.Size() <= 2 * columns + 2, qPrintable(QString::number(line.Size())));
    QVERIFY(line.Size() >= columns);
    // The line runs to both borders.
    QVERIFY(line.time.front() < from && line.time.back() > to);
    // Every column's lowest and highest sample are drawn.
    const auto& t = store.Times();
    const auto& v = store.Values(tcDistance);
    // The column is the floor of (t - from) * scale, capped at columns - 1 so that a sample
    // exactly at `to` falls in the last column.
    const double scale = double(columns) / (to - from); // as the decimation counts columns
    std::vector<float> lo(columns, 1e9f), hi(columns, -1e9f);
    for (int i = 0; i < n; ++i) {
        if (t[std::size_t(i)] < from || t[std::size_t(i)] > to)
            continue;
        const int c = std::min(int((t[std::size_t(i)] - from) * scale), columns - 1);
        lo[std::size_t(c)] = std::min(lo[std::size_t(c)], v[std::size_t(i)]);
        hi[std::size_t(c)] = std::max(hi[std::size_t(c)], v[std::size_t(i)]);
    }
    std::vector<float> drawnLo(columns, 1e9f), drawnHi(columns, -1e9f);
    for (qsizetype i = 0; i < line.Size(); ++i) {
        const double x = line.time[std::size_t(i)];
        if (x < from || x > to)
            continue;
        const int c = std::min(int((x - from) * scale), columns - 1);
        drawnLo[std::size_t(c)] = std::min(drawnLo[std::size_t(c)], float(line.value[std::size_t(i)]));
        drawnHi[std::size_t(c)] = std::max(drawnHi[std::size_t(c)], float(line.value[std::size_t(i)]));
    }
    for (int c = 0; c < columns; ++c) {
        QCOMPARE(drawnLo[std::size_t(c)], lo[std::size_t(c)]);
        QCOMPARE(drawnHi[std::size_t(c)], hi[std::size_t(c)]);
    }
    // Zoomed in to fewer points than columns, every point is drawn as it is.
    const TTrendLine close = DecimateChannel(store, tcDistance, 1e9 + 1000, 1e9 + 1100, columns);
    QCOMPARE(close.Size(), 501 + 2);
}

void TTrendLogicTest::columnsOnTheTimeGridStayWhenTheViewMovesLessThanOne()
{
    // An hour at 5 Hz of a noisy wave on 1000 columns (3.6 s each).
    TTrendStore store;
    for (int i = 0; i < 18000; ++i)
        store.AppendPoint(1.8e9 + i * 0.2, float(std::sin(i * 0.05) + (i * 7919 % 101) / 100.0), 0, 0, tdUp, false);
    const int columns = 1000;
    // to - from is 3528 s, so `width` is 3.528 s and `shift` is about 1.305 s. Points within two
    // widths of either border are left out of the comparison.
    const double from = store.FirstTime() + 3.6 * 10;
    const double to = from + 3600 - 3.6 * 20;
    const double width = (to - from) / columns;
    auto inside = [&](const TTrendLine& line) {
        std::vector<std::pair<double, double>> points;
        for (qsizetype i = 0; i < line.Size(); ++i)
            if (line.time[std::size_t(i)] >= from + 2 * width && line.time[std::size_t(i)] <= to - 2 * width)
                points.emplace_back(line.time[std::size_t(i)], line.value[std::size_t(i)]);
        return points;
    };
    const double shift = width * 0.37;
    const TTrendLine grid = DecimateChannel(store, tcDistance, from, to, columns, TTrendColumns::OnTimeGrid);
    const TTrendLine moved =
        DecimateChannel(store, tcDistance, from + shift, to + shift, columns, TTrendColumns::OnTimeGrid);
    // A view shifted against the grid can touch one column more, hence columns + 1 pairs plus the
    // two border points.
    QVERIFY(grid.Size() <= 2 * (columns + 1) + 2);
    QCOMPARE(inside(moved), inside(grid));
    // Counted from the view's border, the same move reshuffles the points.
    const TTrendLine view = DecimateChannel(store, tcDistance, from, to, columns);
    const TTrendLine viewMoved = DecimateChannel(store, tcDistance, from + shift, to + shift, columns);
    // Columns counted from the view's border move with it, so the same shift changes the interior
    // points.
    QVERIFY(inside(viewMoved) != inside(view));
}

void TTrendLogicTest::splitByDirectionKeepsTheLineWhole()
{
    TTrendLine line;
    const std::uint8_t d[] = {tdUp, tdUp, tdDown, tdDown, tdUp, tdNone};
    for (int i = 0; i < 6; ++i)
        line.Push(i, 10 + i, d[i]);
    // Where the direction changes at point k, point k - 1 also starts the new direction's line, so
    // that the lines meet.
    const TTrendDirectionLines s = SplitByDirection(line);
    // Up: 0 1, then a break, then 3 (the joint) and 4.
    const TTrendLine& up = s.lines[tdUp];
    QCOMPARE(up.Size(), 5);
    QCOMPARE(up.time[0], 0.0);
    QCOMPARE(up.time[1], 1.0);
    QVERIFY(std::isnan(up.value[2]));
    QCOMPARE(up.time[3], 3.0);
    QCOMPARE(up.time[4], 4.0);
    // Down starts at the joint 1 and runs to 3.
    const TTrendLine& down = s.lines[tdDown];
    QCOMPARE(down.Size(), 3);
    QCOMPARE(down.time.front(), 1.0);
    QCOMPARE(down.time.back(), 3.0);
    // None gets 4 (joint) and 5.
    QCOMPARE(s.lines[tdNone].Size(), 2);
}

void TTrendLogicTest::logRows_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("distance"); // of the first point
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("temperature");
    // 1 is up and 2 is down.
    QTest::addColumn<int>("direction"); // of the last point

    // Most datasets share this row's values, and so the expected first point 4.66, 1.234, 37.
    const QStringList good = Row("12.12.2026", "12:00:01", "4.66", "Up", "1.234", "37");
    QTest::newRow("as the logger writes") << QList<QStringList>{Header, good} << 1 << 4.66 << 1.234 << 37.0 << 1;
    // A decimal comma and blanks around the date and time are accepted.
    QTest::newRow("comma, blanks, temperature with a decimal")
        << QList<QStringList>{Header, Row(" 12.12.2026", "12:00:01 ", "4,66", "Down", "0,500", "24.5")} << 1 << 4.66
        << 0.5 << 24.5 << 2;
    QTest::newRow("date year first")
        << QList<QStringList>{Header, Row("2026-12-12", "12:00:01", "4.66", "Up", "1.234", "37")} << 1 << 4.66
        << 1.234 << 37.0 << 1;
    // "" and "?" keep the Up before them, so the last direction is 1 while all three rows count.
    QTest::newRow("direction not named keeps the one before")
        << QList<QStringList>{Header, good, Row("12.12.2026", "12:00:02", "4.70", "", "1.0", "37"),
                              Row("12.12.2026", "12:00:03", "4.71", "?", "1.0", "37")}
        << 3 << 4.66 << 1.234 << 37.0 << 1;
    // Every row here is skipped, each for the fault noted; the last for a temperature that is no
    // number.
    const QList<QStringList> bad = {
        Row("31.02.2026", "12:00:01", "4.66", "Up", "1.2", "37"),  // no such day
        Row("12.12.26", "12:00:01", "4.66", "Up", "1.2", "37"),    // short year
        Row("12.12-2026", "12:00:01", "4.66", "Up", "1.2", "37"),  // two separators
        Row("12.12.2026", "25:00:01", "4.66", "Up", "1.2", "37"),  // no such hour
        Row("12.12.2026", "12:00", "4.66x", "Up", "1.2", "37"),    // not a number
        Row("12.12.2026", "12:00:01", "", "Up", "1.2", "37"),      // no distance
        Row("12.12.2026", "12:00:01", "4.66", "Up", "1.2.3", "37"), // two points
        Row("", "", "", "", "", ""),                                // empty row
        Row("12.12.2026", "12:00:01", "4.66", "Up", "1.2", "warm"),
    };
    QList<QStringList> mixed = {Header, good};
    mixed += bad;
    QTest::newRow("bad rows skipped") << mixed << 1 << 4.66 << 1.234 << 37.0 << 1;
    // The columns come in reverse order and are still found by their header names.
    QTest::newRow("columns found by their header")
        << QList<QStringList>{{"Temperature", "Amperage", "Direction", "Distance", "Time", "Date"},
                              {"37", "1.234", "Down", "4.66", "12:00:01", "12.12.2026"}}
        << 1 << 4.66 << 1.234 << 37.0 << 2;
}

void TTrendLogicTest::logRows()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, points);
    TTrendStore store;
    const TTrendLogSummary summary = LoadTrendLog(MakeGrid(rows), store);
    QCOMPARE(summary.points, points);
    QCOMPARE(store.Size(), points);
    // summary.rows counts data rows below the header (5000 of a 5001-row grid below), and each is
    // either a point or skipped.
    QCOMPARE(summary.skipped, summary.rows - points);
    QFETCH(double, distance);
    QFETCH(double, current);
    QFETCH(double, temperature);
    QCOMPARE(store.Values(tcDistance)[0], float(distance));
    QCOMPARE(store.Values(tcCurrent)[0], float(current));
    QCOMPARE(store.Values(tcTemperature)[0], float(temperature));
    QTEST(int(store.Directions().back()), "direction");
    // Every dataset's first point is at 12.12.2026 12:00:01 local time, taken as seconds since
    // 1970.
    const QDateTime when(QDate(2026, 12, 12), QTime(12, 0, 1));
    QCOMPARE(store.FirstTime(), double(when.toSecsSinceEpoch()));
}

void TTrendLogicTest::logRowsOfOneSecondAreSpreadAndPausesBreak()
{
    // Five rows share 10:00:00 and are spread 0.2 s apart (0, 0.2 ... 0.8). 1 s to 2 s is no gap,
    // 2 s to 9 s is one, and the 5 s row is put in order before the 9 s row. That gives the values
    // 0-6, 8, 7.
    QList<QStringList> rows = {Header};
    for (int i = 0; i < 5; ++i)
        rows << Row("01.05.2024", "10:00:00", QString::number(i), "Up", "1", "30");
    rows << Row("01.05.2024", "10:00:01", "5", "Down", "1", "30");
    rows << Row("01.05.2024", "10:00:02", "6", "Down", "1", "30");
    rows << Row("01.05.2024", "10:00:09", "7", "Down", "1", "30"); // a pause: a new segment
    rows << Row("01.05.2024", "10:00:05", "8", "Down", "1", "30"); // out of order: put in place
    TTrendStore store;
    LoadTrendLog(MakeGrid(rows), store);
    QCOMPARE(store.Size(), 9);
    const double t0 = double(QDateTime(QDate(2024, 5, 1), QTime(10, 0)).toSecsSinceEpoch());
    const double expected[] = {0, 0.2, 0.4, 0.6, 0.8, 1, 2, 5, 9};
    const float values[] = {0, 1, 2, 3, 4, 5, 6, 8, 7};
    for (int i = 0; i < 9; ++i) {
        COMPARE_TIME(store.Times()[std::size_t(i)] - t0, expected[i]);
        QCOMPARE(store.Values(tcDistance)[std::size_t(i)], values[i]);
    }
    // Starts at 7 (5 s, after 3 s with no row) and at 8 (9 s, 4 s later).
    QCOMPARE(QList<qsizetype>(store.SegmentStarts().begin(), store.SegmentStarts().end()), (QList<qsizetype>{7, 8}));
}

void TTrendLogicTest::realisticLogIsTakenWhole()
{
    // MakeRealisticLog writes five rows per second, so spread at 0.2 s they join without gaps.
    const TLogData log = MakeRealisticLog(5000);
    TTrendStore store;
    const TTrendLogSummary summary = LoadTrendLog(log, store);
    QCOMPARE(summary.rows, 5000);
    QCOMPARE(summary.points, 5000);
    QCOMPARE(summary.skipped, 0);
    QVERIFY(store.SegmentStarts().empty());
    COMPARE_TIME(store.Times()[5] - store.Times()[0], 1.0);
    // Point 1 is the second data row, which is grid row 2 because row 0 is the header.
    QCOMPARE(store.Values(tcDistance)[1], log.Cell(2, 2).toFloat());
    // Row 7 has (7 / 7) % 2 = 1, which MakeRealisticLog writes as "Down".
    QCOMPARE(int(store.Directions()[7]), int(tdDown));
}

// No QApplication is made: these tests use no widgets.
QTEST_APPLESS_MAIN(TTrendLogicTest)
#include "tst_trendlogic.moc"
