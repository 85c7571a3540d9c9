// SPDX-License-Identifier: GPL-3.0-or-later
// The line meter's label rows: a value, its decimals and label pattern in a
// locale, and the label they give. Shared by the formatting suite
// (VrNumber::FormatLabel) and the meter's (TvrLineMeter::FormatLabel in the
// user's locale), which must agree on every row.
#pragma once

#include <QLocale>
#include <QString>
#include <QTest>

#include <limits>

// Adds the five columns and every row to the data table of the running test function, so it must
// be called from a _data slot; the formatting suite and the meter's suite both call it and so
// check the very same rows.
inline void AddLabelRows()
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // The two locales differ in the decimal separator; the German one also groups thousands with a
    // point, which the 1234567 row expects to be left out.
    const QLocale point(QLocale::English, QLocale::UnitedStates);
    const QLocale comma(QLocale::German, QLocale::Germany);
    const QString s = QStringLiteral("%s");

    QTest::newRow("point, 2 decimals") << point << 5.0 << 2 << s << "5.00";
    QTest::newRow("comma, 2 decimals") << comma << 5.0 << 2 << s << "5,00";
    QTest::newRow("point, no decimals") << point << 5.0 << 0 << s << "5";
    QTest::newRow("comma, no decimals") << comma << 5.0 << 0 << s << "5";
    QTest::newRow("text around the number") << comma << 2.5 << 1 << "I = %s A" << "I = 2,5 A";
    QTest::newRow("percent sign") << point << 50.0 << 0 << "%s %%" << "50 %";
    QTest::newRow("no thousands separator") << comma << 1234567.0 << 0 << s << "1234567";
    // Halves round away from zero: 2.5 gives 3 and -0.5 gives -1, where rounding half to even
    // would give 2 and -0.
    QTest::newRow("rounds half away from zero") << point << 2.5 << 0 << s << "3";
    QTest::newRow("negative half") << point << -0.5 << 0 << s << "-1";
    QTest::newRow("negative rounding to zero has no sign") << point << -0.4 << 0 << s << "0";
    // In binary, 0.15 is held a little below 0.15 and 3 * 0.1 a little above 0.3, yet the labels
    // are 0.2 and 0.3: the value is rounded as it is written in decimal.
    QTest::newRow("decimal as written") << point << 0.15 << 1 << s << "0.2";
    QTest::newRow("step sum") << point << 3 * 0.1 << 1 << s << "0.3";
    // At most 8 significant digits show: 123.456789 keeps 123.4568, more decimals are filled with
    // zeros, and 123456789, with 9 integer digits, turns to scientific form rounded to 8 digits,
    // 1.2345679E8.
    QTest::newRow("8 significant digits") << point << 123.456789 << 4 << s << "123.4568";
    QTest::newRow("zeros beyond the precision") << point << 123.456789 << 7 << s << "123.4567900";
    QTest::newRow("carry into a new digit") << point << 99.96 << 1 << s << "100.0";
    QTest::newRow("small value") << point << 0.004 << 2 << s << "0.00";
    QTest::newRow("8 integer digits") << point << 12345678.0 << 0 << s << "12345678";
    QTest::newRow("9 integer digits: scientific") << point << 123456789.0 << 0 << s << "1.2345679E8";
    QTest::newRow("scientific, comma") << comma << 1e20 << 2 << s << "1E20";
    QTest::newRow("negative decimals taken as 0") << point << 7.0 << -3 << s << "7";
    QTest::newRow("not a number") << point << kNaN << 0 << s << "NAN";
    QTest::newRow("infinity") << point << -std::numeric_limits<double>::infinity() << 0 << s << "-INF";
    // Patterns take printf-style width, left justification and precision on the formatted string:
    // 12.5 with one decimal is "12.5", and cut to 2 characters it is "12".
    QTest::newRow("width") << point << 5.0 << 0 << "[%3s]" << "[  5]";
    QTest::newRow("left-justified width") << point << 5.0 << 0 << "[%-3s]" << "[5  ]";
    QTest::newRow("precision cuts") << point << 12.5 << 1 << "%.2s" << "12";
    QTest::newRow("indexed argument twice") << point << 5.0 << 0 << "%0:s/%0:s" << "5/5";
    // patterns that do not take exactly one string argument show the number
    QTest::newRow("no argument") << point << 5.0 << 0 << "Amps" << "5";
    QTest::newRow("empty pattern") << point << 5.0 << 0 << "" << "5";
    QTest::newRow("two arguments") << point << 5.0 << 0 << "%s %s" << "5";
    QTest::newRow("integer argument") << point << 5.0 << 0 << "%d A" << "5";
    QTest::newRow("second argument by index") << point << 5.0 << 0 << "%1:s" << "5";
    QTest::newRow("dangling percent") << point << 5.0 << 0 << "%s %" << "5";
    QTest::newRow("star width") << point << 5.0 << 0 << "%*s" << "5";
    QTest::newRow("absurd width") << point << 5.0 << 0 << "%999999999s" << "5";
}
