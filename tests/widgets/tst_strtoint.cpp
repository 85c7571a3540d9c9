// SPDX-License-Identifier: GPL-3.0-or-later
// The text-to-integer conversion of the parameter fields and the number test
// of a paste.
#include "strtoint.h"

#include <QtTest>

class TestStrToInt : public QObject {
    Q_OBJECT
private slots:
    void converts_data();
    void converts();
    void failsWithItsMessage();
    void floatText_data();
    void floatText();
};

void TestStrToInt::converts_data()
{
    // The failing rows carry a value of 0, which converts() never reads because it compares values
    // only when ok is true.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("decimal") << "70000" << true << 70000;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("leading blanks") << "   42" << true << 42;
    QTest::newRow("plus sign") << "+5" << true << 5;
    QTest::newRow("minus sign") << "-100" << true << -100;
    QTest::newRow("blanks then sign") << "  -3" << true << -3;
    // A $, 0x or 0X prefix marks hex. It may follow leading blanks and a sign, so "-$10" gives
    // -16.
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("0x hex") << "0x1f" << true << 31;
    QTest::newRow("0X hex") << "0XFF9C" << true << 0xFF9C;
    QTest::newRow("negative hex") << "-$10" << true << -16;
    // Hex text takes the 32 bits as they stand, so FFFFFFFF is -1 as an int, while decimal text
    // above int max fails.
    QTest::newRow("hex uses all 32 bits") << "$FFFFFFFF" << true << -1;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);

    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("0x only") << "0x" << false << 0;
    // Only leading blanks are allowed: a trailing blank, a blank after the sign and a leading tab
    // all fail.
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("blank after sign") << "- 1" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    // Hex digits with no prefix fail.
    QTest::newRow("hex digit without prefix") << "1F" << false << 0;
    QTest::newRow("tab is no blank") << "\t1" << false << 0;
    QTest::newRow("above int max") << "2147483648" << false << 0;
    QTest::newRow("below int min") << "-2147483649" << false << 0;
    QTest::newRow("hex beyond 32 bits") << "$100000000" << false << 0;
    QTest::newRow("many digits") << "99999999999999999999999" << false << 0;
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\xd9\xa3") << false << 0;
}

void TestStrToInt::converts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // TryStrToInt reports failure as an empty optional. On success StrToInt must return the same
    // value; on failure it throws, which failsWithItsMessage checks.
    const auto v = TryStrToInt(text);
    QCOMPARE(v.has_value(), ok);
    if (ok) {
        QCOMPARE(*v, value);
        QCOMPARE(StrToInt(text), value);
    }
}

void TestStrToInt::failsWithItsMessage()
{
    try {
        StrToInt(QStringLiteral("12a"));
        QFAIL("no exception");
    } catch (const EConvertError& e) {
        // The message quotes the rejected text exactly as it was given.
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'12a' is not a valid integer value"));
    }
}

void TestStrToInt::floatText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isFloat");

    // IsFloatText is looser than the integer conversion: blanks on both sides, an exponent and a
    // leading or trailing point all pass, but hex, a lone point and a lone sign fail.
    QTest::newRow("integer") << "12" << true;
    QTest::newRow("fraction") << "1.5" << true;
    QTest::newRow("leading point") << ".5" << true;
    QTest::newRow("trailing point") << "5." << true;
    QTest::newRow("signed") << "-1.5" << true;
    QTest::newRow("exponent") << "1e3" << true;
    QTest::newRow("signed exponent") << "2.5E-3" << true;
    QTest::newRow("blanks around") << " 7 " << true;

    QTest::newRow("empty") << "" << false;
    QTest::newRow("point only") << "." << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("exponent without digits") << "1e" << false;
    QTest::newRow("letters") << "12abc" << false;
    QTest::newRow("hex") << "$10" << false;
    QTest::newRow("sign only") << "-" << false;
}

void TestStrToInt::floatText()
{
    QFETCH(QString, text);
    QFETCH(bool, isFloat);
    QCOMPARE(IsFloatText(text), isFloat);
}

QTEST_MAIN(TestStrToInt)
#include "tst_strtoint.moc"
