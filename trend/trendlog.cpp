// SPDX-License-Identifier: GPL-3.0-or-later
#include "trendlog.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The text without blanks around it, as a range of positions.
struct TSpan {
    // Refers to the cell's text, which must outlive the span.
    const TLogCellText& text;
    qsizetype begin = 0;
    qsizetype end = 0;

    // Only spaces and tabs are cut: "  12\t" gives begin 2, end 4.
    explicit TSpan(const TLogCellText& t) : text(t), end(t.size)
    {
        while (begin < end && (text.At(begin) == u' ' || text.At(begin) == u'\t'))
            ++begin;
        while (end > begin && (text.At(end - 1) == u' ' || text.At(end - 1) == u'\t'))
            --end;
    }
    qsizetype Size() const { return end - begin; }
    // Position i of the trimmed text; callers keep i below Size().
    char16_t operator[](qsizetype i) const { return text.At(begin + i); }
};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Reads up to maxDigits digits at pos; -1 when there are none.
int ReadField(const TSpan& s, qsizetype& pos, int maxDigits)
{
    // Stops after maxDigits even when more digits follow, leaving pos on the next one: "123" with
    // 2 gives 12 and pos 2; the callers check what follows.
    int value = 0;
    int digits = 0;
    while (pos < s.Size() && digits < maxDigits && IsDigit(s[pos])) {
        value = value * 10 + int(s[pos] - u'0');
        ++pos;
        ++digits;
    }
    return digits ? value : -1;
}

// The row's fields, gathered cell by cell.
struct TRow {
    // Each field stays empty until its cell parses, and any empty field makes the row skipped.
    std::optional<qint64> day;
    std::optional<int> second;
    std::optional<double> value[TrendChannelCount];
    std::uint8_t direction = tdNone;
};

// Whole seconds; the fraction within the second is added when the points are stored.
struct TPoint {
    qint64 second; // seconds since epoch
    float value[TrendChannelCount];
    std::uint8_t direction;
};

} // namespace

std::optional<int> ParseLogTime(const TLogCellText& text)
{
    const TSpan s(text);
    qsizetype pos = 0;
    // Hours and minutes take one or two digits and seconds are optional: "7:05" gives 25500,
    // "07:05:30" gives 25530.
    const int h = ReadField(s, pos, 2);
    if (h < 0 || h > 23 || pos >= s.Size() || s[pos++] != u':')
        return std::nullopt;
    const int m = ReadField(s, pos, 2);
    if (m < 0 || m > 59)
        return std::nullopt;
    int sec = 0;
    // Anything after the minutes must be a colon and the seconds, up to the end of the text.
    if (pos < s.Size()) {
        if (s[pos++] != u':')
            return std::nullopt;
        sec = ReadField(s, pos, 2);
        if (sec < 0 || sec > 59 || pos != s.Size())
            return std::nullopt;
    }
    return h * 3600 + m * 60 + sec;
}

std::optional<qint64> ParseLogDate(const TLogCellText& text)
{
    // Day first ("12.12.2026", also with '/' or '-') or year first
    // ("2026-12-12").
    const TSpan s(text);
    qsizetype pos = 0;
    // The first separator fixes the one the second must match, so "12.12-2026" fails.
    auto separator = [&](char16_t* sep) {
        if (pos >= s.Size())
            return false;
        const char16_t c = s[pos++];
        if (c != u'.' && c != u'-' && c != u'/')
            return false;
        if (*sep && c != *sep)
            return false;
        *sep = c;
        return true;
    };
    char16_t sep = 0;
    int fields[3];
    int widths[3];
    for (int f = 0; f < 3; ++f) {
        if (f > 0 && !separator(&sep))
            return std::nullopt;
        const qsizetype at = pos;
        fields[f] = ReadField(s, pos, 4);
        widths[f] = int(pos - at);
        if (fields[f] < 0)
            return std::nullopt;
    }
    if (pos != s.Size())
        return std::nullopt;
    int y, m, d;
    // Only a four-digit year with a one- or two-digit day and month, at either end, is taken;
    // "12.12.26" fails.
    if (widths[0] == 4 && widths[1] <= 2 && widths[2] <= 2) {
        y = fields[0];
        m = fields[1];
        d = fields[2];
    } else if (widths[0] <= 2 && widths[1] <= 2 && widths[2] == 4) {
        d = fields[0];
        m = fields[1];
        y = fields[2];
    } else {
        return std::nullopt;
    }
    const QDate date(y, m, d);
    // QDate rejects days that do not exist, such as a 31st of February.
    if (!date.isValid())
        return std::nullopt;
    // Days since 1970-01-01: "02.01.1970" gives 1; earlier dates give negative days.
    return date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
}

std::optional<double> ParseLogNumber(const TLogCellText& text)
{
    // Powers of ten up to 1e15, indexed by the number of decimals, which the digit limit keeps at
    // 15 or less.
    static constexpr double Scale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const TSpan s(text);
    qsizetype pos = 0;
    bool negative = false;
    if (pos < s.Size() && (s[pos] == u'-' || s[pos] == u'+'))
        negative = s[pos++] == u'-';
    // At most 15 digits keep the mantissa exact in both int64 and double, and each power of ten is
    // exact too, so one division gives the nearest double: "-4,66" is 466 / 1e2, negated.
    std::int64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    while (pos < s.Size() && IsDigit(s[pos])) {
        mantissa = mantissa * 10 + (s[pos++] - u'0');
        ++digits;
        if (digits > 15)
            return std::nullopt;
    }
    if (pos < s.Size() && (s[pos] == u'.' || s[pos] == u',')) {
        ++pos;
        while (pos < s.Size() && IsDigit(s[pos])) {
            mantissa = mantissa * 10 + (s[pos++] - u'0');
            ++digits;
            ++decimals;
            if (digits > 15)
                return std::nullopt;
        }
    }
    // A text with no digit ("-", ",") or with anything left over (an exponent, a second sign)
    // fails; "5." and ".5" pass.
    if (!digits || pos != s.Size())
        return std::nullopt;
    const double value = double(mantissa) / Scale[decimals];
    return negative ? -value : value;
}

std::uint8_t ParseLogDirection(const TLogCellText& text)
{
    const TSpan s(text);
    auto is = [&](const char* word, qsizetype length) {
        if (s.Size() != length)
            return false;
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t c = s[i];
            // Only ASCII capitals are folded, so "UP" and "Down" match; the words are given in
            // lower case.
            if ((c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) != char16_t(word[i]))
                return false;
        }
        return true;
    };
    if (is("up", 2) || is("1", 1))
        return tdUp;
    if (is("down", 4) || is("2", 1))
        return tdDown;
    // Empty or unknown text, and "0", give tdNone, which the loader treats as keeping the
    // direction before.
    return tdNone;
}

TTrendLogSummary LoadTrendLog(const TLogData& log, TTrendStore& store)
{
    store.Clear();
    TTrendLogSummary summary;
    // An empty grid gives 0 rows, not -1.
    summary.rows = std::max(log.RowCount() - 1, 0);

    // Which column holds what: by the header texts, else in the usual order.
    enum { kDate, kTime, kDistance, kDirection, kAmperage, kTemperature, kFields };
    static const char* const names[kFields] = {"Date", "Time", "Distance", "Direction", "Amperage", "Temperature"};
    int field[kFields];
    for (int f = 0; f < kFields; ++f)
        field[f] = f;
    {
        int found[kFields];
        bool all = true;
        for (int f = 0; f < kFields; ++f) {
            found[f] = -1;
            // When a name appears in two columns, the later column wins.
            for (int c = 0; c < std::min(log.ColCount(), 64); ++c)
                if (log.Cell(0, c).trimmed().compare(QLatin1String(names[f]), Qt::CaseInsensitive) == 0)
                    found[f] = c;
            all = all && found[f] >= 0;
        }
        // Header columns are used only when all six names are found; otherwise the whole fixed
        // order applies.
        if (all)
            std::copy(std::begin(found), std::end(found), std::begin(field));
    }
    // Column to field, -1 for a column that feeds none.
    int fieldOfCol[64]; // the fields are looked for in the first 64 columns
    std::fill(std::begin(fieldOfCol), std::end(fieldOfCol), -1);
    for (int f = 0; f < kFields; ++f)
        if (field[f] < 64)
            fieldOfCol[field[f]] = f;

    // Local midnight of a day, asked of the time zone once per day and hour.
    std::unordered_map<qint64, qint64> hourStart; // (day * 24 + hour) -> seconds since epoch
    qint64 lastKey = -1;
    qint64 lastStart = 0;
    // The local time of an hour's start is asked of QDateTime once per day and hour and cached;
    // the seconds within the hour are added to it. Example: day 1, second 3725 gives key 25 and
    // that hour's start plus 125.
    auto epochSeconds = [&](qint64 day, int second) {
        const int hour = second / 3600;
        const qint64 key = day * 24 + hour;
        if (key != lastKey) {
            auto it = hourStart.find(key);
            if (it == hourStart.end()) {
                const QDate date = QDate(1970, 1, 1).addDays(day);
                it = hourStart.emplace(key, QDateTime(date, QTime(hour, 0)).toSecsSinceEpoch()).first;
            }
            lastKey = key;
            lastStart = it->second;
        }
        return lastStart + second % 3600;
    };
    // A log has the same date in row after row: read it again only when
    // the text changes.
    std::u16string lastDateText;
    std::optional<qint64> lastDate;
    auto date = [&](const TLogCellText& text) {
        // Compares the text character by character with the last date text; a text that did not
        // parse is remembered as not parsing too.
        const bool same = qsizetype(lastDateText.size()) == text.size && [&] {
            for (qsizetype i = 0; i < text.size; ++i)
                if (lastDateText[std::size_t(i)] != text.At(i))
                    return false;
            return true;
        }();
        if (!same) {
            lastDateText.resize(std::size_t(text.size));
            for (qsizetype i = 0; i < text.size; ++i)
                lastDateText[std::size_t(i)] = text.At(i);
            lastDate = ParseLogDate(text);
        }
        return lastDate;
    };

    std::vector<TPoint> points;
    points.reserve(std::size_t(summary.rows));
    // With -1, finish() gives nothing until a data row has begun.
    int currentRow = -1;
    TRow row;
    std::uint8_t direction = tdNone;
    auto finish = [&] {
        if (currentRow < 1)
            return;
        // A row missing its date, its time or any value is not taken and so counts as skipped.
        bool ok = row.day && row.second;
        for (const auto& v : row.value)
            ok = ok && v.has_value();
        if (!ok)
            return;
        // Only a taken row can change the direction carried on to later rows.
        if (row.direction != tdNone)
            direction = row.direction;
        TPoint p;
        p.second = epochSeconds(*row.day, *row.second);
        for (int k = 0; k < TrendChannelCount; ++k)
            p.value[k] = float(*row.value[k]);
        p.direction = direction;
        points.push_back(p);
    };
    // A row ends when a cell of another row comes, so each row's cells must come together.
    log.ForEachCell([&](int r, int c, const TLogCellText& text) {
        if (r != currentRow) {
            finish();
            currentRow = r;
            row = TRow();
        }
        // Header cells, columns past the first 64 and columns with no field are ignored.
        if (r < 1 || c >= 64 || fieldOfCol[c] < 0)
            return;
        switch (fieldOfCol[c]) {
        case kDate: row.day = date(text); break;
        case kTime: row.second = ParseLogTime(text); break;
        case kDistance: row.value[tcDistance] = ParseLogNumber(text); break;
        case kAmperage: row.value[tcCurrent] = ParseLogNumber(text); break;
        case kTemperature: row.value[tcTemperature] = ParseLogNumber(text); break;
        case kDirection: row.direction = ParseLogDirection(text); break;
        }
    });
    finish();
    summary.points = qsizetype(points.size());
    // Every data row that gave no point counts here.
    summary.skipped = summary.rows - summary.points;

    // The sort runs only when needed, and a stable one keeps the rows of one second in their order
    // in the log.
    if (!std::is_sorted(points.begin(), points.end(), [](const TPoint& a, const TPoint& b) { return a.second < b.second; }))
        std::stable_sort(points.begin(), points.end(),
                         [](const TPoint& a, const TPoint& b) { return a.second < b.second; });

    store.Reserve(qsizetype(points.size()));
    // Rows of one second spread over it; a break where rows pause.
    std::size_t i = 0;
    while (i < points.size()) {
        std::size_t j = i + 1;
        while (j < points.size() && points[j].second == points[i].second)
            ++j;
        // The k-th of count rows at one second goes to second + k / count: four rows at 100 give
        // 100, 100.25, 100.5 and 100.75.
        const double count = double(j - i);
        // The gap test uses the groups' whole seconds: 100 then 103 breaks, 100 then 102 does not,
        // since the pause must exceed 2.
        const bool gap = i > 0 && double(points[i].second - points[i - 1].second) > LogGapSeconds;
        for (std::size_t k = i; k < j; ++k) {
            const TPoint& p = points[k];
            // Only a group's first point starts the new segment.
            store.AppendPoint(double(p.second) + double(k - i) / count, p.value[tcDistance], p.value[tcCurrent],
                              p.value[tcTemperature], p.direction, k == i && gap);
        }
        i = j;
    }
    return summary;
}
