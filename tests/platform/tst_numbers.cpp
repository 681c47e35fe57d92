/*
 * Table-driven Qt tests pin down three number helpers. numericValue reads the leading decimal
 * number of a text and ignores what follows it. wholeNumberValue turns such a text into a long
 * long. roundHalfEven rounds a double. QtTest calls each _data slot first and then runs the slot
 * of the same name once per row.
 */
#include "platform/numbers.h"

#include <QtTest>

#include <limits>

using namespace rumika;

class TestNumbers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numericValue_data();
    void numericValue();
    void wholeNumberValue_data();
    void wholeNumberValue();
    void roundHalfEven_data();
    void roundHalfEven();
};

void TestNumbers::numericValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // Parsing stops at the first character that cannot continue the number, so trailing text is
    // dropped instead of turning the whole value into 0.
    QTest::newRow("digits then letters") << "12ab" << 12.0;
    QTest::newRow("decimal") << "1.5" << 1.5;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("leading blank") << " 7" << 7.0;
    QTest::newRow("leading tab") << "\t8" << 8.0;
    QTest::newRow("negative") << "-3" << -3.0;
    QTest::newRow("plus") << "+4" << 4.0;
    // A sign or a point with no digit is no number, and like plain letters it gives 0.
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("leading point") << ".25" << 0.25;
    QTest::newRow("trailing point") << "9." << 9.0;
    // A second point or a comma ends the number, so "1,000" reads as 1 and not as a
    // thousands-separated value.
    QTest::newRow("second point ends") << "1.2.3" << 1.2;
    QTest::newRow("comma ends") << "1,000" << 1.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("negative exponent") << "25E-1x" << 2.5;
    // An e counts as an exponent only when at least one digit follows it, with an optional sign
    // between; otherwise the number ends before the e.
    QTest::newRow("bare e is not an exponent") << "2e" << 2.0;
    QTest::newRow("e with sign only") << "2e+" << 2.0;
    // Leading blanks are skipped only before the sign, so a blank between sign and digits leaves
    // no number.
    QTest::newRow("blank after sign") << "- 3" << 0.0;
    QTest::newRow("point size") << "10" << 10.0;
    // Exponents outside the double range follow its limits: underflow gives 0 and overflow gives
    // positive infinity, which QCOMPARE matches exactly.
    QTest::newRow("exponent too small is 0") << "1e-400" << 0.0;
    QTest::newRow("exponent too large") << "1e400" << std::numeric_limits<double>::infinity();
}

void TestNumbers::numericValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(rumika::numericValue(text), value);
}

void TestNumbers::wholeNumberValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<long long>("value");
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2, not -3.
    QTest::newRow("2.5 to even 2") << "2.5" << 2LL;
    QTest::newRow("3.5 to even 4") << "3.5" << 4LL;
    QTest::newRow("1.5 to even 2") << "1.5" << 2LL;
    QTest::newRow("-2.5 to even -2") << "-2.5" << -2LL;
    QTest::newRow("262.5 to even 262") << "262.5" << 262LL;
    QTest::newRow("below half") << "2.49" << 2LL;
    QTest::newRow("above half") << "2.51" << 3LL;
    QTest::newRow("text after number") << "10pt" << 10LL;
    QTest::newRow("no number") << "大" << 0LL;
    // Values past the long long range saturate at its max or min instead of overflowing; "-1e999"
    // first parses to negative infinity.
    QTest::newRow("too large") << "1e30" << std::numeric_limits<long long>::max();
    QTest::newRow("too small") << "-1e999" << std::numeric_limits<long long>::min();
}

void TestNumbers::wholeNumberValue()
{
    QFETCH(QString, text);
    QFETCH(long long, value);
    QCOMPARE(rumika::wholeNumberValue(text), value);
}

void TestNumbers::roundHalfEven_data()
{
    QTest::addColumn<double>("input");
    QTest::addColumn<long long>("value");
    QTest::newRow("0.5") << 0.5 << 0LL;
    QTest::newRow("-0.5") << -0.5 << 0LL;
    QTest::newRow("-3.5") << -3.5 << -4LL;
    QTest::newRow("4.5") << 4.5 << 4LL;
    // NaN has no whole value and maps to 0, while infinity saturates like any out-of-range value.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0LL;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity()
                              << std::numeric_limits<long long>::max();
}

void TestNumbers::roundHalfEven()
{
    QFETCH(double, input);
    QFETCH(long long, value);
    QCOMPARE(rumika::roundHalfEven(input), value);
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
