// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the instruments write them: the one decimal rounding every
// read-out goes through, fixed-point text, the line meter's labels, the
// seven-segment digits' text and the thermometer's labels, and the three
// read-outs agreeing on how a value rounds.
#include "vrdigitgroup.h"
#include "vrnumberformat.h"
#include "vrthermometer.h"

#include "labelrows.h"

#include <QTest>

#include <limits>

namespace {

// Sets the default locale for the life of the object.
struct TLocaleScope {
    // Default-constructed before the constructor body runs, so it holds the default locale in
    // force before the change.
    QLocale saved;
    // Changes the process-wide default locale, which affects every QLocale built afterwards
    // without an explicit locale.
    explicit TLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    // Puts the earlier default back, so later test cases see the locale they started with.
    ~TLocaleScope() { QLocale::setDefault(saved); }
};

} // namespace

// Each private slot is one QTest case, run once for each row its _data partner adds.
class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    void roundDecimal_data();
    void roundDecimal();
    void fixedText_data();
    void fixedText();
    void formatLabel_data();
    void formatLabel();
    void digitText_data();
    void digitText();
    void thermoLabels_data();
    void thermoLabels();
    void readOutsRoundAlike_data();
    void readOutsRoundAlike();
};

// RoundDecimal's result is given as a sign, a digit string with no trailing zeros, and an
// exponent, with |value| = 0.digits × 10^exp. For example, 65.535 at 2 places becomes 65.54, so
// the digits are "6554" and exp is 2 (0.6554 × 100). Zero has empty digits and exp 0.
void TestNumberFormat::roundDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<int>("significant");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<QString>("digits"); // |value| = 0.digits x 10^exp
    QTest::addColumn<int>("exp");
    // Passed as the significant-digit cap in every row except the one that tests the cap.
    const int all = VrNumber::kFaithfulDigits;

    QTest::newRow("zero") << 0.0 << 2 << all << false << "" << 0;
    QTest::newRow("negative zero has no sign") << -0.0 << 2 << all << false << "" << 0;
    QTest::newRow("whole") << 5.0 << 0 << all << false << "5" << 1;
    QTest::newRow("trailing zeros dropped") << 1.5 << 3 << all << false << "15" << 1;
    QTest::newRow("half away from zero") << 2.5 << 0 << all << false << "3" << 1;
    QTest::newRow("negative half away from zero") << -2.5 << 0 << all << true << "3" << 1;
    // The double nearest 0.15 lies just below it, yet the row expects 0.2. The same holds for
    // 2.675 and 1.005 below: rounding is expected on the value as written, half away from zero.
    QTest::newRow("0.15 as written") << 0.15 << 1 << all << false << "2" << 0;
    QTest::newRow("2.675 as written") << 2.675 << 2 << all << false << "268" << 1;
    QTest::newRow("board maximum 65.535") << 65.535 << 2 << all << false << "6554" << 2;
    QTest::newRow("1.005 as written") << 1.005 << 2 << all << false << "101" << 1;
    // 99.96 to 1 place is 100.0, so the digits are "1" and exp is 3 (0.1 × 1000).
    QTest::newRow("carry into a new digit") << 99.96 << 1 << all << false << "1" << 3;
    QTest::newRow("rounding to zero drops the sign") << -0.4 << 0 << all << false << "" << 0;
    QTest::newRow("below half the last place") << 0.004 << 2 << all << false << "" << 0;
    // 0.005 to 2 places is 0.01, so the digits are "1" and exp is -1 (0.1 × 0.1).
    QTest::newRow("half the last place") << 0.005 << 2 << all << false << "1" << -1;
    QTest::newRow("far below the last place") << 0.00004 << 2 << all << false << "" << 0;
    // 0.1 + 0.2 is not exactly 0.3 as a double. Even at 17 places, the noise past the faithful
    // digit count must not show.
    QTest::newRow("binary noise beyond 15 digits") << 0.1 + 0.2 << 17 << all << false << "3" << 0;
    // With 3 integer digits, the cap of 8 significant digits leaves only 5 places: 123.45679, so
    // the digits are "12345679" and exp is 3.
    QTest::newRow("significant digits cap the places") << 123.456789 << 7 << 8 << false << "12345679" << 3;
    QTest::newRow("huge") << 1e300 << 0 << all << false << "1" << 301;
    QTest::newRow("tiny") << 1e-300 << 2 << all << false << "" << 0;
    QTest::newRow("negative places taken as 0") << 7.5 << -2 << all << false << "8" << 1;
}

void TestNumberFormat::roundDecimal()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(int, significant);
    QFETCH(bool, negative);
    QFETCH(QString, digits);
    QFETCH(int, exp);
    const VrNumber::TDecimal d = VrNumber::RoundDecimal(value, places, significant);
    QCOMPARE(d.negative, negative);
    QCOMPARE(QString::fromStdString(d.digits), digits);
    QCOMPARE(d.exp, exp);
    // IsZero must hold exactly when no digits are left, which covers -0.0, -0.4 at 0 places and
    // the tiny rows.
    QCOMPARE(d.IsZero(), digits.isEmpty());
}

// FixedText writes a rounded decimal with exactly places digits after the given separator; the
// same places value goes to both calls.
void TestNumberFormat::fixedText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero with places") << 0.0 << 2 << "." << "0.00";
    QTest::newRow("no places, no separator") << 12.5 << 0 << "." << "13";
    QTest::newRow("below one") << 0.05 << 2 << "." << "0.05";
    QTest::newRow("negative, comma") << -1.5 << 2 << "," << "-1,50";
    // -0.001 rounds to zero, and zero carries no sign, so no minus appears.
    QTest::newRow("negative rounding to zero") << -0.001 << 2 << "." << "0.00";
    QTest::newRow("places beyond the digits") << 0.1 << 5 << "." << "0.10000";
    // Rounding leaves "1" with exp 21, so 20 zeros are filled in after it.
    QTest::newRow("integer digits beyond the digits") << 1e20 << 0 << "." << "100000000000000000000";
}

void TestNumberFormat::fixedText()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(VrNumber::FixedText(VrNumber::RoundDecimal(value, places), places, separator), text);
}

// The rows come from AddLabelRows; they must provide the locale, v, decimals, pattern and expected
// columns that formatLabel fetches.
void TestNumberFormat::formatLabel_data()
{
    AddLabelRows();
}

void TestNumberFormat::formatLabel()
{
    QFETCH(QLocale, locale);
    QFETCH(double, v);
    QFETCH(int, decimals);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(VrNumber::FormatLabel(v, decimals, pattern, locale), expected);
}

// digits counts the digit cells, not the point. So 5 digits with 2 decimals gives "000.00", and a
// value that will not fit gives dashes in the same shape. Without leadingZero, the leading zeros
// become blanks, but one zero before the point remains.
void TestNumberFormat::digitText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("leadingZero");
    QTest::addColumn<QString>("text");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    QTest::newRow("zero") << 0.0 << 5 << 2 << true << "000.00";
    QTest::newRow("half") << 0.5 << 5 << 2 << true << "000.50";
    QTest::newRow("rounded up") << 12.346 << 5 << 2 << true << "012.35";
    QTest::newRow("board maximum 65535 um") << 65535 / 1000.0 << 5 << 2 << true << "065.54";
    QTest::newRow("just below a half") << 65.5349 << 5 << 2 << true << "065.53";
    QTest::newRow("largest that fits") << 999.994 << 5 << 2 << true << "999.99";
    // 999.995 rounds to 1000.00, which needs 4 integer cells where only 3 exist.
    QTest::newRow("rounds past the digits") << 999.995 << 5 << 2 << true << "---.--";
    QTest::newRow("does not fit") << 123456.0 << 5 << 2 << true << "---.--";
    QTest::newRow("huge") << 1e300 << 5 << 2 << true << "---.--";
    QTest::newRow("tiny") << 1e-300 << 5 << 2 << true << "000.00";
    QTest::newRow("infinity") << inf << 5 << 2 << true << "---.--";
    QTest::newRow("nan") << nan << 5 << 2 << true << "---.--";
    QTest::newRow("blanks for zero") << 0.0 << 5 << 2 << false << "  0.00";
    QTest::newRow("blanks") << 12.346 << 5 << 2 << false << " 12.35";
    // The minus sign takes one of the 3 integer cells, leaving 2 for "01".
    QTest::newRow("negative") << -1.5 << 5 << 2 << true << "-01.50";
    QTest::newRow("negative, blanks") << -1.5 << 5 << 2 << false << " -1.50";
    QTest::newRow("negative rounding to zero") << -0.001 << 5 << 2 << true << "000.00";
    // -1000 would need the sign plus 4 digits in 3 cells.
    QTest::newRow("negative too long") << -1000.0 << 5 << 2 << true << "---.--";
    QTest::newRow("no decimals, half away from zero") << 7.5 << 3 << 0 << true << "008";
    QTest::newRow("no decimals, two and a half") << 2.5 << 3 << 0 << true << "003";
    // With 5 digits and 5 decimals requested, the text keeps one cell before the point: 4
    // decimals, so 0.12345 becomes "0.1235".
    QTest::newRow("decimals kept below digits") << 0.12345 << 5 << 5 << true << "0.1235";
    QTest::newRow("one digit") << 7.0 << 1 << 0 << true << "7";
}

void TestNumberFormat::digitText()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(int, decimals);
    QFETCH(bool, leadingZero);
    QFETCH(QString, text);
    QCOMPARE(DigitGroupText(value, digits, decimals, leadingZero), text);
}

// ThermoLabelText takes no locale, so each row's locale is made the default for the call. The
// number replaces %s in the format, and no grouping separator is added.
void TestNumberFormat::thermoLabels_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    const QLocale point(QLocale::English, QLocale::UnitedStates);
    const QLocale comma(QLocale::German, QLocale::Germany);
    QTest::newRow("plain") << point << 70.0 << 0 << "%s" << "70";
    QTest::newRow("decimals, point") << point << 70.0 << 1 << "%s" << "70.0";
    QTest::newRow("decimals, comma") << comma << 70.0 << 1 << "%s" << "70,0";
    QTest::newRow("no thousands separator") << comma << 1000.0 << 0 << "%s" << "1000";
    QTest::newRow("text around") << point << 90.0 << 0 << "%s °C" << "90 °C";
    // A format without %s comes back unchanged.
    QTest::newRow("no place for the number") << point << 90.0 << 0 << "deg" << "deg";
}

void TestNumberFormat::thermoLabels()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, format);
    QFETCH(QString, text);
    TLocaleScope scope(locale);
    QCOMPARE(ThermoLabelText(value, decimals, format), text);
}

// Each value goes through all three read-outs, which must give the same text.
void TestNumberFormat::readOutsRoundAlike_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    QTest::newRow("0.15 to 1 place") << 0.15 << 1 << "0.2";
    QTest::newRow("2.675 to 2 places") << 2.675 << 2 << "2.68";
    QTest::newRow("1.005 to 2 places") << 1.005 << 2 << "1.01";
    QTest::newRow("board maximum 65.535") << 65535 / 1000.0 << 2 << "65.54";
    QTest::newRow("12.346") << 12.346 << 2 << "12.35";
    QTest::newRow("2.5 to a whole") << 2.5 << 0 << "3";
    QTest::newRow("-0.5 to a whole") << -0.5 << 0 << "-1";
    QTest::newRow("-0.4 to a whole, no sign") << -0.4 << 0 << "0";
    QTest::newRow("3 x 0.1") << 3 * 0.1 << 1 << "0.3";
}

void TestNumberFormat::readOutsRoundAlike()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    // The thermometer label reads the default locale, so it is set to C to match the point used by
    // the other two calls.
    TLocaleScope scope(QLocale::c());
    // the line meter's label, the thermometer's label, the digits (without
    // their padding)
    QCOMPARE(VrNumber::FormatLabel(value, decimals, QStringLiteral("%s"), QLocale::c()), text);
    QCOMPARE(ThermoLabelText(value, decimals, QStringLiteral("%s")), text);
    // Five cells hold every row's value, and trimmed() removes the blanks that the false
    // leadingZero puts before it.
    QCOMPARE(DigitGroupText(value, 5, decimals, false).trimmed(), text);
}

// Runs the cases under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
