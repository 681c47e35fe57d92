/*
 * Exercises the toolbar on a real main window built by WindowFixture: each test clicks a button
 * found through its command's name, then checks what the window, album, launcher and recorded
 * prompts show. Answers to questions are set on the fixture's prompts before the click, because
 * the question is asked and answered during it. Album panel visibility, the opened links and the
 * two hover highlights are read back from named child widgets. Icons are checked without a window,
 * straight from commandIcon.
 */
#include "app/albumpanel.h"
#include "album/workfiles.h"
#include "platform/homepage.h"
#include "app/pagesheet.h"
#include "app/toolbuttons.h"
#include "app/exportdialog.h"
#include "app/slotframe.h"
#include "findwidget.h"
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
    // Finds the command's button by the name commandButtonName gives it; if it is missing, QVERIFY
    // fails the test and returns from this helper only, so the caller goes on.
    static void click(WindowFixture &f, Command command)
    {
        ToolButton *button = widget<ToolButton>(f.window(), commandButtonName(command));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    // A screen of twice the pixels gets pictures drawn at its size, not the
    // small ones enlarged; each size looks the same in either mode.
    void picturesAreDrawnAtTheSizeAPaintNeeds()
    {
        const QIcon icon = commandIcon(Command::Print);
        // The same icon asked for at 48×48 at ratio 1.0 and 2.0 must yield 48 and 96 pixels.
        const QImage small = icon.pixmap(QSize(48, 48), 1.0).toImage();
        const QImage large = icon.pixmap(QSize(48, 48), 2.0).toImage();
        QCOMPARE(small.size(), QSize(48, 48));
        QCOMPARE(large.size(), QSize(96, 96));
        // The small picture is smoothly enlarged and put in the large one's format, so the
        // inequality below turns on pixels, showing the 96-pixel picture was drawn anew rather
        // than scaled up.
        const QImage enlarged = small.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(large.format());
        QVERIFY(large != enlarged);
        // Drawn again the same, and a disabled look is still made.
        QCOMPARE(commandIcon(Command::Print).pixmap(QSize(48, 48), 2.0).toImage(), large);
        // A disabled pixmap at the same size must differ from the normal one.
        QVERIFY(icon.pixmap(QSize(48, 48), 1.0, QIcon::Disabled).toImage() != small);
    }

    void buttonsHaveTheirTooltips_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("tip");
        // Each row is named by the command's number, as its button is.
        const auto row = [](Command command) -> QTestData & {
            // Returns the new row so each line below can append the tip after the command; the row
            // name is the command's integer value, e.g. "3" for a command whose value is 3.
            return QTest::addRow("%d", static_cast<int>(command)) << command;
        };
        row(Command::New) << "新規";
        row(Command::Open) << "開く";
        row(Command::Save) << "保存";
        row(Command::Print) << "印刷";
        row(Command::Pictures) << "マイ ピクチャを開く";
        row(Command::Html) << "hrm作成";
        row(Command::HomePage) << "Pelimoホームページへアクセスします";
        row(Command::Manual) << "説明書";
        row(Command::ClosePanel) << "閉じる";
    }
    void buttonsHaveTheirTooltips()
    {
        QFETCH(Command, command);
        QFETCH(QString, tip);
        WindowFixture f;
        // A fresh window per row, so tooltips are read before any state changes.
        QCOMPARE(widget<ToolButton>(f.window(), commandButtonName(command))->toolTip(), tip);
    }

    void newAlbumEmptiesSlotsAndKeepsTheRest()
    {
        WindowFixture f;
        // Puts a picture into the first frame of sheet 1 and changes texts, name, font size and
        // scroll, so the test can tell what New clears from what it keeps.
        const QString path = f.home().file("in/a.png");
        writePicture(path, twoColourImage(QSize(20, 10)), "png");
        QVERIFY(dropFiles(widget<PageSheet>(f.window(), "sheet", 1)->frame(0), {path}));
        f.album().setSlotTitle(3, QStringLiteral("t"));
        f.album().setPageTitle(2, QStringLiteral("page"));
        f.album().setName(QStringLiteral("name"));
        widget<QComboBox>(f.window(), "fontSizeList")->setCurrentText(QStringLiteral("10"));
        widget<QScrollBar>(f.window(), "horizontalBar")->setValue(4);

        // Yes is queued first, since the warning is asked inside the click.
        f.prompts().answer(PromptAnswer::Yes);
        click(f, Command::New);

        const Prompt p = f.prompts().asked().first();
        QCOMPARE(p.text, QStringLiteral("現在のdevaを破棄して、新規作成しますか？"));
        QCOMPARE(p.icon, PromptIcon::Warning);
        QCOMPARE(p.title, QStringLiteral("新規作成"));
        for (int s = 0; s < SlotCount; ++s) {
            QVERIFY(!f.album().hasPicture(s));
            const PageSheet *sheet = widget<PageSheet>(f.window(), "sheet", pageOfSlot(s));
            QVERIFY(!sheet->frame(positionOfSlot(s))->showsPicture());
            QVERIFY(f.album().slotTitle(s).isEmpty());
        }
        // The work-folder picture file for slot 3 is gone, along with every slot's picture and
        // title.
        QVERIFY(!QFile::exists(workPicturePath(f.workFolder(), 3)));
        // The view returns to page 0 with the scroll bar at 0, while page titles, album name and
        // the font size of 10 survive.
        QCOMPARE(f.window().currentPage(), 0);
        QCOMPARE(widget<QScrollBar>(f.window(), "horizontalBar")->value(), 0);
        QVERIFY(widget<PageSheet>(f.window(), "sheet", 0)->isVisible());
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
        click(f, Command::New);
        QCOMPARE(f.album().slotTitle(0), QStringLiteral("t"));
        QCOMPARE(f.prompts().asked().size(), 1);
    }

    // With every text already empty, New changes nothing, so the edit flag stays clear.
    void newAlbumOfEmptyTextsLeavesTheEditFlag()
    {
        WindowFixture f;
        f.prompts().answer(PromptAnswer::Yes);
        click(f, Command::New);
        QVERIFY(!f.album().isEdited());
    }

    void openAsksOnlyWhenEdited_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("shown");
        // An answer of -1 queues nothing: an unedited album must be opened without a question, and
        // the panel shows.
        QTest::newRow("unedited") << false << -1 << true;
        QTest::newRow("edited, yes") << true << int(PromptAnswer::Yes) << true;
        // Answering No to the discard question leaves the panel hidden; the question's default
        // answer is No.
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
        click(f, Command::Open);
        QCOMPARE(widget<AlbumPanel>(f.window(), "albumPanel")->isVisible(), shown);
        QCOMPARE(f.prompts().asked().size(), edited ? 1 : 0);
        if (edited) {
            QCOMPARE(f.prompts().asked().first().text, QStringLiteral("現在の編集を破棄しますか？"));
            QCOMPARE(f.prompts().asked().first().defaultAnswer, PromptAnswer::No);
        }
    }

    // Save opens the same panel with no question even when the album is edited; the panel's close
    // button hides it again.
    void saveShowsThePanelWithoutAQuestionAndCloseHidesIt()
    {
        WindowFixture f;
        f.album().setEdited(true);
        click(f, Command::Save);
        QVERIFY(widget<AlbumPanel>(f.window(), "albumPanel")->isVisible());
        QVERIFY(f.prompts().asked().isEmpty());
        click(f, Command::ClosePanel);
        QVERIFY(!widget<AlbumPanel>(f.window(), "albumPanel")->isVisible());
    }

    void commandsOpenFoldersAndPages()
    {
        WindowFixture f;
        click(f, Command::Pictures);
        click(f, Command::HomePage);
        click(f, Command::Manual);
        // The launcher records each request in order, so three clicks give three links: the
        // pictures folder, the home page address, and rumika.htm in the program folder.
        const QList<QUrl> opened = f.launcher().opened;
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened[0], QUrl::fromLocalFile(f.window().folders().picturesFolder));
        QCOMPARE(opened[1], QUrl(homePageAddress()));
        QCOMPARE(opened[2], QUrl::fromLocalFile(f.window().folders().programFolder + "/rumika.htm"));
        QVERIFY(f.prompts().asked().isEmpty());

        // A desktop that cannot open them is told about, and the program goes on.
        f.launcher().succeed = false;
        // With the launcher now failing, the Ok answer is queued for the one message the failed
        // Manual click shows; the window stays open.
        f.prompts().answer(PromptAnswer::Ok);
        click(f, Command::Manual);
        QCOMPARE(f.prompts().asked().size(), 1);
        QVERIFY(f.window().isVisible());
    }

    void htmlCommandAsksForNames()
    {
        WindowFixture f;
        const QString desktop = f.home().file(QStringLiteral("Desktop"));
        const QStringList before = QDir(desktop).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // The handler runs on the modal dialog once it shows and presses Escape to cancel it; the
        // second function makes the click that opens it.
        whenModalShows(
            [](QWidget *w) {
                QVERIFY(qobject_cast<ExportDialog *>(w));
                QTest::keyClick(w, Qt::Key_Escape);
            },
            [&] { click(f, Command::Html); });
        // Cancelled: nothing written, nothing said.
        QVERIFY(f.prompts().asked().isEmpty());
        // The desktop listing is compared before and after, so a cancelled export leaves no file
        // or folder behind.
        QCOMPARE(QDir(desktop).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void hoverHighlightFollowsThePointer()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        // One highlight on the window, one on the album panel for its close button.
        HoverMask *mainMask = widget<HoverMask>(w, "mainHoverMask");
        // The window's highlight and the album panel's highlight are separate widgets; hovering a
        // toolbar button shows only the window's, placed exactly over the button.
        HoverMask *panelMask = widget<HoverMask>(w, "panelHoverMask");
        ToolButton *print = widget<ToolButton>(w, commandButtonName(Command::Print));
        QTest::mouseMove(print);
        QTRY_VERIFY(mainMask->isVisible());
        QVERIFY(!panelMask->isVisible());
        QCOMPARE(mainMask->geometry(), print->geometry());

        // Save shows the album panel, so its close button can be hovered and take the panel's
        // highlight.
        w.runCommand(Command::Save);
        ToolButton *closePanel = widget<ToolButton>(w, commandButtonName(Command::ClosePanel));
        QTest::mouseMove(closePanel);
        QTRY_VERIFY(panelMask->isVisible());
        QCOMPARE(panelMask->geometry(), closePanel->geometry());

        // Moving onto a page sheet hides the highlight in use.
        QTest::mouseMove(widget<PageSheet>(w, "sheet", 0), QPoint(2, 2));
        // The point (2, 2) lies inside the first page sheet; reaching it must hide the panel's
        // highlight, the one last shown.
        QTRY_VERIFY(!panelMask->isVisible());
    }
};

QTEST_MAIN(ToolbarTest)
#include "tst_toolbar.moc"
