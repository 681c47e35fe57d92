#include "album/albumstore.h"
#include "album/pictureloading.h"
#include "album/workfiles.h"
#include "app/albumpanel.h"
#include "app/mainwindow.h"
#include "app/pagesheet.h"
#include "app/commentbox.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "app/toolbuttons.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

using namespace rumika;
using namespace rumika::test;

namespace {

// A colour of its own for each slot's picture, so that a picture shown in the
// wrong slot is seen.
QColor slotColour(int slot, int album = 0)
{
    return QColor::fromHsv((slot * 12 + album * 180) % 360, 255, 220);
}

// Saves an album whose every slot holds a picture of its own colour, 3:2 wide.
void saveFullAlbum(WindowFixture &f, const QString &name, int album = 0)
{
    for (int s = 0; s < SlotCount; ++s) {
        const QString path = f.home().file(QStringLiteral("in/%1-%2.jpg").arg(name).arg(s));
        writePicture(path, twoColourImage(QSize(300, 200), slotColour(s, album), slotColour(s, album)),
                     "jpg");
        f.window().slotActions().importFile(s, path, ImportComment::DateTaken);
    }
    f.album().setName(name);
    QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
}

void open(WindowFixture &f, const QString &name)
{
    auto *panel = widget<AlbumPanel>(f.window(), "albumPanel");
    f.window().runCommand(Command::Open);
    panel->nameBox()->setText(name);
    QTest::keyClick(panel->nameBox(), Qt::Key_Return);
}

// The colour in the middle of the slot's picture as the window paints it.
QColor shownColour(WindowFixture &f, int slot)
{
    SlotFrame *frame = widget<SlotFrame>(f.window(), "slotFrame", slot);
    const QImage shot = frame->grab().toImage();
    return shot.pixelColor(shot.rect().center());
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
        && std::abs(a.blue() - b.blue()) < 24;
}

} // namespace

// An album opens at once: its text, its slots' places and its work pictures
// are there when the open returns; the pixels follow, the pages in view first.
class OpeningAtOnceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesInViewComeFirstTheRestBehind()
    {
        WindowFixture f;
        saveFullAlbum(f, QStringLiteral("a"));
        f.restart();
        widget<QScrollBar>(f.window(), "horizontalBar")->setValue(5);
        QList<int> arrived;
        connect(&f.album(), &Album::pictureChanged, this, [&](int slot) {
            if (!f.album().picture(slot).isNull())
                arrived.append(slot);
        });
        open(f, QStringLiteral("a"));

        // At once: every slot has its picture, of its own proportions, and its
        // work picture; the album is as saved, and saving it is possible.
        QVERIFY(f.window().store().loading().decodingPictures());
        for (int s = 0; s < SlotCount; ++s) {
            QVERIFY(f.album().hasPicture(s));
            QCOMPARE(f.album().naturalSize(s), QSize(300, 200));
            QVERIFY(QFile::exists(workPicturePath(f.workFolder(), s)));
        }
        QVERIFY(!f.album().isEdited());
        // A slot still waiting shows a quiet frame of the picture's shape, not
        // the empty slot's picture.
        SlotFrame *waiting = widget<SlotFrame>(f.window(), "slotFrame", 29);
        QVERIFY(f.album().picture(29).isNull());
        QVERIFY(waiting->showsPicture());
        QVERIFY(near(shownColour(f, 29), QColor(0xE8, 0xE8, 0xE8)));

        f.window().store().loading().waitForPictures();
        QCOMPARE(arrived.size(), SlotCount);
        // The page in the middle first, then the two beside it.
        QCOMPARE(arrived.mid(0, 9), (QList<int>{15, 16, 17, 12, 13, 14, 18, 19, 20}));
        for (int s = 0; s < SlotCount; ++s)
            QVERIFY2(near(shownColour(f, s), slotColour(s)), qPrintable(QString::number(s)));
        QVERIFY(!f.album().isEdited());
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    // The album named on the command line has its pictures decoded, and the
    // pages out of view built, once the window has been painted, the cores
    // being the window's until then; they come all the same, and to a window
    // never shown as well, the late pages with the album's texts in them.
    void albumOfTheStartComesAfterTheFirstPaint_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("window shown") << true;
        QTest::newRow("window never shown") << false;
    }
    void albumOfTheStartComesAfterTheFirstPaint()
    {
        QFETCH(bool, shown);
        WindowFixture f;
        saveFullAlbum(f, QStringLiteral("a"));
        const QString title = QStringLiteral("最後のページの写真");
        const QString comment = QStringLiteral("二行の\nコメント");
        f.album().setSlotTitle(SlotCount - 1, title);
        f.album().setComment(SlotCount - 2, comment);
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        f.restart(QStringLiteral("a"), shown);
        // Nobody waits for them here: they come by themselves.
        for (int s = 0; s < SlotCount; ++s)
            QTRY_VERIFY2(!f.album().picture(s).isNull(), qPrintable(QString::number(s)));
        QTRY_VERIFY(!f.window().store().loading().decodingPictures());
        if (shown) {
            for (int s = 0; s < SlotsPerPage; ++s)
                QVERIFY2(near(shownColour(f, s), slotColour(s)), qPrintable(QString::number(s)));
        }
        QTRY_VERIFY(f.window().findChild<PageSheet *>(QStringLiteral("sheet%1").arg(PageCount - 1)));
        const PageSheet *last = widget<PageSheet>(f.window(), "sheet", PageCount - 1);
        QCOMPARE(last->slotTitleBox(SlotsPerPage - 1)->text(), title);
        QCOMPARE(last->commentBox(SlotsPerPage - 2)->toPlainText(), comment);
        // Filling the boxes was no typing: nothing to take back.
        f.window().editor().undo();
        QCOMPARE(f.album().slotTitle(SlotCount - 1), title);
        QCOMPARE(f.album().comment(SlotCount - 2), comment);
        QVERIFY(!f.album().isEdited());
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    // Whatever the user does while pictures come, each lands in its own slot.
    void editsWhilePicturesCome_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("two slots exchanged") << "exchange";
        QTest::newRow("a picture dropped over one") << "drop";
        QTest::newRow("another album opened") << "open";
        QTest::newRow("album saved") << "save";
    }
    void editsWhilePicturesCome()
    {
        QFETCH(QString, edit);
        WindowFixture f;
        saveFullAlbum(f, QStringLiteral("b"), 1);
        f.restart();
        saveFullAlbum(f, QStringLiteral("a"));
        f.restart();
        open(f, QStringLiteral("a"));
        QVERIFY(f.window().store().loading().decodingPictures());

        QList<QColor> expected;
        for (int s = 0; s < SlotCount; ++s)
            expected.append(slotColour(s));
        if (edit == QLatin1String("exchange")) {
            f.window().slotActions().setCurrentSlot(0);
            f.window().slotActions().swapSlots(1);
            std::swap(expected[0], expected[1]);
        } else if (edit == QLatin1String("drop")) {
            const QString path = f.home().file(QStringLiteral("in/white.png"));
            writePicture(path, twoColourImage(QSize(40, 30), Qt::white, Qt::white), "png");
            QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 2), {path}));
            expected[2] = Qt::white;
        } else if (edit == QLatin1String("open")) {
            open(f, QStringLiteral("b"));
            for (int s = 0; s < SlotCount; ++s)
                expected[s] = slotColour(s, 1);
        } else {
            QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        }
        f.window().store().loading().waitForPictures();
        for (int s = 0; s < SlotCount; ++s)
            QVERIFY2(near(shownColour(f, s), expected[s]), qPrintable(QString::number(s)));
        if (edit == QLatin1String("save")) {
            // The saved album opens with its pictures.
            f.restart();
            open(f, QStringLiteral("a"));
            f.window().store().loading().waitForPictures();
            for (int s = 0; s < SlotCount; ++s)
                QVERIFY(near(shownColour(f, s), expected[s]));
        }
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    // Opening writes the desktop's thumbnails of the album's pictures as the
    // thumbnail specification has them; the next opening shows them without
    // decoding the photos; a thumbnail that does not match is passed over.
    void thumbnailsAreSharedWithTheDesktop_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("as written") << "";
        QTest::newRow("another file time") << "mtime";
        QTest::newRow("another file") << "uri";
        QTest::newRow("another size") << "size";
        QTest::newRow("not a picture") << "bytes";
        QTest::newRow("cache not writable") << "unwritable";
    }
    void thumbnailsAreSharedWithTheDesktop()
    {
        QFETCH(QString, change);
        WindowFixture f;
        saveFullAlbum(f, QStringLiteral("a"));
        const QString cache = f.home().file(QStringLiteral(".cache/thumbnails"));
        if (change == QLatin1String("unwritable")) {
            writeFile(cache, "a file where the folder would be");
        }
        f.restart();
        open(f, QStringLiteral("a"));
        f.window().store().loading().waitForPictures(PictureLoading::Wait::ThumbnailsToo);
        for (int s = 0; s < SlotCount; ++s)
            QVERIFY(near(shownColour(f, s), slotColour(s)));
        if (change == QLatin1String("unwritable"))
            return; // shown all the same, and nothing said
        QVERIFY(f.prompts().asked().isEmpty());

        // One thumbnail per picture, named by the MD5 of its file URI, with
        // the keys that tie it to the file, private to the user.
        const QString stored = f.dataFolder() + QStringLiteral("a.files/007");
        const QByteArray uri = QUrl::fromLocalFile(stored).toEncoded();
        const QString sizeFolder = cache + QStringLiteral("/large");
        QCOMPARE(QDir(sizeFolder).entryList(QDir::Files).size(), SlotCount);
        const QString thumbnail = sizeFolder + u'/'
            + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
            + QStringLiteral(".png");
        QImage image(thumbnail, "png");
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(256, 170));
        QCOMPARE(image.text(QStringLiteral("Thumb::URI")).toUtf8(), uri);
        QCOMPARE(image.text(QStringLiteral("Thumb::MTime")),
                 QString::number(QFileInfo(stored).lastModified().toSecsSinceEpoch()));
        QCOMPARE(QFileInfo(thumbnail).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(QFileInfo(cache).permissions() & 0x0777,
                 QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        QVERIFY(
            QDir(sizeFolder).entryList({QStringLiteral("rumika-*")}, QDir::Files | QDir::Hidden).isEmpty());

        // The thumbnail of slot 7 painted black, keys kept: a second opening
        // that shows black took it from the cache.
        QImage marked = image;
        marked.fill(Qt::black);
        for (const QString &key : image.textKeys())
            marked.setText(key, image.text(key));
        if (change == QLatin1String("mtime"))
            marked.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("12345"));
        else if (change == QLatin1String("uri"))
            marked.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///elsewhere/007"));
        else if (change == QLatin1String("size"))
            marked = marked.scaled(200, 100);
        QVERIFY(marked.save(thumbnail, "png"));
        if (change == QLatin1String("bytes"))
            writeFile(thumbnail, readFile(thumbnail).left(80));

        f.restart();
        open(f, QStringLiteral("a"));
        f.window().store().loading().waitForPictures(PictureLoading::Wait::ThumbnailsToo);
        const bool fromCache = change.isEmpty();
        QVERIFY(near(shownColour(f, 7), fromCache ? QColor(Qt::black) : slotColour(7)));
        QVERIFY(near(shownColour(f, 8), slotColour(8)));
        // A thumbnail passed over is written anew.
        if (!fromCache)
            QVERIFY(near(QImage(thumbnail, "png").pixelColor(10, 10), slotColour(7)));
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    // A picture whose header reads but whose pixels do not: its slot keeps it,
    // marked as a picture that cannot be shown, and the user is told once,
    // with the slot named. Its file is never removed.
    void pictureFailingBehindIsToldOnce()
    {
        WindowFixture f;
        saveFullAlbum(f, QStringLiteral("a"));
        // Slot 4's picture keeps its header and loses its pixels: a PNG whose
        // image data is damaged.
        QByteArray png = writePicture(f.home().file(QStringLiteral("in/broken.png")),
                                      twoColourImage(QSize(300, 200), Qt::red, Qt::blue), "png");
        const qsizetype data = png.indexOf("IDAT") + 4;
        for (qsizetype i = data; i < data + 16; ++i)
            png[i] = char(~png[i]);
        writeFile(f.dataFolder() + QStringLiteral("a.files/004"), png);
        f.restart();
        f.prompts().answer(PromptAnswer::Ok);
        open(f, QStringLiteral("a"));
        f.window().store().loading().waitForPictures();
        QTRY_COMPARE(f.prompts().asked().size(), 1);
        const QString told = f.prompts().asked().first().text;
        QVERIFY2(told.startsWith(QStringLiteral("アルバム「a」の次の写真は表示できません")),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("2ページ 中段")), qPrintable(told));
        QVERIFY(f.album().hasPicture(4) && f.album().pictureUnreadable(4));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 4)), png);
        QVERIFY(f.album().hasPicture(3) && f.album().hasPicture(5));
        QVERIFY(f.prompts().unexpected().isEmpty());
    }
};

QTEST_MAIN(OpeningAtOnceTest)
#include "tst_openingatonce.moc"
