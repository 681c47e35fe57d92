/*
 * Tests the cp932 codec and the file helpers built on it. encode turns a QString into bytes and
 * reports through its bool out-parameter whether any character had to become '?'. decode turns
 * bytes back into text, putting U+FFFD for bytes it cannot read. encodeLines ends every line with
 * CR LF, and decodeLines accepts any line end. writeTextFile and readTextFile are run on files in
 * a TestHome, and the checks cover the bytes on disk and what stays untouched when a call fails.
 */
#include "platform/textcodec.h"

#include "testhome.h"

#include <QtTest>

using namespace rumika;

class TestTextCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodesKnownBytes_data();
    void encodesKnownBytes();
    void japaneseTextRoundTrips();
    void unencodableBecomesQuestionMark_data();
    void unencodableBecomesQuestionMark();
    void invalidBytesDecodeToReplacement_data();
    void invalidBytesDecodeToReplacement();
    void linesUseCrLf();
    void decodeLinesSplitsEveryLineEnd_data();
    void decodeLinesSplitsEveryLineEnd();
    void textFileRoundTrip();
    void textFileReplacesWhole();
    void writeToMissingFolderFails();
    void readMissingFileFails();
};

void TestTextCodec::encodesKnownBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Plain ASCII, backslash and tilde included, must pass through byte for byte.
    QTest::newRow("ascii") << QStringLiteral("Ver10,a\\~") << QByteArray("Ver10,a\\~");
    QTest::newRow("hiragana") << QStringLiteral("あ") << QByteArray("\x82\xA0");
    QTest::newRow("half-width katakana") << QStringLiteral("ｱ") << QByteArray("\xB1");
    QTest::newRow("NEC special") << QStringLiteral("①") << QByteArray("\x87\x40");
    QTest::newRow("IBM extension") << QStringLiteral("髙") << QByteArray("\xFB\xFC");
    QTest::newRow("full-width comma") << QStringLiteral("，") << QByteArray("\x81\x43");
    // Text from elsewhere carries the JIS forms; CP932 holds them at the code
    // points of their Microsoft look-alikes.
    QTest::newRow("wave dash 〜") << QStringLiteral("\u301C") << QByteArray("\x81\x60");
    QTest::newRow("fullwidth tilde ～") << QStringLiteral("\uFF5E") << QByteArray("\x81\x60");
    QTest::newRow("minus sign −") << QStringLiteral("\u2212") << QByteArray("\x81\x7C");
    QTest::newRow("double vertical line ‖") << QStringLiteral("\u2016") << QByteArray("\x81\x61");
    QTest::newRow("not sign ¬") << QStringLiteral("\u00AC") << QByteArray("\x81\xCA");
}

void TestTextCodec::encodesKnownBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Seeded true, so the check below proves that encode cleared the flag and did not just leave
    // it alone.
    bool replaced = true;
    QCOMPARE(cp932::encode(text, &replaced), bytes);
    QVERIFY(!replaced);
}

void TestTextCodec::japaneseTextRoundTrips()
{
    // Both wave-dash code points encode to the same bytes, so only the form that decode yields,
    // the one written here, can come back unchanged.
    const QString text = QStringLiteral("朝の海へ、家族と。ｶﾀｶﾅ ＡＢＣ ①Ⅱ髙﨑 ～－∥￢ 2024/05/03");
    bool replaced = true;
    const QByteArray bytes = cp932::encode(text, &replaced);
    QVERIFY(!replaced);
    QCOMPARE(cp932::decode(bytes), text);
}

void TestTextCodec::unencodableBecomesQuestionMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("emoji") << QStringLiteral("海\U0001F30Aへ") << QByteArray("\x8A\x43?\x82\xD6");
    QTest::newRow("two emoji") << QStringLiteral("\U0001F600\U0001F600") << QByteArray("??");
    QTest::newRow("hangul") << QStringLiteral("a한b") << QByteArray("a?b");
    QTest::newRow("tag characters") << (QStringLiteral("a") + QString::fromUcs4(U"\U000E0041")
                                        + QStringLiteral("b"))
                                    << QByteArray("a?b");
    QTest::newRow("lone surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                    << QByteArray("a?b");
}

void TestTextCodec::unencodableBecomesQuestionMark()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Seeded false, so the check below proves that encode set the flag.
    bool replaced = false;
    QCOMPARE(cp932::encode(text, &replaced), bytes);
    QVERIFY(replaced);
}

void TestTextCodec::invalidBytesDecodeToReplacement_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QChar r = QChar::ReplacementCharacter;
    // Each undefined byte yields its own replacement character, so the four bad bytes after "a"
    // give four U+FFFD.
    QTest::newRow("undefined single bytes")
        << QByteArray("a\x80\xA0\xFD\xFF") << QStringLiteral("a") + QString(4, r);
    QTest::newRow("lead byte at the end") << QByteArray("a\x82") << QStringLiteral("a") + r;
    // A broken lead byte must not swallow the line end after it.
    QTest::newRow("lead byte before line end")
        << QByteArray("\x82\r\nb") << QString(r + QStringLiteral("\r\nb"));
    // A trail byte outside the allowed range replaces only the lead byte; the following byte is
    // then read on its own and comes back as itself.
    QTest::newRow("bad trail byte") << QByteArray("\x81\x7F"
                                                  "x")
                                    << QString(r + QStringLiteral("\x7Fx"));
    // After a bad byte, decoding restarts at the next byte, so a valid pair right behind it still
    // decodes.
    QTest::newRow("valid after invalid") << QByteArray("\xFF\x82\xA0") << QString(r + QStringLiteral("あ"));
}

void TestTextCodec::invalidBytesDecodeToReplacement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(cp932::decode(bytes), text);
}

void TestTextCodec::linesUseCrLf()
{
    bool replaced = true;
    // Every line gets CR LF, the empty line and the last one included.
    QCOMPARE(cp932::encodeLines({QStringLiteral("あ"), QString(), QStringLiteral("b")}, &replaced),
             QByteArray("\x82\xA0\r\n\r\nb\r\n"));
    QVERIFY(!replaced);
    // The flag argument is left out, so it is optional, and an empty list gives no bytes at all.
    QCOMPARE(cp932::encodeLines({}), QByteArray());
}

void TestTextCodec::decodeLinesSplitsEveryLineEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("one line without end") << QByteArray("a") << QStringList{"a"};
    // A final line end closes the last line without opening an empty one, while empty lines inside
    // the text are kept.
    QTest::newRow("final CR LF starts no line") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("empty lines kept") << QByteArray("\r\n\r\na\r\n\r\n") << QStringList{"", "", "a", ""};
    // Only CR followed by LF forms one line end; a lone CR or LF also ends a line, so LF CR counts
    // as two ends.
    QTest::newRow("lone LF and CR") << QByteArray("a\nb\rc") << QStringList{"a", "b", "c"};
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("japanese") << QByteArray("\x82\xA0\r\n\x82\xA2") << QStringList{"あ", "い"};
}

void TestTextCodec::decodeLinesSplitsEveryLineEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(cp932::decodeLines(bytes), lines);
}

void TestTextCodec::textFileRoundTrip()
{
    test::TestHome home;
    const QString path = home.file(QStringLiteral("pmpath.txt"));
    bool replaced = true;
    QVERIFY(writeTextFile(path, {QStringLiteral("写真\\"), QStringLiteral("二行目")}, &replaced));
    QVERIFY(!replaced);
    QCOMPARE(test::readFile(path), QByteArray("\x8E\xCA\x90\x5E\\\r\n\x93\xF1\x8D\x73\x96\xDA\r\n"));
    QString text;
    QVERIFY(readTextFile(path, &text));
    // readTextFile gives the whole decoded text with its CR LF line ends, not a list of lines.
    QCOMPARE(text, QStringLiteral("写真\\\r\n二行目\r\n"));

    // Rewriting the same path with text that cannot be encoded sets the flag and stores '?' in its
    // place.
    QVERIFY(writeTextFile(path, {QStringLiteral("\U0001F600")}, &replaced));
    QVERIFY(replaced);
    QCOMPARE(test::readFile(path), QByteArray("?\r\n"));
}

void TestTextCodec::textFileReplacesWhole()
{
    test::TestHome home;
    const QString path = home.file(QStringLiteral("choice"));
    // The old file is longer than the new content, so any bytes left after "a\r\n" would show that
    // the file was not truncated.
    test::writeFile(path, QByteArray(1000, 'x'));
    QVERIFY(writeTextFile(path, {QStringLiteral("a")}));
    QCOMPARE(test::readFile(path), QByteArray("a\r\n"));
}

void TestTextCodec::writeToMissingFolderFails()
{
    test::TestHome home;
    QVERIFY(!writeTextFile(home.file(QStringLiteral("missing/file")), {QStringLiteral("a")}));
    // A failed write must not create the missing parent folder.
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("missing"))));
}

void TestTextCodec::readMissingFileFails()
{
    test::TestHome home;
    // A failed read must leave the output string as it was.
    QString text = QStringLiteral("unchanged");
    QVERIFY(!readTextFile(home.file(QStringLiteral("none")), &text));
    QCOMPARE(text, QStringLiteral("unchanged"));
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
