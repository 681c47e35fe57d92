#include "album/recovery.h"
#include "album/albumstore.h"
#include "app/commentbox.h"
#include "app/mainwindow.h"
#include "app/noticebar.h"
#include "app/pagesheet.h"
#include "app/sessionprompts.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "findwidget.h"
#include "fulldisk.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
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
        if (!restore)
            f.prompts().answer(PromptAnswer::Yes); // yes, throw the edits away
        f.restartAfterKill();
        QCOMPARE(f.prompts().asked().size(), restore ? 1 : 2);
        const Prompt question = f.prompts().asked().first();
        QVERIFY2(question.text.contains(RecoveryQuestion) && question.text.contains(QStringLiteral("「旅」")),
                 qPrintable(question.text));
        QCOMPARE(question.buttons, PromptButtons::YesNoCancel);
        QCOMPARE(question.defaultAnswer, PromptAnswer::Yes);
        if (!restore) {
            // Thrown away only after a second, plain question, whose safe answer keeps them.
            const Prompt confirm = f.prompts().asked().at(1);
            QVERIFY2(confirm.text.contains(QStringLiteral("破棄します")), qPrintable(confirm.text));
            QCOMPARE(confirm.defaultAnswer, PromptAnswer::No);
        }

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

    // Every copy left by an earlier program is kept until the user has decided
    // on it. Two programs edited two albums and were killed: both copies are
    // offered, newest first; closing the question (Esc, the close box: キャンセル)
    // or declining to throw the edits away keeps a copy for the next start.
    void everyCopyWaitsForTheUsersDecision_data()
    {
        using A = PromptAnswer;
        QTest::addColumn<QList<A>>("answers"); // as the questions come
        QTest::addColumn<QString>("restored"); // the album in the window after
        QTest::addColumn<QStringList>("left"); // the copies offered at the next start
        QTest::newRow("the newer restored, the older asked again")
            << QList<A>{A::Yes} << QStringLiteral("新") << QStringList{QStringLiteral("古")};
        QTest::newRow("both closed: both asked again")
            << QList<A>{A::Cancel, A::Cancel} << QString()
            << QStringList{QStringLiteral("新"), QStringLiteral("古")};
        QTest::newRow("the newer thrown away, the older restored")
            << QList<A>{A::No, A::Yes, A::Yes} << QStringLiteral("古") << QStringList{};
        QTest::newRow("throwing away declined: kept")
            << QList<A>{A::No, A::No, A::Cancel} << QString()
            << QStringList{QStringLiteral("新"), QStringLiteral("古")};
    }
    void everyCopyWaitsForTheUsersDecision()
    {
        QFETCH(QList<PromptAnswer>, answers);
        QFETCH(QString, restored);
        QFETCH(QStringList, left);
        WindowFixture f;
        // The older copy: a second program's, in its private folder.
        const QString other = f.workFolder() + QStringLiteral("/instance-999999");
        QVERIFY(QDir().mkpath(other));
        const QString otherPicture = other + QStringLiteral("/002");
        writePicture(otherPicture, twoColourImage(QSize(40, 30), Qt::green, Qt::green), "png");
        Album older;
        older.setName(QStringLiteral("古"));
        older.setComment(2, QStringLiteral("古い写真"));
        older.setPicture(2, QImage(), QSize(40, 30));
        QVERIFY(writeRecoveryCopy(other, older, QDateTime::currentDateTime().addSecs(-60)));
        const QByteArray olderPicture = readFile(otherPicture);
        // The newer one: this window's.
        dropPicture(f, 0, Qt::red);
        f.album().setName(QStringLiteral("新"));
        QTRY_VERIFY_WITH_TIMEOUT(copyKept(f), 3000);

        for (PromptAnswer a : answers)
            f.prompts().answer(a);
        f.restartAfterKill();
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().askedTexts().join(u'|')));
        QCOMPARE(f.prompts().asked().size(), answers.size());
        QVERIFY(f.prompts().askedTexts().first().contains(QStringLiteral("「新」")));
        QCOMPARE(f.album().name(), restored);
        if (restored == QStringLiteral("古")) {
            QCOMPARE(f.album().comment(2), QStringLiteral("古い写真"));
            QCOMPARE(readFile(f.workFolder() + QStringLiteral("/002")), olderPicture);
        }
        if (restored == QStringLiteral("新"))
            QVERIFY(f.album().hasPicture(0));

        // The next start offers exactly the copies not decided on, and the
        // restored album's own (an edited album keeps one at once).
        f.prompts().clear();
        for (int i = 0; i < 3; ++i)
            f.prompts().answer(PromptAnswer::Cancel);
        f.restartAfterKill();
        QStringList offered;
        for (const QString &text : f.prompts().askedTexts()) {
            for (const QString &name : {QStringLiteral("新"), QStringLiteral("古")})
                if (text.contains(QStringLiteral("「%1」").arg(name)))
                    offered.append(name);
        }
        QStringList expected = left;
        if (!restored.isEmpty())
            expected.append(restored);
        offered.sort();
        expected.sort();
        QCOMPARE(offered, expected);
    }

    // A notice that comes while the user types (here: the copy cannot be kept
    // on a full disk) takes neither the focus nor a key: it stands in the bar
    // above the pages until it is closed, and the pages make room for it.
    void aNoticeTakesNoKeys()
    {
        WindowFixture f;
        FullDisk disk(f.workFolder());
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system can be mounted here: ") + disk.whyNot()));
        disk.fill();
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        CommentBox *box = widget<PageSheet>(f.window(), "sheet", 0)->commentBox(0);
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(box, QStringLiteral("ov"));
        NoticeBar &bar = f.window().noticeBar();
        QTRY_COMPARE_WITH_TIMEOUT(bar.notices().size(), 1, 5000);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("er"));
        QCOMPARE(f.album().comment(0), QStringLiteral("over"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box));
        QVERIFY(f.prompts().asked().isEmpty());
        QVERIFY2(bar.notices().first().contains(QStringLiteral("控え")), qPrintable(bar.notices().first()));
        QWidget *pageView = widget<QWidget>(f.window(), "pageView");
        QVERIFY(bar.isVisible() && pageView->geometry().top() >= bar.geometry().bottom());

        QTest::mouseClick(widget<QPushButton>(bar, "noticeClose"), Qt::LeftButton);
        QTRY_VERIFY(!bar.isVisible());
        QVERIFY(pageView->geometry().top() < bar.geometry().bottom());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box));
    }

    // The reason an end went wrong comes first, then the question about its edits.
    void heldMessageBeforeTheRestoreQuestion()
    {
        WindowFixture f;
        f.album().setComment(0, QStringLiteral("未保存"));
        QTRY_VERIFY_WITH_TIMEOUT(copyKept(f), 3000);
        QVERIFY(keepHeldMessages(
            f.window().folders().workFolder + QStringLiteral("/held-messages.json"),
            {{QStringLiteral("アルバム「旅行」を保存できませんでした。"), PromptIcon::Critical,
              PromptButtons::Ok, PromptAnswer::Ok, QStringLiteral("ルミカ")}},
            QDateTime::currentDateTime()));
        f.prompts().answer(PromptAnswer::Ok);
        f.prompts().answer(PromptAnswer::Yes);
        f.restartAfterKill();
        const QStringList texts = f.prompts().askedTexts();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.at(0).contains(QStringLiteral("保存できませんでした")), qPrintable(texts.at(0)));
        QVERIFY2(texts.at(1).contains(RecoveryQuestion), qPrintable(texts.at(1)));
        QCOMPARE(f.album().comment(0), QStringLiteral("未保存"));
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
        f.window().slotActions().importFile(0, blue, ImportComment::DateTaken);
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

        // Room again: why the save failed is said first, then the copy is
        // offered, and the album closes saved.
        QVERIFY(QFile::remove(f.dataFolder() + QStringLiteral(".filler")));
        f.prompts().clear();
        f.prompts().answer(PromptAnswer::Ok);
        f.prompts().answer(PromptAnswer::Yes);
        f.restartAfterKill(QStringLiteral("旅行"));
        QVERIFY(f.prompts().askedTexts().value(0).contains(QStringLiteral("保存できませんでした")));
        QVERIFY(f.prompts().askedTexts().value(1).contains(RecoveryQuestion));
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
