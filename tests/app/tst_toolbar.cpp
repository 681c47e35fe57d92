#include "app/albumpanel.h"
#include "album/workfiles.h"
#include "platform/homepage.h"
#include "app/pagesheet.h"
#include "app/toolbuttons.h"
#include "app/exportdialog.h"
#include "app/slotframe.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QFile>
#include <QScrollBar>
#include <QDir>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

// The toolbar's commands and its hover highlight, clicked on the real window.
class ToolbarTest : public QObject
{
    Q_OBJECT

private:
    static void click(WindowFixture &f, int command)
    {
        ToolButton *button = f.window().toolButton(command);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    void buttonsHaveTheirTooltips_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("tip");
        QTest::newRow("1") << int(NewCommand) << "新規";
        QTest::newRow("10") << int(OpenCommand) << "開く";
        QTest::newRow("9") << int(SaveCommand) << "保存";
        QTest::newRow("2") << int(PrintCommand) << "印刷";
        QTest::newRow("3") << int(PicturesCommand) << "マイ ピクチャを開く";
        QTest::newRow("6") << int(HtmlCommand) << "hrm作成";
        QTest::newRow("4") << int(HomePageCommand) << "Pelimoホームページへアクセスします";
        QTest::newRow("5") << int(ManualCommand) << "説明書";
        QTest::newRow("8") << int(ClosePanelCommand) << "閉じる";
    }
    void buttonsHaveTheirTooltips()
    {
        QFETCH(int, command);
        QFETCH(QString, tip);
        WindowFixture f;
        QCOMPARE(f.window().toolButton(command)->toolTip(), tip);
    }

    void newAlbumEmptiesSlotsAndKeepsTheRest()
    {
        WindowFixture f;
        const QString path = f.home().file("in/a.png");
        writePicture(path, twoColourImage(QSize(20, 10)), "png");
        QVERIFY(dropFiles(f.window().sheet(1)->frame(0), {path}));
        f.album().setSlotTitle(3, QStringLiteral("t"));
        f.album().setPageTitle(2, QStringLiteral("page"));
        f.album().setName(QStringLiteral("name"));
        f.window().fontSizeList()->setCurrentText(QStringLiteral("10"));
        f.window().horizontalBar()->setValue(4);

        f.prompts().answer(PromptAnswer::Yes);
        click(f, NewCommand);

        const Prompt p = f.prompts().asked().first();
        QCOMPARE(p.text, QStringLiteral("現在のdevaを破棄して、新規作成しますか？"));
        QCOMPARE(p.icon, PromptIcon::Warning);
        QCOMPARE(p.title, QStringLiteral("新規作成"));
        for (int s = 0; s < SlotCount; ++s) {
            QVERIFY(!f.album().hasPicture(s));
            QVERIFY(!f.window().sheet(pageOfSlot(s))->frame(positionOfSlot(s))->showsPicture());
            QVERIFY(f.album().slotTitle(s).isEmpty());
        }
        QVERIFY(!QFile::exists(workPicturePath(f.workFolder(), 3)));
        QCOMPARE(f.window().currentPage(), 0);
        QCOMPARE(f.window().horizontalBar()->value(), 0);
        QVERIFY(f.window().sheet(0)->isVisible());
        QCOMPARE(f.album().pageTitle(2), QStringLiteral("page"));
        QCOMPARE(f.album().name(), QStringLiteral("name"));
        QCOMPARE(f.album().fontSize(), 10);
        // Emptying texts was an edit; closing still asks.
        QVERIFY(f.album().isEdited());
    }

    void newAlbumDeclinedChangesNothing()
    {
        WindowFixture f;
        f.album().setSlotTitle(0, QStringLiteral("t"));
        f.prompts().answer(PromptAnswer::No);
        click(f, NewCommand);
        QCOMPARE(f.album().slotTitle(0), QStringLiteral("t"));
        QCOMPARE(f.prompts().asked().size(), 1);
    }

    void newAlbumOfEmptyTextsLeavesTheEditFlag()
    {
        WindowFixture f;
        f.prompts().answer(PromptAnswer::Yes);
        click(f, NewCommand);
        QVERIFY(!f.album().isEdited());
    }

    void openAsksOnlyWhenEdited_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("unedited") << false << -1 << true;
        QTest::newRow("edited, yes") << true << int(PromptAnswer::Yes) << true;
        QTest::newRow("edited, no") << true << int(PromptAnswer::No) << false;
    }
    void openAsksOnlyWhenEdited()
    {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, shown);
        WindowFixture f;
        f.album().setEdited(edited);
        if (answer >= 0)
            f.prompts().answer(PromptAnswer(answer));
        click(f, OpenCommand);
        QCOMPARE(f.window().albumPanel()->isVisible(), shown);
        QCOMPARE(f.prompts().asked().size(), edited ? 1 : 0);
        if (edited) {
            QCOMPARE(f.prompts().asked().first().text, QStringLiteral("現在の編集を破棄しますか？"));
            QCOMPARE(f.prompts().asked().first().defaultAnswer, PromptAnswer::No);
        }
    }

    void saveShowsThePanelWithoutAQuestionAndCloseHidesIt()
    {
        WindowFixture f;
        f.album().setEdited(true);
        click(f, SaveCommand);
        QVERIFY(f.window().albumPanel()->isVisible());
        QVERIFY(f.prompts().asked().isEmpty());
        click(f, ClosePanelCommand);
        QVERIFY(!f.window().albumPanel()->isVisible());
    }

    void commandsOpenFoldersAndPages()
    {
        WindowFixture f;
        click(f, PicturesCommand);
        click(f, HomePageCommand);
        click(f, ManualCommand);
        const QList<QUrl> opened = f.launcher().opened;
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened[0], QUrl::fromLocalFile(f.window().folders().picturesFolder));
        QCOMPARE(opened[1], QUrl(homePageAddress()));
        QCOMPARE(opened[2], QUrl::fromLocalFile(f.window().folders().programFolder + "/rumika.htm"));
        QVERIFY(f.prompts().asked().isEmpty());

        // A desktop that cannot open them is told about, and the program goes on.
        f.launcher().succeed = false;
        f.prompts().answer(PromptAnswer::Ok);
        click(f, ManualCommand);
        QCOMPARE(f.prompts().asked().size(), 1);
        QVERIFY(f.window().isVisible());
    }

    void htmlCommandAsksForNames()
    {
        WindowFixture f;
        const QString desktop = f.home().file(QStringLiteral("Desktop"));
        const QStringList before = QDir(desktop).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        whenModalShows(
            [](QWidget *w) {
                QVERIFY(qobject_cast<ExportDialog *>(w));
                QTest::keyClick(w, Qt::Key_Escape);
            },
            [&] { click(f, HtmlCommand); });
        // Cancelled: nothing written, nothing said.
        QVERIFY(f.prompts().asked().isEmpty());
        QCOMPARE(QDir(desktop).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void hoverHighlightFollowsThePointer()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        QTest::mouseMove(w.toolButton(PrintCommand));
        QTRY_COMPARE(w.hoverMaskIndex(), 0);
        QVERIFY(w.hoverMask(0)->isVisible());
        QCOMPARE(w.hoverMask(0)->geometry(), w.toolButton(PrintCommand)->geometry());

        w.runCommand(SaveCommand);
        QTest::mouseMove(w.toolButton(ClosePanelCommand));
        QTRY_COMPARE(w.hoverMaskIndex(), 2);
        QVERIFY(w.hoverMask(2)->isVisible());
        QCOMPARE(w.hoverMask(2)->geometry(), w.toolButton(ClosePanelCommand)->geometry());

        // Moving onto a page sheet hides the highlight in use.
        QTest::mouseMove(w.sheet(0), QPoint(2, 2));
        QTRY_VERIFY(!w.hoverMask(2)->isVisible());
    }
};

QTEST_MAIN(ToolbarTest)
#include "tst_toolbar.moc"
