#include "album/albumstore.h"
#include "album/pictureloading.h"
#include "album/workfiles.h"
#include "app/reportmessages.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "findwidget.h"
#include "fulldisk.h"
#include "html/htmlexport.h"
#include "pictures/thumbnailcache.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

namespace {

// Puts a picture into a slot as the user does: a drop from the file manager.
QByteArray dropPicture(WindowFixture &f, int slot, QColor colour, const QString &name = QString())
{
    const QString path =
        f.home().file(QStringLiteral("in/%1.png").arg(name.isEmpty() ? QString::number(slot) : name));
    const QByteArray bytes = writePicture(path, twoColourImage(QSize(40, 30), colour, colour), "png");
    if (!dropFiles(widget<SlotFrame>(f.window(), "slotFrame", slot), {path}))
        qWarning("drop refused");
    return bytes;
}

// The start of an iPhone photo, an ISO media file of the brand "heic", and
// nothing a decoder can use after it: a HEIC the program cannot show.
QByteArray heicBytes()
{
    return QByteArray("\0\0\0\x18"
                      "ftypheic\0\0\0\0mif1heic",
                      24)
        + QByteArray(4000, '\x5A');
}

// What a stored file is: its bytes and its time, which the desktop's thumbnails
// are known by.
struct Stored
{
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const Stored &) const = default;
};

Stored stored(const QString &path)
{
    return {readFile(path), QFileInfo(path).lastModified()};
}

// Sets a file's time an hour back, so that any rewrite shows.
void ageFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

} // namespace

// A stored picture is changed only by the user's own change to its slot.
class KeptPicturesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An album from a newer version or another computer holds a picture this
    // program cannot show. Opening it and closing it without an edit leaves
    // every stored file as it was, bytes and times; the slot says what it
    // holds, and the opening names it.
    void picturesThatCannotBeShownSurvive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::newRow("HEIC from an iPhone, damaged") << heicBytes() << QStringLiteral("HEIC");
        const QString jpegPath = QDir::temp().filePath(QStringLiteral("kept-cut.jpg"));
        const QByteArray jpeg = writePicture(jpegPath, detailedImage(QSize(200, 150)), "jpg");
        QTest::newRow("JPEG cut short") << jpeg.left(jpeg.size() / 2) << QStringLiteral("JPEG");
        QTest::newRow("bytes of no known kind") << QByteArray(3000, '\x07') << QString();
    }
    void picturesThatCannotBeShownSurvive()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        WindowFixture f;
        dropPicture(f, 0, Qt::red);
        dropPicture(f, 4, Qt::green);
        dropPicture(f, 12, Qt::blue);
        f.album().setName(QStringLiteral("a"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        const QString folder = f.dataFolder() + QStringLiteral("a.files/");
        writeFile(folder + QStringLiteral("004"), bytes);
        QList<Stored> before;
        for (const QString &file : {QStringLiteral("000"), QStringLiteral("004"), QStringLiteral("012")}) {
            ageFile(folder + file);
            before.append(stored(folder + file));
        }

        f.prompts().answer(PromptAnswer::Ok);
        f.restart(QStringLiteral("a"));
        f.window().store().loading().waitForPictures();
        const QStringList told = f.prompts().askedTexts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("表示できません"))
                     && told.first().contains(QStringLiteral("2ページ 中段"))
                     && !told.first().contains(QStringLiteral("1ページ 上段")),
                 qPrintable(told.first()));
        QVERIFY(f.album().hasPicture(4) && f.album().pictureUnreadable(4));
        QCOMPARE(f.album().unreadableKind(4), kind);
        const SlotFrame *frame = widget<SlotFrame>(f.window(), "slotFrame", 4);
        QVERIFY(frame->showsPicture());
        QVERIFY2(frame->picture()->note().contains(QStringLiteral("表示できません"))
                     && frame->picture()->note().contains(kind),
                 qPrintable(frame->picture()->note()));
        QVERIFY(!f.album().pictureUnreadable(0) && !f.album().picture(0).isNull());
        QVERIFY(!f.album().isEdited());

        // The exit of the one-album mode saves: nothing stored is touched.
        QVERIFY(f.close());
        QList<Stored> after;
        for (const QString &file : {QStringLiteral("000"), QStringLiteral("004"), QStringLiteral("012")})
            after.append(stored(folder + file));
        QCOMPARE(after, before);
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    // The user's own changes do move or remove it: an exchange takes the file
    // along, a delete lets the next save drop it. Print and export pass over it
    // and say so.
    void theUsersChangesMoveIt()
    {
        WindowFixture f;
        dropPicture(f, 1, Qt::red);
        f.album().setName(QStringLiteral("a"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        writeFile(f.dataFolder() + QStringLiteral("a.files/001"), heicBytes());
        f.prompts().answer(PromptAnswer::Ok);
        f.restart(QStringLiteral("a"));

        f.window().slotActions().setCurrentSlot(1);
        f.window().slotActions().swapSlots(5);
        QVERIFY(f.album().pictureUnreadable(5) && !f.album().hasPicture(1));
        QCOMPARE(
            widget<SlotFrame>(f.window(), "slotFrame", 5)->picture()->note().contains(QStringLiteral("HEIC")),
            true);

        const QString desktop = f.home().file(QStringLiteral("Desktop"));
        QDir().mkpath(desktop);
        HtmlExport job(f.album(), f.workFolder(), desktop);
        const ExportReport exported =
            job.run(QStringLiteral("旅"), QStringLiteral("index"), PngPictures::Convert);
        QCOMPARE(exported.outcome, ExportReport::Outcome::Exported);
        QCOMPARE(exported.slotsWithoutPicture, QList<int>{5});
        QVERIFY(QDir(desktop + QStringLiteral("/旅/index.files")).entryList(QDir::Files).isEmpty());

        QVERIFY(f.close());
        QVERIFY(!QFile::exists(f.dataFolder() + QStringLiteral("a.files/001")));
        QCOMPARE(readFile(f.dataFolder() + QStringLiteral("a.files/005")), heicBytes());

        f.prompts().answer(PromptAnswer::Ok);
        f.restart(QStringLiteral("a"));
        f.prompts().answer(PromptAnswer::Yes);
        f.window().slotActions().deletePicture(5);
        f.album().setComment(0, QStringLiteral("残す"));
        QVERIFY(f.close());
        QVERIFY(!QFile::exists(f.dataFolder() + QStringLiteral("a.files/005")));
    }

    // A data folder on another disk (a USB disk, a second partition) gets no
    // second name of its pictures in the work folder: they are copied behind
    // the window, which shows the album at once; what moves or reads the work
    // pictures waits for the copies; the desktop's thumbnails are written for
    // these pictures too.
    void albumOnAnotherDisk()
    {
        WindowFixture f;
        FullDisk otherDisk(f.dataFolder(), 64);
        if (!otherDisk.mounted())
            QSKIP(qPrintable(QStringLiteral("no file system can be mounted here: ") + otherDisk.whyNot()));
        QList<QByteArray> pictures;
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int s = 0; s < 4; ++s)
            pictures.append(dropPicture(f, s, colours[s]));
        f.album().setName(QStringLiteral("far"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);

        f.restart();
        f.album().setName(QStringLiteral("far"));
        QCOMPARE(f.window().store().load().outcome, LoadReport::Outcome::Loaded);
        // Back from the open before the copies are made: the slots hold their
        // pictures already, the pixels and the copies follow.
        QVERIFY(f.window().store().loading().copyingPictures());
        for (int s = 0; s < 4; ++s)
            QVERIFY(f.album().hasPicture(s));
        // An exchange waits for the copies, then moves the right files.
        f.window().slotActions().setCurrentSlot(0);
        f.window().slotActions().swapSlots(1);
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 0)), pictures[1]);
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 1)), pictures[0]);
        f.window().store().loading().waitForPictures(PictureLoading::Wait::ThumbnailsToo);
        for (int s = 0; s < 4; ++s)
            QVERIFY(!f.album().picture(s).isNull());
        QVERIFY(f.prompts().asked().isEmpty());
        const QString stored = f.dataFolder() + QStringLiteral("far.files/003");
        QVERIFY(QFile::exists(thumbnails::thumbnailPath(stored, 256)));

        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        QCOMPARE(readFile(f.dataFolder() + QStringLiteral("far.files/000")), pictures[1]);
        QCOMPARE(readFile(f.dataFolder() + QStringLiteral("far.files/001")), pictures[0]);
        QCOMPARE(readFile(stored), pictures[3]);
    }

    // Another program that writes a new picture into a stored photo in place
    // (not by replacing the file) changes the open album's picture under every
    // name it has: the slot shows the new picture, taken as the user's own,
    // and it is no unsaved edit, since the album's file holds it already.
    void storedPhotoRewrittenInPlace()
    {
        WindowFixture f;
        dropPicture(f, 2, Qt::red);
        f.album().setName(QStringLiteral("c"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        f.restart();
        f.album().setName(QStringLiteral("c"));
        QCOMPARE(f.window().store().load().outcome, LoadReport::Outcome::Loaded);
        f.window().store().loading().waitForPictures();
        QCOMPARE(f.album().picture(2).pixelColor(5, 5), QColor(Qt::red));

        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        QVERIFY(twoColourImage(QSize(60, 30), Qt::blue, Qt::blue).save(&bytes, "png"));
        QFile stored(f.dataFolder() + QStringLiteral("c.files/002"));
        QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same file, written into
        QVERIFY(stored.write(bytes.data()) == bytes.data().size());
        stored.close();

        QTRY_COMPARE(f.album().picture(2).pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(f.album().naturalSize(2), QSize(60, 30));
        QVERIFY(!f.album().isEdited());
    }

    // A save writes only the stored pictures whose content changed: the others
    // keep their files and their times, whether the slot's picture is the very
    // file or a new copy of the same bytes.
    void aSaveWritesOnlyWhatChanged()
    {
        WindowFixture f;
        const QByteArray red = dropPicture(f, 0, Qt::red, QStringLiteral("red"));
        dropPicture(f, 1, Qt::green);
        const QByteArray blue = dropPicture(f, 2, Qt::blue);
        const QByteArray yellow = dropPicture(f, 3, Qt::yellow);
        f.album().setName(QStringLiteral("b"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        const QString folder = f.dataFolder() + QStringLiteral("b.files/");
        for (int s = 0; s < 4; ++s)
            ageFile(folder + slotFileName(s));
        const Stored keptRed = stored(folder + QStringLiteral("000"));

        f.restart();
        f.album().setName(QStringLiteral("b"));
        QCOMPARE(f.window().store().load().outcome, LoadReport::Outcome::Loaded);
        f.window().store().loading().waitForPictures();
        // Slot 0: the same file dropped again. Slot 1: a new picture. Slots 2
        // and 3: exchanged.
        dropPicture(f, 0, Qt::red, QStringLiteral("red"));
        const QByteArray white = dropPicture(f, 1, Qt::white);
        f.window().slotActions().setCurrentSlot(2);
        f.window().slotActions().swapSlots(3);
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);

        QCOMPARE(stored(folder + QStringLiteral("000")), keptRed);
        QCOMPARE(readFile(folder + QStringLiteral("000")), red);
        QCOMPARE(readFile(folder + QStringLiteral("001")), white);
        QCOMPARE(readFile(folder + QStringLiteral("002")), yellow);
        QCOMPARE(readFile(folder + QStringLiteral("003")), blue);
        for (int s = 1; s < 4; ++s)
            QVERIFY(QFileInfo(folder + slotFileName(s)).lastModified() > keptRed.modified.addSecs(600));
    }
};

QTEST_MAIN(KeptPicturesTest)
#include "tst_keptpictures.moc"
