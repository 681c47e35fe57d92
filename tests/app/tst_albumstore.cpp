/*
 * Tests saving, opening and deleting albums on the real main window held by a WindowFixture. It
 * works both through the album panel and through the store's save, load and remove calls. Pictures
 * enter slots by simulated file drops. Answers to prompts are queued before the action that asks,
 * in the order the questions come. Each test then checks the prompts asked, the files in the data
 * folder and its ".files" picture folders, and the album's state. The cases cover name widening,
 * byte-identical resaves, refused overwrites, damaged and older files, failed and interrupted
 * saves, and the fixed-album mode started with a name.
 */
#include "album/albumfile.h"
#include "app/albumpanel.h"
#include "album/albumstore.h"
#include "album/workfiles.h"
#include "app/commentbox.h"
#include "app/toolbuttons.h"
#include "app/slotactions.h"
#include "app/pagesheet.h"
#include "app/slotframe.h"
#include "findwidget.h"
#include "fulldisk.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <unistd.h>

using namespace rumika;
using namespace rumika::test;

namespace {

// Puts a picture into a slot as the user does: a drop from the file manager.
QByteArray dropPicture(WindowFixture &f, int slot, QSize size = QSize(40, 30), const char *format = "png")
{
    // The dropped file is named after the slot and format, so slot 4 as jpg becomes in/4.jpg under
    // home. Its bytes are returned so tests can compare the stored copies byte for byte.
    const QString path = f.home().file(QStringLiteral("in/%1.%2").arg(slot).arg(QLatin1String(format)));
    const QByteArray bytes = writePicture(path, twoColourImage(size), format);
    // A refused drop only warns, so the caller carries on and fails later on its own checks.
    if (!dropFiles(widget<SlotFrame>(f.window(), "slotFrame", slot), {path}))
        qWarning("drop refused");
    return bytes;
}

// Saves or opens through the panel: the toolbar command, the name typed, Enter.
void throughPanel(WindowFixture &f, Command mode, const QString &name)
{
    AlbumPanel *panel = widget<AlbumPanel>(f.window(), "albumPanel");
    f.window().runCommand(mode);
    QVERIFY(panel->isVisible());
    panel->nameBox()->setText(name);
    // Enter in the name box carries out the command the panel was opened for.
    QTest::keyClick(panel->nameBox(), Qt::Key_Return);
}

} // namespace

// Saving, opening and deleting albums, on the real window and through the panel.
class AlbumStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widenedNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // Each row pairs a typed name with the name it is saved under. Characters a file name
        // cannot hold, ASCII letters and halfwidth kana are widened, while a name needing no
        // change is kept as typed.
        QTest::newRow("slash") << "旅行/夏"
                               << "旅行／夏";
        QTest::newRow("colon") << "a:b"
                               << "ａ：ｂ";
        QTest::newRow("backslash, blank, kana") << "a\\b cｶﾞｷ"
                                                << "ａ￥ｂ　ｃガキ";
        QTest::newRow("double quote") << "\"x\""
                                      << "＂ｘ＂";
        QTest::newRow("dot dot") << ".."
                                 << "．．";
        QTest::newRow("plain name stays") << "夏 休み"
                                          << "夏 休み";
    }
    void widenedNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        // Widening applies only when albumNameNeedsWidening says so. That is why the plain row
        // keeps its ASCII blank while the backslash row's blank is widened along with everything
        // else.
        QCOMPARE(albumNameNeedsWidening(typed) ? widenAlbumName(typed) : typed, saved);
    }

    void saveChangeLoadBack()
    {
        WindowFixture f;
        // The stored copies are later compared with these returned bytes, so a saved picture must
        // be the dropped file unchanged, in either format.
        const QByteArray first = dropPicture(f, 0);
        const QByteArray fifth = dropPicture(f, 4, QSize(30, 40), "jpg");
        f.album().setSlotTitle(4, QStringLiteral("海, 山，川"));
        f.album().setComment(4, QStringLiteral("朝\n  昼\n夜"));
        f.album().setPageTitle(1, QStringLiteral("page title"));
        widget<QComboBox>(f.window(), "fontSizeList")->setCurrentText(QStringLiteral("11"));

        throughPanel(f, Command::Save, QStringLiteral("夏"));
        QVERIFY(!widget<AlbumPanel>(f.window(), "albumPanel")->isVisible());
        QVERIFY(!f.album().isEdited());
        QVERIFY(f.prompts().asked().isEmpty());
        // Pictures go into a folder named after the album plus ".files", one file per filled slot
        // named by its three-digit slot number: slot 4 becomes 004. The count of two rules out any
        // other file.
        const QString folder = f.dataFolder() + QStringLiteral("夏.files");
        QCOMPARE(readFile(folder + "/000"), first);
        QCOMPARE(readFile(folder + "/004"), fifth);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

        // Change everything, then open the saved album again.
        f.album().setSlotTitle(4, QStringLiteral("changed"));
        f.album().setComment(4, QString());
        widget<QComboBox>(f.window(), "fontSizeList")->setCurrentText(QStringLiteral("8"));
        dropPicture(f, 9);
        f.prompts().answer(PromptAnswer::Yes); // discard the edits
        // Opening reads back what was saved, so every value checked below must be the one from
        // before the changes, and slot 9's new picture must be gone.
        throughPanel(f, Command::Open, QStringLiteral("夏"));

        QCOMPARE(f.album().slotTitle(4), QStringLiteral("海, 山，川"));
        QCOMPARE(f.album().comment(4), QStringLiteral("朝\n  昼\n夜"));
        QCOMPARE(f.album().fontSize(), 11);
        QVERIFY(f.album().hasPicture(0));
        QVERIFY(f.album().hasPicture(4));
        QVERIFY(!f.album().hasPicture(9));
        QVERIFY(!widget<SlotFrame>(f.window(), "slotFrame", 9)->showsPicture());
        QCOMPARE(f.album().pageTitle(1), QStringLiteral("page title"));
        // The work folder holds the open album's copy of each picture, so after opening, slot 4's
        // copy must match the originally dropped bytes.
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 4)), fifth);
        // No work picture of the previous album survives.
        QVERIFY(!QFile::exists(workPicturePath(f.workFolder(), 9)));
        QVERIFY(!f.album().isEdited());
        // unexpected holds prompts that had no queued answer; the first one's text is shown if any
        // exist.
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().value(0).text));
    }

    void secondSaveIsByteIdentical()
    {
        WindowFixture f;
        dropPicture(f, 2);
        // The comment contains the "[End]" block terminator, a quoted line and a comma, and the
        // title starts with blanks. Both must come back unchanged, and the second save must then
        // match the first byte for byte.
        f.album().setComment(7, QStringLiteral("[End]\n\"quoted\"\n,"));
        f.album().setSlotTitle(7, QStringLiteral("  blanks"));
        f.album().setName(QStringLiteral("a"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        const QByteArray firstBytes = readFile(f.dataFolder() + "a");
        // restart gives a fresh window over the same home, so the load sees only what is on disk.
        f.restart();
        f.album().setName(QStringLiteral("a"));
        QCOMPARE(f.window().store().load().outcome, LoadReport::Outcome::Loaded);
        QCOMPARE(f.album().comment(7), QStringLiteral("[End]\n\"quoted\"\n,"));
        QCOMPARE(f.album().slotTitle(7), QStringLiteral("  blanks"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        QCOMPARE(readFile(f.dataFolder() + "a"), firstBytes);
    }

    void overwriteAsksAndNoWritesNothing()
    {
        WindowFixture f;
        f.album().setSlotTitle(0, QStringLiteral("old"));
        throughPanel(f, Command::Save, QStringLiteral("trip"));
        const QByteArray saved = readFile(f.dataFolder() + "trip");
        f.album().setSlotTitle(0, QStringLiteral("new"));

        // No refuses the overwrite. The test then checks the question's wording, icon, buttons and
        // title, and that the file, the edited flag and the closed panel are as before.
        f.prompts().answer(PromptAnswer::No);
        throughPanel(f, Command::Save, QStringLiteral("trip"));
        const Prompt p = f.prompts().asked().first();
        QCOMPARE(p.text, QStringLiteral("trip は既に存在します。上書き保存しますか？"));
        QCOMPARE(p.icon, PromptIcon::Warning);
        QCOMPARE(p.buttons, PromptButtons::YesNo);
        QCOMPARE(p.title, QStringLiteral("保存"));
        QCOMPARE(readFile(f.dataFolder() + "trip"), saved);
        QVERIFY(f.album().isEdited());
        QVERIFY(!widget<AlbumPanel>(f.window(), "albumPanel")->isVisible());
    }

    void slotThatLostItsPictureLosesItsStoredFile()
    {
        WindowFixture f;
        dropPicture(f, 3);
        dropPicture(f, 5);
        f.album().setName(QStringLiteral("a"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        f.prompts().answer(PromptAnswer::Yes);
        // deletePicture asks first, and the queued Yes agrees. After the next save, the stored 003
        // from the earlier save must be gone while 005 stays.
        f.window().slotActions().deletePicture(3);
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        QVERIFY(!QFile::exists(f.dataFolder() + "a.files/003"));
        QVERIFY(QFile::exists(f.dataFolder() + "a.files/005"));
    }

    void albumWithoutPicturesGetsAnEmptyFolder()
    {
        WindowFixture f;
        f.album().setComment(0, QStringLiteral("c"));
        f.album().setName(QStringLiteral("words"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        // A save with no pictures still makes the ".files" folder, left empty.
        QVERIFY(QFileInfo(f.dataFolder() + "words.files").isDir());
        QVERIFY(QDir(f.dataFolder() + "words.files").entryList(QDir::Files).isEmpty());
    }

    void panelEnterClickAndDelete()
    {
        WindowFixture f;
        AlbumPanel *panel = widget<AlbumPanel>(f.window(), "albumPanel");
        // Enter in an empty name box does nothing and leaves the panel open.
        f.window().runCommand(Command::Save);
        panel->nameBox()->clear();
        QTest::keyClick(panel->nameBox(), Qt::Key_Return);
        QVERIFY(panel->isVisible());
        // The heading starts with a full-width blank, unlike the button's text.
        QCOMPARE(panel->heading()->text(), QStringLiteral("　保存"));
        QCOMPARE(panel->mainButton()->text(), QStringLiteral("保存"));

        panel->nameBox()->setText(QStringLiteral("旅行/夏"));
        QTest::keyClick(panel->nameBox(), Qt::Key_Return);
        // After Enter, the box shows the widened name, which is also the file's name in the data
        // folder.
        QCOMPARE(panel->nameBox()->text(), QStringLiteral("旅行／夏"));
        QVERIFY(QFile::exists(f.dataFolder() + QStringLiteral("旅行／夏")));

        f.album().setName(QStringLiteral("other"));
        f.window().runCommand(Command::Open);
        QCOMPARE(panel->heading()->text(), QStringLiteral("　開く"));
        // The count is 1 although the data folder also holds the name's ".files" folder.
        QCOMPARE(panel->fileList()->count(), 1); // picture folders are not listed
        QListWidgetItem *item = panel->fileList()->item(0);
        // Clicking the centre of the item's rectangle, in viewport coordinates, puts its name in
        // the box and moves focus there.
        QTest::mouseClick(panel->fileList()->viewport(), Qt::LeftButton, {},
                          panel->fileList()->visualItemRect(item).center());
        QCOMPARE(panel->nameBox()->text(), QStringLiteral("旅行／夏"));
        QVERIFY(panel->nameBox()->hasFocus());

        // Deleting asks, removes the files, keeps the panel and the name.
        f.album().setEdited(true);
        f.prompts().answer(PromptAnswer::Yes);
        QTest::mouseClick(panel->deleteButton(), Qt::LeftButton);
        const Prompt p = f.prompts().asked().last();
        QCOMPARE(p.text, QStringLiteral("旅行／夏 を削除しますか？"));
        QCOMPARE(p.title, QStringLiteral("削除"));
        QVERIFY(!QFile::exists(f.dataFolder() + QStringLiteral("旅行／夏")));
        QVERIFY(!QFile::exists(f.dataFolder() + QStringLiteral("旅行／夏.files")));
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->fileList()->count(), 0);
        QCOMPARE(panel->nameBox()->text(), QStringLiteral("旅行／夏"));
        QVERIFY(f.album().isEdited());
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().value(0).text));
    }

    void openingAMissingAlbum_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("absent") << "nothing here";
        // These names would lead outside the data folder, so each must be treated as an album that
        // does not exist.
        QTest::newRow("leaves the data folder") << "../escape";
        QTest::newRow("parent") << "..";
    }
    void openingAMissingAlbum()
    {
        QFETCH(QString, name);
        WindowFixture f;
        // A file that a name reaching outside would find.
        writeFile(f.home().file("escape"), "Ver10\r\n");
        f.album().setSlotTitle(0, QStringLiteral("kept"));
        // Clearing the edited flag means opening does not ask to give up edits, so the only prompt
        // is the missing-file one.
        f.album().setEdited(false);
        f.prompts().answer(PromptAnswer::Ok);
        throughPanel(f, Command::Open, name);
        QCOMPARE(f.prompts().askedTexts(), QStringList{QStringLiteral("ファイルがありません")});
        QCOMPARE(f.prompts().asked().first().title, QStringLiteral("開く"));
        QCOMPARE(f.prompts().asked().first().icon, PromptIcon::Warning);
        QCOMPARE(f.album().slotTitle(0), QStringLiteral("kept"));
        QVERIFY(!widget<AlbumPanel>(f.window(), "albumPanel")->isVisible());
        // Deleting such a name touches nothing either.
        f.window().store().remove(name);
        QVERIFY(QFile::exists(f.home().file("escape")));
    }

    void damagedAlbumLoadsWhatItCanAndTellsOnce()
    {
        WindowFixture f;
        // Cut short inside the third comment block, with a size that is no number.
        writeFile(f.dataFolder() + "cut",
                  "Ver10\r\nbig\r\nIPAPGothic\r\nfirst\r\n[End]\r\nsecond\r\n[End]\r\nthi");
        // Slot 1's stored picture is not an image, so it gives a second, separate prompt.
        writeFile(f.dataFolder() + "cut.files/001", "not a picture");
        f.prompts().answer(PromptAnswer::Ok);
        f.prompts().answer(PromptAnswer::Ok);
        throughPanel(f, Command::Open, QStringLiteral("cut"));
        const Prompt damaged{QStringLiteral("アルバム「cut」の一部を読み込めませんでした。\n"
                                            "読み込めたところまでを開きました。"),
                             PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok,
                             QStringLiteral("開く")};
        // The text and the picture are told apart: the picture is kept, unshown.
        QCOMPARE(f.prompts().asked().size(), 2);
        QCOMPARE(f.prompts().asked().first(), damaged);
        // The second prompt must say that the picture cannot be shown and name slot 1's place in
        // the album.
        QVERIFY2(f.prompts().asked().at(1).text.contains(QStringLiteral("表示できません"))
                     && f.prompts().asked().at(1).text.contains(QStringLiteral("1ページ 中段")),
                 qPrintable(f.prompts().asked().at(1).text));
        QCOMPARE(f.album().comment(0), QStringLiteral("first"));
        QCOMPARE(f.album().comment(1), QStringLiteral("second"));
        QVERIFY(f.album().hasPicture(1) && f.album().pictureUnreadable(1));
        // Although it cannot be shown, the stored picture file keeps its bytes.
        QCOMPARE(readFile(f.dataFolder() + "cut.files/001"), QByteArray("not a picture"));
        // The unreadable size leaves the album at 8.
        QCOMPARE(f.album().fontSize(), 8);
        QVERIFY(!f.album().isEdited());
    }

    void earlierLayoutFillsThreeSlots()
    {
        WindowFixture f;
        // This layout has no version line. It starts with the size 10, then the font name and
        // three comment blocks.
        writeFile(f.dataFolder() + "old",
                  "10\r\nIPAPGothic\r\na\r\n[End]\r\nb\r\n%#$#$%c\r\n[End]\r\n\r\n[End]\r\n");
        f.album().setSlotTitle(1, QStringLiteral("title of 1 stays"));
        f.album().setSlotTitle(10, QStringLiteral("emptied"));
        f.album().setComment(10, QStringLiteral("emptied"));
        f.album().setName(QStringLiteral("old"));
        QCOMPARE(f.window().store().load().outcome, LoadReport::Outcome::Loaded);
        QCOMPARE(f.album().comment(0), QStringLiteral("a"));
        QCOMPARE(f.album().comment(1), QStringLiteral("b\nc"));
        QCOMPARE(f.album().comment(2), QString());
        // Loading fills comments for slots 0 to 2 from the blocks and empties slot 10's title and
        // comment, but slot 1's title stays.
        QCOMPARE(f.album().slotTitle(1), QStringLiteral("title of 1 stays"));
        QCOMPARE(f.album().slotTitle(10), QString());
        QCOMPARE(f.album().comment(10), QString());
        QCOMPARE(f.album().fontSize(), 10);
        // An older layout raises no prompt, unlike a damaged file.
        QVERIFY(f.prompts().asked().isEmpty());
    }

    void failedSaveIsReportedAndKeepsTheOldAlbum_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("work picture deleted behind the program's back") << "missing picture";
        QTest::newRow("picture folder cannot be made") << "blocked folder";
    }
    void failedSaveIsReportedAndKeepsTheOldAlbum()
    {
        QFETCH(QString, fault);
        WindowFixture f;
        dropPicture(f, 0);
        f.album().setSlotTitle(0, QStringLiteral("old"));
        throughPanel(f, Command::Save, QStringLiteral("a"));
        const QByteArray oldText = readFile(f.dataFolder() + "a");
        const QByteArray oldPicture = readFile(f.dataFolder() + "a.files/000");

        f.album().setSlotTitle(0, QStringLiteral("new"));
        // The two faults: slot 0's work copy is deleted, or the picture folder is replaced by a
        // plain file so the folder cannot be made.
        if (fault == "missing picture") {
            QVERIFY(QFile::remove(workPicturePath(f.workFolder(), 0)));
        } else {
            QVERIFY(QDir(f.dataFolder() + "a.files").removeRecursively());
            writeFile(f.dataFolder() + "a.files", "a file where the folder belongs");
        }
        f.prompts().answer(PromptAnswer::Yes); // overwrite
        f.prompts().answer(PromptAnswer::Ok);  // the failure
        throughPanel(f, Command::Save, QStringLiteral("a"));

        // Two prompts are expected: the overwrite question, then the failure.
        QCOMPARE(f.prompts().asked().size(), 2);
        const Prompt p = f.prompts().asked().last();
        QVERIFY2(p.text.contains(QStringLiteral("「a」を保存できませんでした")), qPrintable(p.text));
        QCOMPARE(p.icon, PromptIcon::Warning);
        QVERIFY(f.album().isEdited());
        QCOMPARE(readFile(f.dataFolder() + "a"), oldText);
        // Only the missing-picture row still has the old stored picture, because the other row
        // deleted the picture folder itself.
        if (fault == "missing picture")
            QCOMPARE(readFile(f.dataFolder() + "a.files/000"), oldPicture);
        // Closing still asks before the edits are lost.
        f.prompts().answer(PromptAnswer::No);
        // The close is refused because the album is still edited after the failed save and the
        // test answers No.
        QVERIFY(!f.close());
    }

    void fullDiskKeepsTheOldAlbum_data()
    {
        QTest::addColumn<bool>("fixedAlbum");
        QTest::addColumn<bool>("newPicture");
        QTest::newRow("saved from the panel, a picture added") << false << true;
        QTest::newRow("saved from the panel, a comment typed") << false << false;
        QTest::newRow("one-album mode closing, a picture added") << true << true;
        QTest::newRow("one-album mode closing, a comment typed") << true << false;
    }
    void fullDiskKeepsTheOldAlbum()
    {
        QFETCH(bool, fixedAlbum);
        QFETCH(bool, newPicture);
        WindowFixture f;
        // FullDisk places a small file system at the data folder; where one cannot be mounted, the
        // test is skipped.
        FullDisk disk(f.dataFolder());
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system can be mounted here: ") + disk.whyNot()));
        const QByteArray oldPicture = dropPicture(f, 0);
        f.album().setSlotTitle(0, QStringLiteral("old"));
        f.album().setName(QStringLiteral("a"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        const QByteArray oldText = readFile(f.dataFolder() + "a");
        // Restarting with a name enters the one-album mode, where closing saves the album.
        if (fixedAlbum)
            f.restart(QStringLiteral("a"));

        // Small edits: their bytes fit in a file's buffer, so the disk being
        // full shows only when the buffer is flushed.
        if (newPicture)
            dropPicture(f, 1, QSize(8, 8));
        else
            f.album().setComment(2, QStringLiteral("new"));
        // The disk is filled only after the edits, so the save is the first write that meets a
        // full disk.
        disk.fill();
        if (fixedAlbum) {
            f.prompts().answer(PromptAnswer::Ok);  // the failure
            f.prompts().answer(PromptAnswer::Yes); // the edits are given up
            // The close goes through because the test agrees to give up the edits after the
            // failure.
            QVERIFY(f.close());
        } else {
            f.prompts().answer(PromptAnswer::Yes); // overwrite
            f.prompts().answer(PromptAnswer::Ok);  // the failure
            throughPanel(f, Command::Save, QStringLiteral("a"));
            QVERIFY(f.album().isEdited());
        }

        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().value(0).text));
        QVERIFY(f.prompts().askedTexts().join('\n').contains(QStringLiteral("「a」を保存できませんでした")));
        QCOMPARE(readFile(f.dataFolder() + "a"), oldText);
        QCOMPARE(readFile(f.dataFolder() + "a.files/000"), oldPicture);
        // Only the filler and the old text file remain, with no hidden or temporary file left by
        // the failed save.
        QCOMPARE(QDir(f.dataFolder()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral(".filler"), QStringLiteral("a")}));
        QCOMPARE(QDir(f.dataFolder() + "a.files").entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("000")});
    }

    void albumFontThisComputerLacks_data()
    {
        QTest::addColumn<QString>("fontName");
        QTest::newRow("the usual Windows font") << QStringLiteral("ＭＳ Ｐゴシック");
        QTest::newRow("a font nobody has") << QStringLiteral("Nowhere Sans 7");
    }
    void albumFontThisComputerLacks()
    {
        QFETCH(QString, fontName);
        WindowFixture f;
        // The album file is written directly with writeAlbumFile, so it can carry a font name this
        // computer may not have.
        AlbumFileData data;
        data.fontSize = QStringLiteral("10");
        data.fontName = fontName;
        data.comments[0] = QStringLiteral("海辺で");
        data.titles[0] = QStringLiteral("夏");
        writeFile(f.dataFolder() + QStringLiteral("made elsewhere"), writeAlbumFile(data));

        throughPanel(f, Command::Open, QStringLiteral("made elsewhere"));
        // A missing font raises no prompt, and the album keeps the stored name.
        QVERIFY2(f.prompts().asked().isEmpty(), qPrintable(f.prompts().askedTexts().join(u'|')));
        QCOMPARE(f.album().fontName(), fontName);
        QCOMPARE(f.album().comment(0), QStringLiteral("海辺で"));
        // Shown in the page titles' font, which stands in for the Windows one.
        const PageSheet *sheet = widget<PageSheet>(f.window(), "sheet", 0);
        // The family the page title box resolves to is the expected substitute for the comment and
        // slot title boxes.
        const QString substitute = QFontInfo(sheet->titleBox()->font()).family();
        QCOMPARE(QFontInfo(sheet->commentBox(0)->font()).family(), substitute);
        QCOMPARE(QFontInfo(sheet->slotTitleBox(0)->font()).family(), substitute);

        f.album().setComment(1, QStringLiteral("二枚目"));
        f.prompts().answer(PromptAnswer::Yes); // overwrite
        throughPanel(f, Command::Save, QStringLiteral("made elsewhere"));
        // Saving writes back the stored font name, not the substitute shown on screen.
        QCOMPARE(readAlbumFile(readFile(f.dataFolder() + QStringLiteral("made elsewhere"))).data.fontName,
                 fontName);
    }

    // Opened by the panel, or named on the command line, where the window reads
    // the stored pictures' headers beside its building: those must be the
    // pictures the finished or undone save leaves.
    void saveCutShortIsFinishedOrUndone_data()
    {
        QTest::addColumn<bool>("textWritten");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("crash before the text file: old album") << false << false;
        QTest::newRow("crash after the text file: new album") << true << false;
        QTest::newRow("crash before the text file, opened at the start") << false << true;
        QTest::newRow("crash after the text file, opened at the start") << true << true;
    }
    void saveCutShortIsFinishedOrUndone()
    {
        QFETCH(bool, textWritten);
        QFETCH(bool, atStart);
        WindowFixture f;
        const QByteArray oldPicture = dropPicture(f, 0, QSize(10, 10));
        dropPicture(f, 1, QSize(12, 12));
        f.album().setSlotTitle(0, QStringLiteral("old"));
        f.album().setName(QStringLiteral("a"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        const QByteArray oldText = readFile(f.dataFolder() + "a");

        // Make the new album, save it elsewhere to learn its bytes, then lay out
        // the state a crash in the middle of saving it over "a" leaves behind.
        const QByteArray newPicture = dropPicture(f, 0, QSize(20, 20));
        // Clearing slot 1 makes the new save drop its stored picture.
        f.album().clearPicture(1);
        f.album().setSlotTitle(0, QStringLiteral("new"));
        f.album().setName(QStringLiteral("b"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        const QByteArray newText = readFile(f.dataFolder() + "b");
        // The journal starts with the hex SHA-256 of the new text file, then lists the picture
        // steps: 000.new is put as 000, and 001 is dropped. Loading is expected to finish these
        // steps when the text on disk is the new one and to undo them otherwise.
        const QByteArray hash = QCryptographicHash::hash(newText, QCryptographicHash::Sha256).toHex();
        writeFile(f.dataFolder() + "a.files/000.new", newPicture);
        writeFile(f.dataFolder() + "a.files/saving.journal", hash + "\nput 000\ndrop 001\n");
        if (textWritten)
            writeFile(f.dataFolder() + "a", newText);

        if (atStart) {
            f.restart(QStringLiteral("a"));
        } else {
            f.restart();
            f.album().setName(QStringLiteral("a"));
            QCOMPARE(f.window().store().load().outcome, LoadReport::Outcome::Loaded);
        }
        QCOMPARE(f.album().slotTitle(0), textWritten ? QStringLiteral("new") : QStringLiteral("old"));
        QCOMPARE(f.album().naturalSize(0), textWritten ? QSize(20, 20) : QSize(10, 10));
        QCOMPARE(f.album().hasPicture(1), !textWritten);
        // Whichever way the save ends, the picture on disk must agree with the text file.
        QCOMPARE(readFile(f.dataFolder() + "a.files/000"), textWritten ? newPicture : oldPicture);
        QCOMPARE(readFile(f.dataFolder() + "a"), textWritten ? newText : oldText);
        const QStringList left = textWritten ? QStringList{QStringLiteral("000")}
                                             : QStringList{QStringLiteral("000"), QStringLiteral("001")};
        // Only the pictures are left, with no "000.new" or journal, whether the save was finished
        // or undone.
        QCOMPARE(QDir(f.dataFolder() + "a.files").entryList(QDir::Files), left);
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    void fixedAlbumMode_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("addContent");
        QTest::newRow("new album, nothing added: nothing left behind") << false << false;
        QTest::newRow("new album, a picture added: saved without asking") << false << true;
        QTest::newRow("existing album emptied: removed") << true << false;
        QTest::newRow("existing album: loaded and saved again") << true << true;
    }
    void fixedAlbumMode()
    {
        QFETCH(bool, fileExists);
        QFETCH(bool, addContent);
        WindowFixture f;
        if (fileExists) {
            dropPicture(f, 6);
            f.album().setComment(6, QStringLiteral("from before"));
            f.album().setName(QStringLiteral("fixed"));
            QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        }
        f.restart(QStringLiteral("fixed"));
        // The one-album mode hides New, Save and Open, keeps Print, and disables the panel's name
        // box.
        QVERIFY(!widget<ToolButton>(f.window(), commandButtonName(Command::New))->isVisibleTo(&f.window()));
        QVERIFY(!widget<ToolButton>(f.window(), commandButtonName(Command::Save))->isVisibleTo(&f.window()));
        QVERIFY(!widget<ToolButton>(f.window(), commandButtonName(Command::Open))->isVisibleTo(&f.window()));
        QVERIFY(widget<ToolButton>(f.window(), commandButtonName(Command::Print))->isVisibleTo(&f.window()));
        QVERIFY(!widget<AlbumPanel>(f.window(), "albumPanel")->nameBox()->isEnabled());
        QCOMPARE(f.album().hasPicture(6), fileExists);
        QCOMPARE(f.album().comment(6), fileExists ? QStringLiteral("from before") : QString());
        if (!addContent && fileExists) {
            // Emptying the stored album means agreeing to delete slot 6's picture and clearing its
            // comment.
            f.prompts().answer(PromptAnswer::Yes);
            f.window().slotActions().deletePicture(6);
            f.album().setComment(6, QString());
        }
        if (addContent)
            dropPicture(f, 12);
        QVERIFY(f.close());
        // After closing, the text file and picture folder exist exactly when content was added. An
        // untouched new album leaves nothing, and an emptied one is removed.
        QCOMPARE(QFile::exists(f.dataFolder() + "fixed"), addContent);
        QCOMPARE(QFileInfo(f.dataFolder() + "fixed.files").isDir(), addContent);
        if (addContent)
            QVERIFY(QFile::exists(f.dataFolder() + "fixed.files/012"));
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().value(0).text));
    }

    void fixedAlbumModeRefusesNamesOutsideTheDataFolder()
    {
        WindowFixture f;
        writeFile(f.home().file("victim"), "Ver10\r\n");
        f.prompts().answer(PromptAnswer::Ok);
        // This name climbs two levels to the bait file in home. The mode refuses it with one
        // critical prompt.
        f.restart(QStringLiteral("../../victim"));
        QVERIFY(f.window().refusedAlbumName());
        QCOMPARE(f.prompts().asked().size(), 1);
        QCOMPARE(f.prompts().asked().first().icon, PromptIcon::Critical);
        f.album().setComment(0, QStringLiteral("x"));
        // Yes answers the close's question about the edit. The bait file must keep its bytes
        // afterwards, so nothing was saved over it.
        f.prompts().answer(PromptAnswer::Yes);
        f.close();
        QCOMPARE(readFile(f.home().file("victim")), QByteArray("Ver10\r\n"));
    }
};

QTEST_MAIN(AlbumStoreTest)
#include "tst_albumstore.moc"
