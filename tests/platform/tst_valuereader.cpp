/*
 * Tests ValueReader, which walks a text one value at a time. next() returns the following value,
 * atEnd() tells whether any value is left, and once the end is reached next() returns an empty
 * optional. The table sets out the value syntax: a comma or any line end closes a value, and a
 * value that opens with a double quote runs to the closing quote, across commas and line ends.
 */
#include "platform/valuereader.h"

#include <QtTest>

using namespace rumika;

class TestValueReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsValues_data();
    void readsValues();
};

void TestValueReader::readsValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("empty text") << "" << QStringList();
    QTest::newRow("CR LF lines") << "Ver10\r\n10\r\n" << QStringList{"Ver10", "10"};
    QTest::newRow("LF lines") << "Ver10\n10\n" << QStringList{"Ver10", "10"};
    QTest::newRow("CR lines") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("no trailing line end") << "a\r\nb" << QStringList{"a", "b"};
    // Empty lines give empty values, but a final line end starts no further value.
    QTest::newRow("empty lines are empty values") << "\r\n\r\na\r\n\r\n" << QStringList{"", "", "a", ""};
    QTest::newRow("lone empty line") << "\r\n" << QStringList{""};
    QTest::newRow("comma ends a value") << "a,b\r\nc" << QStringList{"a", "b", "c"};
    QTest::newRow("empty values between commas") << ",,\r\n" << QStringList{"", "", ""};
    // A trailing comma still opens a value after it, so "a," reads as "a" and an empty value,
    // unlike a trailing line end.
    QTest::newRow("comma at the very end") << "a," << QStringList{"a", ""};
    // Spaces and tabs are skipped only before a value starts; later blanks, and a full-width blank
    // even at the start, belong to the value.
    QTest::newRow("leading blanks skipped") << "  a\r\n\t b" << QStringList{"a", "b"};
    QTest::newRow("blanks after marker kept") << "%#$#$%  a" << QStringList{"%#$#$%  a"};
    QTest::newRow("trailing blanks kept") << "a  \r\n" << QStringList{"a  "};
    QTest::newRow("blank-only line") << "   \r\nb" << QStringList{"", "b"};
    QTest::newRow("full-width blank kept") << "\u3000a" << QStringList{"\u3000a"};
    QTest::newRow("quoted value") << "\"C:\\Photos\\\"\r\nx" << QStringList{"C:\\Photos\\", "x"};
    QTest::newRow("quoted value holds comma") << "\"a,b\",c" << QStringList{"a,b", "c"};
    // Anything after a closing quote, up to the next comma or line end, is dropped.
    QTest::newRow("rest after quote skipped") << "\"a\"bc,d\r\ne" << QStringList{"a", "d", "e"};
    QTest::newRow("blanks before quote") << "  \"a\"" << QStringList{"a"};
    QTest::newRow("quote runs over line ends") << "\"a\r\nb\"\r\nc" << QStringList{"a\r\nb", "c"};
    QTest::newRow("unclosed quote runs to the end") << "\"a\r\nb" << QStringList{"a\r\nb"};
    // A quote that is not the first character is ordinary text.
    QTest::newRow("quote inside value is text") << "a\"b\"\r\n" << QStringList{"a\"b\""};
    QTest::newRow("empty quotes") << "\"\"\r\nx" << QStringList{"", "x"};
}

void TestValueReader::readsValues()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    ValueReader reader(text);
    QStringList read;
    // Bounded, so a reader that stops advancing fails instead of hanging.
    for (int i = 0; i <= values.size() + 1 && !reader.atEnd(); ++i) {
        const std::optional<QString> value = reader.next();
        QVERIFY(value.has_value());
        read.append(*value);
    }
    QCOMPARE(read, values);
    QVERIFY(reader.atEnd());
    // Reading past the end keeps returning no value rather than an empty string.
    QVERIFY(!reader.next().has_value());
}

QTEST_APPLESS_MAIN(TestValueReader)
#include "tst_valuereader.moc"
