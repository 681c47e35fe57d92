/*
 * Tests the copies helpers that work on a copy count held as text. afterKey applies a step of 1,
 * -1 or 0, afterArrow adds a double delta, atClose normalises the text, and toPrint gives the long
 * long count. Numbers are read with the leading-number rules, halves round to even, and a computed
 * count below 1 is raised to 1.
 */
#include "print/copies.h"

#include <QTest>

using namespace rumika;

class TestCopies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void afterKey_data();
    void afterKey();
    void afterArrow_data();
    void afterArrow();
    void atClose_data();
    void atClose();
    void toPrint_data();
    void toPrint();
};

void TestCopies::afterKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("expected");
    QTest::newRow("up on 1") << "1" << 1 << "2";
    // Stepping down never goes below 1.
    QTest::newRow("down on 1 stays 1") << "1" << -1 << "1";
    QTest::newRow("down on 3") << "3" << -1 << "2";
    // A step up may pass 999; nothing caps the result.
    QTest::newRow("up on 999 passes the typing limit") << "999" << 1 << "1000";
    // A step of 0 rounds to a whole count with halves to even, and a step up starts from that
    // rounded value: 2.5 rounds to 2 and then becomes 3.
    QTest::newRow("other key: half goes to even 2.5") << "2.5" << 0 << "2";
    QTest::newRow("other key: half goes to even 3.5") << "3.5" << 0 << "4";
    QTest::newRow("up on 2.5 counts from 2") << "2.5" << 1 << "3";
    QTest::newRow("other key on 0 raises to 1") << "0" << 0 << "1";
    // With step 0, text that is empty or not wholly a number is left as typed; a real step reads
    // such text as 0 or its leading number and then raises the result to 1.
    QTest::newRow("other key leaves an empty text for retyping") << "" << 0 << "";
    QTest::newRow("other key leaves a non-number") << "12ab" << 0 << "12ab";
    QTest::newRow("up on an empty text") << "" << 1 << "1";
    QTest::newRow("down on a non-number") << "ab" << -1 << "1";
}

void TestCopies::afterKey()
{
    QFETCH(QString, text);
    QFETCH(int, step);
    QFETCH(QString, expected);
    QCOMPARE(copies::afterKey(text, step), expected);
}

void TestCopies::afterArrow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("delta");
    QTest::addColumn<QString>("expected");
    QTest::newRow("▼ on 5") << "5" << -2.0 << "3";
    // Arrows add the delta without rounding, so fractions survive, and a result below 1 is raised:
    // 2 - 2 = 0 becomes 1.
    QTest::newRow("▼ on 2 raises 0 to 1") << "2" << -2.0 << "1";
    QTest::newRow("▲ on 1") << "1" << 1.0 << "2";
    QTest::newRow("▲ on 1.5 keeps the fraction") << "1.5" << 1.0 << "2.5";
    QTest::newRow("▲ on 999") << "999" << 1.0 << "1000";
    QTest::newRow("▲ on 12ab counts from 12") << "12ab" << 1.0 << "13";
    QTest::newRow("▲ on a non-number counts from 0") << "ab" << 1.0 << "1";
    // Large results are written in plain decimal, not in exponent form.
    QTest::newRow("▲ on 999999 stays decimal") << "999999" << 1.0 << "1000000";
}

void TestCopies::afterArrow()
{
    QFETCH(QString, text);
    QFETCH(double, delta);
    QFETCH(QString, expected);
    QCOMPARE(copies::afterArrow(text, delta), expected);
}

void TestCopies::atClose_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Full-width digits and blanks are narrowed first. A text that then reads as below 1, or as no
    // number, becomes "1", while a fraction of at least 1 stays.
    QTest::newRow("full-width digit") << QStringLiteral("３") << "3";
    QTest::newRow("full-width digits") << QStringLiteral("１２") << "12";
    QTest::newRow("empty") << ""
                           << "1";
    QTest::newRow("zero") << "0"
                          << "1";
    QTest::newRow("below one") << "0.5"
                               << "1";
    QTest::newRow("a fraction stays") << "1.5"
                                      << "1.5";
    QTest::newRow("not a number") << "abc"
                                  << "1";
    QTest::newRow("full-width blank and digit") << QStringLiteral("　２") << " 2";
    // Narrowing works character by character: kanji stay, full-width katakana become half-width,
    // and voiced kana split into the base kana plus a separate mark, so one character can become
    // two.
    QTest::newRow("kanji has no narrow form") << QStringLiteral("２部") << QStringLiteral("2部");
    QTest::newRow("katakana narrowed, voiced ones split")
        << QStringLiteral("２ガパア") << QStringLiteral("2ｶﾞﾊﾟｱ");
}

void TestCopies::atClose()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(copies::atClose(text), expected);
}

void TestCopies::toPrint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<long long>("expected");
    QTest::newRow("1") << "1" << 1LL;
    // toPrint rounds halves to even and ignores trailing text after the number.
    QTest::newRow("1.5 goes to even 2") << "1.5" << 2LL;
    QTest::newRow("2.5 goes to even 2") << "2.5" << 2LL;
    QTest::newRow("3 and text") << "3x" << 3LL;
}

void TestCopies::toPrint()
{
    QFETCH(QString, text);
    QFETCH(long long, expected);
    QCOMPARE(copies::toPrint(text), expected);
}

QTEST_GUILESS_MAIN(TestCopies)
#include "tst_copies.moc"
