/*
 * Tests the album text format through writeAlbumFile, readAlbumFile and the albumescape helpers.
 * Two built albums serve as inputs: fixtureAlbum must match a stored file byte for byte, and
 * fullAlbum fills all 30 slots with text that needs escapes or the marker. Most slots write an
 * AlbumFileData, read it back and compare it field by field; the others feed hand-edited,
 * truncated or random bytes and check the damaged flag and what the reader kept.
 */
#include "album/albumfile.h"

#include "testhome.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace rumika;

namespace {

// The album that the fixture "ver10-escapes-and-marked-first-lines" holds.
AlbumFileData fixtureAlbum()
{
    AlbumFileData data;
    data.fontSize = QStringLiteral("10");
    data.fontName = QStringLiteral("ＭＳ Ｐゴシック");
    data.comments[0] = QStringLiteral("朝,晴れ\n海へ");
    // A comment that is nothing but the block terminator. commentBlockLines expects the writer to
    // mark it, so it reads as text and not as the end of the block.
    data.comments[1] = QStringLiteral("[End]");
    data.comments[2] = QStringLiteral("\"引用\"，です\n  字下げ");
    data.comments[3] = QStringLiteral("2024/05/03 9:15:00");
    // Title blanks are kept on read, unlike the blanks that open a comment's first line.
    data.titles[0] = QStringLiteral("  旅行, 夏");
    data.titles[2] = QStringLiteral("家族，友人");
    // The last title is the only one set after slot 2, so a reader that stops early or shifts
    // lines loses it.
    data.titles[29] = QStringLiteral("最後");
    return data;
}

// Every slot filled, with the texts that need escapes or the marker.
AlbumFileData fullAlbum()
{
    AlbumFileData data;
    data.fontSize = QStringLiteral("12");
    data.fontName = QStringLiteral("IPAPGothic");
    for (int slot = 0; slot < 30; ++slot) {
        // Each comment holds a comma, a full-width comma, an indented later line, a later [End],
        // an empty line and a last line opening with a double quote. These are all texts that
        // commentBlockLines expects to be escaped or marked.
        data.comments[slot] = QStringLiteral("%1枚目,写真\n  二行目，%1\n[End]\n\n\"引用\"").arg(slot);
        data.titles[slot] = QStringLiteral("  題%1,").arg(slot);
    }
    data.comments[7] = QStringLiteral("[End]");
    // Blanks before a double quote survive a read, unlike blanks before plain text, as the "double
    // quote after blanks" row shows.
    data.comments[8] = QStringLiteral("  \"a,b\" c");
    // Slot 9 is left empty so the full album also writes one empty block and one empty title.
    data.comments[9] = QString();
    data.titles[9] = QString();
    return data;
}

// QCOMPARE returns only from this helper when it fails, so callers go through COMPARE_DATA to stop
// as well.
void compareData(const AlbumFileData &actual, const AlbumFileData &expected)
{
    QCOMPARE(actual.fontSize, expected.fontSize);
    QCOMPARE(actual.fontName, expected.fontName);
    QCOMPARE(actual.slotCount, expected.slotCount);
    // Runs over all 30 slots even when slotCount is 3, so slots beyond an earlier-layout album
    // must read back empty.
    for (int slot = 0; slot < 30; ++slot) {
        QCOMPARE(actual.comments[slot], expected.comments[slot]);
        QCOMPARE(actual.titles[slot], expected.titles[slot]);
    }
}

// Ends the calling test as soon as compareData has failed, so later checks never run on data
// already known to be wrong.
#define COMPARE_DATA(actual, expected)                                                                       \
    do {                                                                                                     \
        compareData(actual, expected);                                                                       \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

} // namespace

class TestAlbumFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writerMatchesFixture();
    void readerReadsFixture();
    void commentBlockLines_data();
    void commentBlockLines();
    void commentRoundTrip_data();
    void commentRoundTrip();
    void titleRoundTrip_data();
    void titleRoundTrip();
    void fontNameRoundTrip_data();
    void fontNameRoundTrip();
    void everyTextTheFormatHoldsComesBack();
    void markedAmpersandLineReads();
    void writeReadWriteIsByteIdentical_data();
    void writeReadWriteIsByteIdentical();
    void unencodableTextIsReported();
    void earlierLayoutReadsThreeSlots();
    void nothingIsReadAfterTheTitles();
    void truncatedFileIsDamaged_data();
    void truncatedFileIsDamaged();
    void damagedFileKeepsWhatWasRead_data();
    void damagedFileKeepsWhatWasRead();
    void garbageIsDamaged();
};

void TestAlbumFile::writerMatchesFixture()
{
    // Starts true, so the check proves that the writer itself clears the flag when every character
    // encodes.
    bool replaced = true;
    const QByteArray bytes = writeAlbumFile(fixtureAlbum(), &replaced);
    QVERIFY(!replaced);
    // Any change to the escapes, the marker or the line ends makes these bytes differ from the
    // stored file.
    QCOMPARE(bytes, test::readFile(test::fixture(QStringLiteral("ver10-escapes-and-marked-first-lines"))));
}

void TestAlbumFile::readerReadsFixture()
{
    const AlbumFileReadResult result =
        readAlbumFile(test::readFile(test::fixture(QStringLiteral("ver10-escapes-and-marked-first-lines"))));
    // The reverse direction: the same file must read back as fixtureAlbum without the damaged
    // flag.
    QVERIFY(!result.damaged);
    COMPARE_DATA(result.data, fixtureAlbum());
}

void TestAlbumFile::commentBlockLines_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("lines");
    // A comma is written as its escape, every later line gets the marker in front, and every block
    // ends with a bare [End]. The first line is marked only when it would otherwise read as the
    // terminator or as an opening quote, as the next rows show.
    QTest::newRow("two lines with comma")
        << "朝,晴れ\n海へ" << QStringList{"朝#$%&晴れ", "%#$#$%海へ", "[End]"};
    QTest::newRow("empty") << "" << QStringList{"", "[End]"};
    QTest::newRow("full-width comma") << "a，b" << QStringList{"a##$$%%&&b", "[End]"};
    QTest::newRow("first line [End]") << "[End]" << QStringList{"%#$#$%[End]", "[End]"};
    QTest::newRow("first line blanks and [End]") << " \t[End]" << QStringList{"%#$#$% \t[End]", "[End]"};
    QTest::newRow("first line quote after blank") << " \"x" << QStringList{"%#$#$% \"x", "[End]"};
    // [End] followed by more text cannot be taken for the terminator, so it is written without the
    // marker.
    QTest::newRow("[End] with more text is plain") << "[End]x" << QStringList{"[End]x", "[End]"};
    QTest::newRow("later [End]") << "a\n[End]" << QStringList{"a", "%#$#$%[End]", "[End]"};
    // A trailing break gives a marked empty line, which keeps the empty last line apart from the
    // terminator.
    QTest::newRow("trailing empty line") << "a\n" << QStringList{"a", "%#$#$%", "[End]"};
    // CR LF and a lone CR both split lines, just as LF does.
    QTest::newRow("CR LF and CR breaks") << "a\r\nb\rc" << QStringList{"a", "%#$#$%b", "%#$#$%c", "[End]"};
}

void TestAlbumFile::commentBlockLines()
{
    QFETCH(QString, comment);
    QFETCH(QStringList, lines);
    QCOMPARE(albumescape::commentBlockLines(comment), lines);
}

void TestAlbumFile::commentRoundTrip_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("expected");
    QTest::newRow("commas") << "a,b,,c"
                            << "a,b,,c";
    QTest::newRow("full-width commas") << "朝，昼，夜"
                                       << "朝，昼，夜";
    QTest::newRow("several lines") << "一\n二,\n三，"
                                   << "一\n二,\n三，";
    QTest::newRow("later lines keep leading blanks") << "a\n  b\n\tc"
                                                     << "a\n  b\n\tc";
    QTest::newRow("empty later lines kept") << "a\n\nb\n"
                                            << "a\n\nb\n";
    // Blanks that open the first line are lost on read, while blanks on later lines are kept.
    QTest::newRow("first line loses its blanks") << "  a\n b"
                                                 << "a\n b";
    // Leading empty lines are dropped, and the first non-empty line then counts as the first line.
    QTest::newRow("leading empty lines lost") << "\n\na\nb"
                                              << "a\nb";
    QTest::newRow("only line breaks") << "\n\n"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
    // The format cannot hold its own escapes. Literal escape text reads back as the character it
    // stands for, and a literal marker vanishes.
    QTest::newRow("literal comma escape") << "x#$%&y"
                                          << "x,y";
    QTest::newRow("literal full-width escape") << "x##$$%%&&y"
                                               << "x，y";
    QTest::newRow("literal marker removed") << "x%#$#$%y\n%#$#$%z"
                                            << "xy\nz";
    QTest::newRow("[End] as first line") << "[End]"
                                         << "[End]";
    QTest::newRow("[End] after blanks keeps them") << "  [End]\nb"
                                                   << "  [End]\nb";
    QTest::newRow("[End] as later line") << "a\n[End]"
                                         << "a\n[End]";
    // The empty first line is dropped on read, which leaves the marked [End] line as the whole
    // comment.
    QTest::newRow("[End] after empty first line") << "\n[End]"
                                                  << "[End]";
    QTest::newRow("leading double quote") << "\"引用\"の話,です"
                                          << "\"引用\"の話,です";
    QTest::newRow("double quote after blanks") << "  \"a,b\"\nc"
                                               << "  \"a,b\"\nc";
    QTest::newRow("unclosed double quote") << "\"a\nb"
                                           << "\"a\nb";
    QTest::newRow("double quote as later line") << "a\n\"b"
                                                << "a\n\"b";
    QTest::newRow("CR LF and CR in text") << "a\r\nb\rc"
                                          << "a\nb\nc";
    // Text is stored in CP932, so characters that have two forms come back in the CP932 form given
    // in the expected column.
    QTest::newRow("JIS forms come back as CP932 forms") << "10時〜12時−"
                                                        << "10時～12時－";
    // The marker in front of a later line, followed by "&", is not a comma escape.
    QTest::newRow("later line begins with &") << "a\n&b\n&&"
                                              << "a\n&b\n&&";
    // Text that opens with only part of the marker is not taken as the marker and stays as
    // written.
    QTest::newRow("first line begins with %#$ and a comma") << "%#$,x\n%#$,y"
                                                            << "%#$,x\n%#$,y";
}

void TestAlbumFile::commentRoundTrip()
{
    QFETCH(QString, comment);
    QFETCH(QString, expected);
    // The neighbours show a block that swallows or loses a line.
    AlbumFileData data;
    data.fontSize = QStringLiteral("9");
    data.comments[3] = QStringLiteral("前");
    data.comments[4] = comment;
    data.comments[5] = QStringLiteral("後");
    data.titles[3] = QStringLiteral("題3");
    data.titles[4] = QStringLiteral("題4");
    data.titles[29] = QStringLiteral("題29");

    const AlbumFileReadResult result = readAlbumFile(writeAlbumFile(data));
    QVERIFY(!result.damaged);
    // Only slot 4's expectation changes, so every neighbouring field must come back exactly as
    // set.
    data.comments[4] = expected;
    COMPARE_DATA(result.data, data);
    // What comes back is kept as it is by the next save and load.
    QCOMPARE(readAlbumFile(writeAlbumFile(result.data)).data.comments[4], expected);
}

void TestAlbumFile::titleRoundTrip_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("leading blanks kept") << "  旅行"
                                         << "  旅行";
    QTest::newRow("commas") << "a,b，c"
                            << "a,b，c";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("[End]") << "[End]"
                           << "[End]";
    QTest::newRow("leading double quote") << "\"題\""
                                          << "\"題\"";
    // Literal escapes and the marker in a title are lost in the same way as in a comment.
    QTest::newRow("literal escapes") << "#$%&|##$$%%&&|%#$#$%"
                                     << ",|，|";
    // With the marker in front, as markedAmpersandLineReads shows, a leading & must not fuse with
    // the marker into a comma escape.
    QTest::newRow("leading &") << "&Friends"
                               << "&Friends";
    QTest::newRow("leading & and comma") << "&,&"
                                         << "&,&";
    // A line break would push every later title one slot down.
    QTest::newRow("line break becomes a blank") << "a\nb\r\nc"
                                                << "a b c";
}

void TestAlbumFile::titleRoundTrip()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    AlbumFileData data;
    data.fontSize = QStringLiteral("11");
    data.titles[6] = QStringLiteral("前");
    data.titles[7] = title;
    data.titles[8] = QStringLiteral("後");
    // The last title and comment are set so that a title line gained or lost would show at the
    // end.
    data.titles[29] = QStringLiteral("最後");
    data.comments[29] = QStringLiteral("注");

    const AlbumFileReadResult result = readAlbumFile(writeAlbumFile(data));
    QVERIFY(!result.damaged);
    data.titles[7] = expected;
    COMPARE_DATA(result.data, data);
}

void TestAlbumFile::fontNameRoundTrip_data()
{
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("japanese") << "ＭＳ Ｐゴシック"
                              << "ＭＳ Ｐゴシック";
    QTest::newRow("empty") << ""
                           << "";
    // Written in double quotes, so the comma does not split the value and
    // move every comment one value on.
    QTest::newRow("comma") << "Foo, Bar"
                           << "Foo, Bar";
    // A leading double quote is taken as the opening of a quoted value and is lost on read.
    QTest::newRow("leading double quote") << "\"Foo"
                                          << "Foo";
}

void TestAlbumFile::fontNameRoundTrip()
{
    QFETCH(QString, fontName);
    QFETCH(QString, expected);
    // Starts from fixtureAlbum, so every comment that follows the font name shows whether the
    // value split or shifted.
    AlbumFileData data = fixtureAlbum();
    data.fontName = fontName;
    const AlbumFileReadResult result = readAlbumFile(writeAlbumFile(data));
    QVERIFY(!result.damaged);
    data.fontName = expected;
    COMPARE_DATA(result.data, data);
}

void TestAlbumFile::everyTextTheFormatHoldsComesBack()
{
    // Random titles and comments built from the pieces the escapes are made of.
    // The format cannot hold its own escapes and marker, a comment's leading
    // empty lines and first blanks, or a line break in a title; every other
    // text comes back exactly.
    const QStringList pieces = {"%", "#", "$", "&", ",", "，", "a", "あ", "\"", " ", "[End]", "%#$", "#$%"};
    // Texts that contain an escape or the marker are set to empty rather than skipped, so every
    // slot is still written and compared.
    const QStringList forbidden = {"#$%&", "##$$%%&&", "%#$#$%"};
    const auto holdable = [&forbidden](const QString &text) {
        for (const QString &f : forbidden)
            if (text.contains(f))
                return false;
        return true;
    };
    // A fixed seed makes each run try the same 400 albums, so a failure can be reproduced.
    QRandomGenerator random(20261213);
    const auto randomText = [&](bool lines) {
        QString text;
        // bounded(12) gives 0 to 11 pieces, so empty texts are tried as well.
        const int count = random.bounded(12);
        for (int i = 0; i < count; ++i)
            text += lines && random.bounded(5) == 0 ? QStringLiteral("\n")
                                                    : pieces.at(random.bounded(pieces.size()));
        return text;
    };
    int tried = 0;
    while (tried < 400) {
        AlbumFileData data;
        data.fontSize = QStringLiteral("10");
        for (int slot = 0; slot < 30; ++slot) {
            QString comment = randomText(true);
            // Leading blanks and breaks are stripped to the form a read gives back. This also
            // strips blanks before a quote, which the format could keep.
            while (comment.startsWith(u' ') || comment.startsWith(u'\n'))
                comment.remove(0, 1);
            // Checked on the joined text, because neighbouring pieces such as "#$%" and "&" can
            // form an escape that neither piece holds alone.
            data.comments[slot] = holdable(comment) ? comment : QString();
            const QString title = randomText(false);
            data.titles[slot] = holdable(title) ? title : QString();
        }
        const AlbumFileReadResult result = readAlbumFile(writeAlbumFile(data));
        QVERIFY(!result.damaged);
        COMPARE_DATA(result.data, data);
        ++tried;
    }
}

void TestAlbumFile::markedAmpersandLineReads()
{
    // A title line as the writer puts it for "&Friends", read by itself.
    QCOMPARE(albumescape::unescapeValue(QStringLiteral("%#$#$%&Friends")), QStringLiteral("&Friends"));
    // Lines without a marker at their head read as they always did.
    QCOMPARE(albumescape::unescapeValue(QStringLiteral("a%#$#$%&b")), QStringLiteral("a%#$,b"));
    // The marker followed by & contains the comma escape. At a line's head the marker is removed
    // first; elsewhere the comma escape wins, which leaves "a%#$,b" in the row above.
    QCOMPARE(albumescape::unescapeValue(QStringLiteral("%#$#$%a%#$#$%b#$%&")), QStringLiteral("ab,"));
}

void TestAlbumFile::writeReadWriteIsByteIdentical_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("fixture album") << 0;
    QTest::newRow("every slot filled") << 1;
    QTest::newRow("empty album") << 2;
}

void TestAlbumFile::writeReadWriteIsByteIdentical()
{
    QFETCH(int, which);
    AlbumFileData empty;
    // An album with nothing but a font size writes empty blocks and empty titles for all 30 slots.
    empty.fontSize = QStringLiteral("8");
    const AlbumFileData data = which == 0 ? fixtureAlbum() : which == 1 ? fullAlbum() : empty;
    const QByteArray bytes = writeAlbumFile(data);
    const AlbumFileReadResult result = readAlbumFile(bytes);
    QVERIFY(!result.damaged);
    // Bytes are compared rather than data, so the second write must reproduce every escape, marker
    // and line end of the first.
    QCOMPARE(writeAlbumFile(result.data), bytes);
}

void TestAlbumFile::unencodableTextIsReported()
{
    AlbumFileData data;
    // The second character lies outside CP932. It is written as "?" and reported through the flag,
    // which starts false here.
    data.titles[0] = QStringLiteral("海\U0001F30A");
    bool replaced = false;
    const AlbumFileReadResult result = readAlbumFile(writeAlbumFile(data, &replaced));
    QVERIFY(replaced);
    QCOMPARE(result.data.titles[0], QStringLiteral("海?"));
}

void TestAlbumFile::earlierLayoutReadsThreeSlots()
{
    const AlbumFileReadResult result =
        readAlbumFile(test::readFile(test::fixture(QStringLiteral("earlier-layout-three-slots"))));
    QVERIFY(!result.damaged);
    AlbumFileData expected;
    // The earlier layout reads as three slots; slot 1 has no comment in the expected data.
    expected.slotCount = 3;
    expected.fontSize = QStringLiteral("12");
    expected.fontName = QStringLiteral("ＭＳ 明朝");
    expected.comments[0] = QStringLiteral("一枚目");
    expected.comments[2] = QStringLiteral("三枚目,雨\n二行目");
    // The fixture goes on with a fourth block and a title line: never read.
    COMPARE_DATA(result.data, expected);
}

void TestAlbumFile::nothingIsReadAfterTheTitles()
{
    const QByteArray bytes = writeAlbumFile(fixtureAlbum());
    // Values after the titles are never read, so even bytes that are not CP932
    // or an unclosed quote there change nothing.
    const AlbumFileReadResult result = readAlbumFile(bytes + "\"unclosed\r\n[End]\r\n\xFF,x\r\n");
    QVERIFY(!result.damaged);
    COMPARE_DATA(result.data, fixtureAlbum());
}

void TestAlbumFile::truncatedFileIsDamaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("complete");      // the shortest prefix that loses nothing
    QTest::addColumn<int>("firstBlockEnd"); // from here on slot 0's comment is whole
    QTest::addColumn<QString>("firstComment");

    const QByteArray full = writeAlbumFile(fullAlbum());
    // Complete once the last title line has its CR; the five empty lines may go.
    QTest::newRow("current layout") << full << int(full.size() - 11) << int(full.indexOf("\r\n[End]\r\n") + 7)
                                    << fullAlbum().comments[0];

    const QByteArray earlier = test::readFile(test::fixture(QStringLiteral("earlier-layout-three-slots")));
    qsizetype thirdEnd = -1;
    // Finds the third [End], which closes the last of the three blocks. thirdEnd + 5 is the end of
    // that line, and nothing after it is read.
    for (int i = 0; i < 3; ++i)
        thirdEnd = earlier.indexOf("[End]", thirdEnd + 1);
    QTest::newRow("earlier layout") << earlier << int(thirdEnd + 5) << int(earlier.indexOf("[End]") + 5)
                                    << QStringLiteral("一枚目");
}

void TestAlbumFile::truncatedFileIsDamaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, complete);
    QFETCH(int, firstBlockEnd);
    QFETCH(QString, firstComment);
    const AlbumFileData whole = readAlbumFile(bytes).data;
    // Every prefix from 0 bytes to the whole file is tried. Exactly the prefixes shorter than
    // complete are damaged, slot 0's comment is whole from firstBlockEnd on even in damaged
    // prefixes, and each undamaged prefix reads like the whole file.
    for (int length = 0; length <= bytes.size(); ++length) {
        const AlbumFileReadResult result = readAlbumFile(bytes.left(length));
        if (result.damaged != (length < complete))
            QFAIL(qPrintable(QStringLiteral("length %1: damaged is %2").arg(length).arg(result.damaged)));
        if (length >= firstBlockEnd)
            QCOMPARE(result.data.comments[0], firstComment);
        if (!result.damaged)
            COMPARE_DATA(result.data, whole);
    }
}

void TestAlbumFile::damagedFileKeepsWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fontSize");
    QTest::addColumn<QString>("comment0");
    QTest::addColumn<QString>("title29");

    const QByteArray good = writeAlbumFile(fixtureAlbum());
    QByteArray size = good;
    size.replace(QByteArray("Ver10\r\n10\r\n"), QByteArray("Ver10\r\n\x91\xE5\r\n")); // 大
    // A font size that is not a number marks the file damaged, yet it is kept as read and the rest
    // of the file still reads.
    QTest::newRow("size not a number")
        << size << QStringLiteral("大") << fixtureAlbum().comments[0] << QStringLiteral("最後");

    QByteArray invalid = good;
    invalid.replace(QByteArray("\x8A\x43\x82\xD6"), QByteArray("\xFF\xFF")); // 海へ
    // Each byte that does not decode becomes one U+FFFD, and reading goes on past it.
    QTest::newRow("bytes that are not CP932")
        << invalid << QStringLiteral("10") << QStringLiteral("朝,晴れ\n\uFFFD\uFFFD")
        << QStringLiteral("最後");

    QByteArray noEnd = good;
    // Slot 0's block runs into slot 1's, and the last block into the titles.
    noEnd.remove(noEnd.indexOf("\r\n[End]\r\n"), 7);
    // Slot 1's marked [End] line now reads as a later line of slot 0. With one block fewer the
    // lines run out before title 29.
    QTest::newRow("missing [End]") << noEnd << QStringLiteral("10") << QStringLiteral("朝,晴れ\n海へ\n[End]")
                                   << QString();

    QByteArray quote = good;
    // The quote opens slot 3's comment and is never closed, so the value runs to the end of the
    // file. Slot 0 still reads, but title 29 is lost.
    quote.replace(QByteArray("2024/05/03"), QByteArray("\"2024/05/03"));
    QTest::newRow("unclosed quote runs to the end")
        << quote << QStringLiteral("10") << fixtureAlbum().comments[0] << QString();
}

void TestAlbumFile::damagedFileKeepsWhatWasRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fontSize);
    QFETCH(QString, comment0);
    QFETCH(QString, title29);
    const AlbumFileReadResult result = readAlbumFile(bytes);
    QVERIFY(result.damaged);
    QCOMPARE(result.data.fontSize, fontSize);
    QCOMPARE(result.data.comments[0], comment0);
    QCOMPARE(result.data.titles[29], title29);
}

void TestAlbumFile::garbageIsDamaged()
{
    // Each fixed input either stops before the titles or breaks the format. A failure prints the
    // first 16 bytes in hex.
    const QList<QByteArray> fixed = {
        QByteArray(),
        QByteArray("Ver10"),
        QByteArray("Ver10\r\n"),
        QByteArray("Ver10\r\n10\r\n"),
        QByteArray("\r\n\r\n\r\n"),
        QByteArray("\""),
        QByteArray(",,,,,,,,,,,,"),
        QByteArray(4096, '\xFF'),
        QByteArray(100000, '\n'),
    };
    for (const QByteArray &bytes : fixed)
        QVERIFY2(readAlbumFile(bytes).damaged, bytes.left(16).toHex().constData());

    // Random files built from the pieces the reader reacts to, and random bytes:
    // some of them are well-formed files of the earlier layout, so only that the
    // reader returns with a layout it knows is required.
    const QList<QByteArray> pieces = {"Ver10", "10", "[End]", "%#$#$%",   "#$%&", ",",    "\"", "\r\n",
                                      "\r",    "\n", " ",     "\x82\xA0", "\x82", "\xFF", "x"};
    QRandomGenerator random(20240503);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int count = random.bounded(400);
        for (int i = 0; i < count; ++i) {
            // Odd rounds use raw random bytes, and even rounds use the pieces, which come closer
            // to well-formed files.
            if (round % 2)
                bytes += char(random.bounded(256));
            else
                bytes += pieces.at(random.bounded(int(pieces.size())));
        }
        const AlbumFileReadResult result = readAlbumFile(bytes);
        // Only the layout is checked: 3 or 30 slots, with every slot past the count left empty.
        QVERIFY2(result.data.slotCount == 3 || result.data.slotCount == 30, bytes.toHex().constData());
        for (int slot = result.data.slotCount; slot < 30; ++slot)
            QVERIFY(result.data.comments[slot].isEmpty() && result.data.titles[slot].isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestAlbumFile)
#include "tst_albumfile.moc"
