/*
 * Checks the Album model's rules with no window. editRule and pageContent are data-driven: each
 * row names a change by string, the slot applies that change to a fresh Album and compares one
 * flag, either isEdited or pageHasContent. The other two slots call swapSlots and clearPicture
 * directly and read every field back. Each case builds its own Album, so no state carries from one
 * row to the next.
 */
#include "album/album.h"

#include <QSignalSpy>
#include <QTest>

using namespace rumika;

// The album's rules, without a window: which changes mark it edited, and what
// counts as content of a page.
class AlbumTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names one change made after the edit flag is reset. The edited column says whether
    // that change alone is expected to mark the album. The "same ... again" rows write back the
    // text already held, so a setter that marks the album without comparing would fail them.
    void editRule_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("edited");
        QTest::newRow("slot title typed") << "slotTitle" << true;
        QTest::newRow("comment typed") << "comment" << true;
        QTest::newRow("same slot title again") << "sameTitle" << false;
        QTest::newRow("same comment again") << "sameComment" << false;
        QTest::newRow("page title") << "pageTitle" << false;
        QTest::newRow("font name") << "fontName" << false;
        QTest::newRow("font size") << "fontSize" << false;
        QTest::newRow("album name") << "name" << false;
        QTest::newRow("picture set by itself") << "picture" << false;
        QTest::newRow("slots exchanged") << "swap" << true;
    }
    void editRule()
    {
        QFETCH(QString, change);
        QFETCH(bool, edited);
        Album album;
        album.setSlotTitle(3, QStringLiteral("t"));
        album.setComment(3, QStringLiteral("c"));
        // Reset after the two setup writes, so whatever they did to the flag is gone and only the
        // change under test can set it.
        album.setEdited(false);
        // The names are matched one by one against the _data rows. An unknown name applies nothing
        // and leaves the flag false.
        if (change == "slotTitle")
            album.setSlotTitle(3, QStringLiteral("u"));
        if (change == "comment")
            album.setComment(3, QStringLiteral("d"));
        if (change == "sameTitle")
            album.setSlotTitle(3, QStringLiteral("t"));
        if (change == "sameComment")
            album.setComment(3, QStringLiteral("c"));
        if (change == "pageTitle")
            album.setPageTitle(1, QStringLiteral("p"));
        if (change == "fontName")
            album.setFontName(QStringLiteral("IPAPGothic"));
        if (change == "fontSize")
            album.setFontSize(12);
        if (change == "name")
            album.setName(QStringLiteral("n"));
        // A picture set by itself is expected to leave the flag alone, while a swap that moves
        // titles and comments is expected to set it.
        if (change == "picture")
            album.setPicture(3, QImage(4, 4, QImage::Format_RGB32), QSize(4, 4));
        if (change == "swap")
            album.swapSlots(3, 5);
        QCOMPARE(album.isEdited(), edited);
    }

    // Content is judged on page 4 at one slot position. The rows cover a title on the page itself,
    // a slot's text, a comment left behind by a deleted picture, and text on the following page
    // only.
    void pageContent_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("content");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("page title only") << "pageTitle" << true;
        QTest::newRow("slot title") << "slotTitle" << true;
        QTest::newRow("comment of a slot whose picture was deleted") << "commentNoPicture" << true;
        QTest::newRow("picture") << "picture" << true;
        QTest::newRow("content on the next page only") << "nextPage" << false;
    }
    void pageContent()
    {
        QFETCH(QString, what);
        QFETCH(bool, content);
        Album album;
        const int page = 4;
        const int slot = slotOf(page, 2);
        if (what == "pageTitle")
            album.setPageTitle(page, QStringLiteral("x"));
        if (what == "slotTitle")
            album.setSlotTitle(slot, QStringLiteral("x"));
        // Picture, then comment, then the picture is cleared. The comment that remains must still
        // count as content on its own.
        if (what == "commentNoPicture") {
            album.setPicture(slot, QImage(2, 2, QImage::Format_RGB32), QSize(2, 2));
            album.setComment(slot, QStringLiteral("x"));
            album.clearPicture(slot);
        }
        if (what == "picture")
            album.setPicture(slot, QImage(2, 2, QImage::Format_RGB32), QSize(2, 2));
        // Only page 5 gets text, so page 4 must still report no content; a check that reads past
        // its own page's slots would fail here.
        if (what == "nextPage")
            album.setSlotTitle(slotOf(page + 1, 0), QStringLiteral("x"));
        QCOMPARE(album.pageHasContent(page), content);
    }

    // Slot 0 holds a picture, title and comment, and slot 5 holds only a title, so the swap must
    // move each field both ways. The natural size of 300x200 differs from the 3x2 image, so it has
    // to travel with the slot as a field of its own.
    void swapExchangesEverything()
    {
        Album album;
        const QImage red(3, 2, QImage::Format_RGB32);
        album.setPicture(0, red, QSize(300, 200));
        album.setSlotTitle(0, QStringLiteral("a"));
        album.setComment(0, QStringLiteral("ca"));
        album.setSlotTitle(5, QStringLiteral("b"));
        album.swapSlots(0, 5);
        QVERIFY(album.hasPicture(5));
        QVERIFY(!album.hasPicture(0));
        QCOMPARE(album.naturalSize(5), QSize(300, 200));
        QCOMPARE(album.slotTitle(5), QStringLiteral("a"));
        QCOMPARE(album.comment(5), QStringLiteral("ca"));
        QCOMPARE(album.slotTitle(0), QStringLiteral("b"));
        // Slot 5 had no comment, so slot 0 must end with an empty one rather than keep "ca".
        QCOMPARE(album.comment(0), QString());
    }

    void clearedSlotKeepsNoImage()
    {
        Album album;
        album.setPicture(1, QImage(2, 2, QImage::Format_RGB32), QSize(2, 2));
        // The spy is made after setPicture, so it counts only the signal from the clear, which
        // must be exactly one.
        QSignalSpy spy(&album, &Album::pictureChanged);
        album.clearPicture(1);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!album.hasPicture(1));
        // The image itself must be null, not just reported as missing by hasPicture.
        QVERIFY(album.picture(1).isNull());
    }
};

QTEST_GUILESS_MAIN(AlbumTest)
#include "tst_album.moc"
