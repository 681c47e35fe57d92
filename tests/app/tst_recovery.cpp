#include "album/recovery.h"
#include "album/albumstore.h"
#include "app/mainwindow.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "findwidget.h"
#include "fulldisk.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

namespace {

const QString RecoveryQuestion = QStringLiteral("復元しますか？");

// Puts a picture into a slot as the user does: a drop from the file manager.
void dropPicture(WindowFixture &f, int slot, QColor colour)
{
    const QString path = f.home().file(QStringLiteral("in/%1.png").arg(slot));
    writePicture(path, twoColourImage(QSize(40, 30), colour, colour), "png");
    QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", slot), {path}));
}

// The copy appears within a moment of the edit that made it.
bool copyKept(WindowFixture &f)
{
    return QFile::exists(f.workFolder() + u'/' + RecoveryFileName);
}

} // namespace

// Edits not yet saved outlive an end that was not ordinary: a kill, a crash, a
// power loss, a session end whose save failed. The next start offers them back.
class RecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editsOutliveAKill_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restored") << true;
        QTest::newRow("given up") << false;
    }
    void editsOutliveAKill()
    {
        QFETCH(bool, restore);
        WindowFixture f;
        dropPicture(f, 4, Qt::red);
        f.album().setSlotTitle(4, QStringLiteral("海辺"));
        f.album().setComment(4, QStringLiteral("朝,晴れ\n  波🌊"));
        f.album().setPageTitle(1, QStringLiteral("夏休み"));
        f.album().setFontSize(11);
        f.album().setName(QStringLiteral("旅"));
        QTRY_VERIFY_WITH_TIMEOUT(copyKept(f), 3000);
        const QByteArray picture = readFile(f.workFolder() + QStringLiteral("/004"));

        f.prompts().answer(restore ? PromptAnswer::Yes : PromptAnswer::No);
        f.restartAfterKill();
        QCOMPARE(f.prompts().asked().size(), 1);
        const Prompt question = f.prompts().asked().first();
        QVERIFY2(question.text.contains(RecoveryQuestion) && question.text.contains(QStringLiteral("「旅」")),
                 qPrintable(question.text));
        QCOMPARE(question.buttons, PromptButtons::YesNo);
        QCOMPARE(question.defaultAnswer, PromptAnswer::Yes);

        if (restore) {
            QVERIFY(f.album().hasPicture(4));
            QVERIFY(widget<SlotFrame>(f.window(), "slotFrame", 4)->showsPicture());
            QCOMPARE(readFile(f.workFolder() + QStringLiteral("/004")), picture);
            QCOMPARE(f.album().slotTitle(4), QStringLiteral("海辺"));
            QCOMPARE(f.album().comment(4), QStringLiteral("朝,晴れ\n  波🌊"));
            QCOMPARE(f.album().pageTitle(1), QStringLiteral("夏休み"));
            QCOMPARE(f.album().fontSize(), 11);
            QCOMPARE(f.album().name(), QStringLiteral("旅"));
            QVERIFY(f.album().isEdited());
        } else {
            QVERIFY(!f.album().hasPicture(4));
            QVERIFY(f.album().comment(4).isEmpty());
            QVERIFY(!QFile::exists(f.workFolder() + QStringLiteral("/004")));
            QVERIFY(!copyKept(f));
        }
        // Asked once: the answer settles it.
        f.prompts().clear();
        f.restartAfterKill();
        QCOMPARE(f.prompts().asked().size(), restore ? 1 : 0);
    }

    // The copy keeps the pictures as they were when it was written: a picture
    // dropped over one of them, or two slots exchanged, after the last copy
    // give the copy's texts with the copy's pictures, not a mix of two moments.
    void picturesAsTheCopyKeptThem()
    {
        WindowFixture f;
        dropPicture(f, 0, Qt::red);
        dropPicture(f, 1, Qt::green);
        f.album().setSlotTitle(0, QStringLiteral("赤"));
        QTRY_VERIFY_WITH_TIMEOUT(copyKept(f), 3000);
        const QByteArray red = readFile(f.workFolder() + QStringLiteral("/000"));
        const QByteArray green = readFile(f.workFolder() + QStringLiteral("/001"));
        const QString blue = f.home().file(QStringLiteral("in/blue.png"));
        writePicture(blue, twoColourImage(QSize(40, 30), Qt::blue, Qt::blue), "png");
        f.window().slotActions().importFile(0, blue, true);
        f.window().slotActions().setCurrentSlot(1);
        f.window().slotActions().swapSlots(2);
        QVERIFY(!f.album().hasPicture(1));

        f.prompts().answer(PromptAnswer::Yes);
        f.restartAfterKill();
        QCOMPARE(f.album().slotTitle(0), QStringLiteral("赤"));
        QCOMPARE(readFile(f.workFolder() + QStringLiteral("/000")), red);
        QVERIFY(f.album().hasPicture(1) && !f.album().hasPicture(2));
        QCOMPARE(readFile(f.workFolder() + QStringLiteral("/001")), green);
        // Nothing of the copy taken stays behind: the restored album, edited,
        // has a new copy, which keeps its own two pictures.
        const std::optional<RecoveryCopy> copy = readRecoveryCopy(f.workFolder());
        QVERIFY(copy);
        QStringList kept{copy->keptPictures[0], copy->keptPictures[1]};
        kept.sort();
        QCOMPARE(QDir(f.workFolder()).entryList({QStringLiteral("kept-*")}, QDir::Files), kept);
    }

    void ordinaryEndsLeaveNoCopy_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved, then closed") << true;
        QTest::newRow("closed, the edits given up") << false;
    }
    void ordinaryEndsLeaveNoCopy()
    {
        QFETCH(bool, saved);
        WindowFixture f;
        dropPicture(f, 0, Qt::blue);
        QTRY_VERIFY_WITH_TIMEOUT(copyKept(f), 3000);
        if (saved) {
            f.album().setName(QStringLiteral("保存済み"));
            QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
            QTRY_VERIFY_WITH_TIMEOUT(!copyKept(f), 3000);
        } else {
            f.prompts().answer(PromptAnswer::Yes); // give up the edits
        }
        QVERIFY(f.close());
        QVERIFY(!copyKept(f));
        f.prompts().clear();
        f.restartAfterKill();
        QVERIFY(f.prompts().asked().isEmpty());
    }

    // A session that ends on a full disk cannot save the one-album-mode album;
    // its edits wait for the next start, which has room again.
    void sessionEndOnAFullDiskKeepsTheEdits()
    {
        WindowFixture f;
        FullDisk disk(f.dataFolder());
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system can be mounted here: ") + disk.whyNot()));
        f.album().setComment(0, QStringLiteral("前から"));
        f.album().setName(QStringLiteral("旅行"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        const QByteArray before = readFile(f.dataFolder() + QStringLiteral("旅行"));

        f.restart(QStringLiteral("旅行"));
        dropPicture(f, 7, Qt::green);
        disk.fill();
        f.window().endSession();
        QCOMPARE(readFile(f.dataFolder() + QStringLiteral("旅行")), before);
        QVERIFY(copyKept(f));

        // Room again: the copy is offered and the album closes saved.
        QVERIFY(QFile::remove(f.dataFolder() + QStringLiteral(".filler")));
        f.prompts().clear();
        f.prompts().answer(PromptAnswer::Yes);
        f.restartAfterKill(QStringLiteral("旅行"));
        QVERIFY(f.prompts().askedTexts().value(0).contains(RecoveryQuestion));
        QVERIFY(f.album().hasPicture(7));
        QCOMPARE(f.album().comment(0), QStringLiteral("前から"));
        QVERIFY(f.close());
        QVERIFY(readFile(f.dataFolder() + QStringLiteral("旅行")) != before);
        QVERIFY(QFile::exists(f.dataFolder() + QStringLiteral("旅行.files/007")));
    }

    // In the one-album mode only that album's copy is offered; another album's
    // copy waits for a later start.
    void oneAlbumModeOffersItsOwnAlbumOnly()
    {
        WindowFixture f;
        f.album().setComment(2, QStringLiteral("別の"));
        f.album().setName(QStringLiteral("別"));
        QTRY_VERIFY_WITH_TIMEOUT(copyKept(f), 3000);

        f.restartAfterKill(QStringLiteral("旅行"));
        QVERIFY2(f.prompts().asked().isEmpty(), qPrintable(f.prompts().askedTexts().join(u'|')));
        QVERIFY(f.album().comment(2).isEmpty());

        // The one-album program ends without edits; an ordinary start then offers
        // the other album.
        QVERIFY(f.close());
        f.prompts().answer(PromptAnswer::Yes);
        f.restartAfterKill();
        QVERIFY(f.prompts().askedTexts().value(0).contains(QStringLiteral("「別」")));
        QCOMPARE(f.album().comment(2), QStringLiteral("別の"));
    }
};

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
