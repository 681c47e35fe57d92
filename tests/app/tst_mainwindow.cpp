/*
 * Tests of the main window, each building a fresh WindowFixture and finding child widgets by
 * object name, with a page or slot index where there are several, through widget<>. Layout is
 * checked in millimetres through units::geometryMm and pxToMm and compared with fuzzyMm. Answers
 * to questions are queued with prompts().answer before the action that asks, and any question
 * asked without one shows in prompts().unexpected(). restart() builds the window anew while
 * keeping the files written before it, so an album saved before a restart can be loaded after it.
 */
#include "album/albumstore.h"
#include "app/appicon.h"
#include "platform/prompts.h"
#include "platform/translation.h"
#include "album/workfiles.h"
#include "app/commentbox.h"
#include "app/pagesheet.h"
#include "pictures/sheetlayout.h"
#include "app/slotframe.h"
#include "platform/units.h"
#include "findwidget.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

using namespace rumika;
using rumika::test::whenModalShows;
using rumika::test::widget;
using rumika::test::WindowFixture;

class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    // The 1e-6 mm tolerance only absorbs floating-point rounding in the pixel-to-millimetre
    // conversion, so a layout that is off by even one pixel still fails.
    static bool fuzzyMm(double a, double b) { return std::abs(a - b) < 1e-6; }

private Q_SLOTS:
    // A new window has nothing edited and no pictures shown. Its font size list offers five sizes
    // with 8 chosen, and the album's font name is whatever the font list shows first.
    void startsEmptyWithCaptionBannerAndFonts()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        QCOMPARE(w.windowTitle(), QStringLiteral("ルミカ[Pelimoソラネ]"));
        QCOMPARE(widget<QLabel>(w, "versionBanner")->text(), QStringLiteral("Ver. 21.00     "));
        QCOMPARE(widget<QComboBox>(w, "fontSizeList")->count(), 5);
        QCOMPARE(widget<QComboBox>(w, "fontSizeList")->currentText(), QStringLiteral("8"));
        QVERIFY(widget<QComboBox>(w, "fontList")->count() > 0);
        QCOMPARE(w.album().fontName(), widget<QComboBox>(w, "fontList")->currentText());
        QVERIFY(!w.album().isEdited());
        for (int p = 0; p < PageCount; ++p) {
            // Each sheet's badge is its one-based page number padded with one space on each side:
            // page 0 shows " 1 ".
            QCOMPARE(widget<PageSheet>(w, "sheet", p)->badge()->text(), QStringLiteral(" %1 ").arg(p + 1));
            for (int k = 0; k < 3; ++k)
                QVERIFY(!widget<PageSheet>(w, "sheet", p)->frame(k)->showsPicture());
        }
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    // The icon is drawn after the window's first paint; a question asked
    // before then (at the start) gives it first, so its box carries it too.
    void windowsCarryTheProgramsIcon()
    {
        // The program's icon carries four sizes. The checks below compare against this exact list,
        // so an icon that is rescaled or only partly copied fails.
        const QList<QSize> sizes = applicationIcon().availableSizes();
        QCOMPARE(sizes.size(), 4);

        // Clearing the application-wide icon makes any icon the window shows its own, not one left
        // by an earlier test.
        QApplication::setWindowIcon(QIcon());
        {
            WindowFixture f;
            QCOMPARE(f.window().windowIcon().availableSizes(), sizes);
            QVERIFY(f.window().windowHandle());
            // The native window's icon is checked as well as the widget's, since the two can
            // differ until the window has been drawn.
            QCOMPARE(f.window().windowHandle()->icon().availableSizes(), sizes);
        }

        // Cleared again, so the message box below can only get its icon from the setBeforeShowing
        // hook.
        QApplication::setWindowIcon(QIcon());
        QtPrompts prompts;
        prompts.setBeforeShowing(giveApplicationIcon);
        QList<QSize> boxSizes;
        // The first lambda receives the modal box that the second lambda opens. Accepting the box
        // ends ask(), so the comparison after it can run.
        whenModalShows(
            [&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box);
                boxSizes = box->windowIcon().availableSizes();
                box->accept();
            },
            [&] {
                prompts.ask({QStringLiteral("テスト"), PromptIcon::Information, PromptButtons::Ok,
                             PromptAnswer::Ok, QStringLiteral("ルミカ")});
            });
        QCOMPARE(boxSizes, sizes);
    }

    void fixedAlbumModeCaption()
    {
        // With an album name given, the caption gains " - " and that name, and the album takes the
        // name with its inner space kept.
        WindowFixture f(QStringLiteral("夏 休み"));
        QCOMPARE(f.window().windowTitle(), QStringLiteral("ルミカ[Pelimoソラネ] - 夏 休み"));
        QCOMPARE(f.album().name(), QStringLiteral("夏 休み"));
    }

    // Only the current page's sheet and its neighbours are visible, so the first and last pages
    // show two sheets and a middle page shows three.
    void sheetsAroundCurrentPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("visible");
        QTest::newRow("first") << 0 << QList<int>{0, 1};
        QTest::newRow("middle") << 5 << QList<int>{4, 5, 6};
        QTest::newRow("last") << 9 << QList<int>{8, 9};
    }
    void sheetsAroundCurrentPage()
    {
        QFETCH(int, page);
        QFETCH(QList<int>, visible);
        WindowFixture f;
        MainWindow &w = f.window();
        // The horizontal bar's value is the current page number.
        widget<QScrollBar>(w, "horizontalBar")->setValue(page);
        QCOMPARE(w.currentPage(), page);
        const double viewWidth = units::pxToMm(widget<QWidget>(w, "pageView")->width());
        // centre is the left edge, in millimetres, that centres one sheet in the view. Sheet p
        // sits (p - page) steps of SheetWidth plus a 10 mm gap from it. With page 5, sheet 6 is at
        // centre + SheetWidth + 10 and sheet 4 at centre - SheetWidth - 10.
        const double centre = (viewWidth - sheetlayout::SheetWidth) / 2;
        for (int p = 0; p < PageCount; ++p) {
            QCOMPARE(widget<PageSheet>(w, "sheet", p)->isVisible(), visible.contains(p));
            if (!visible.contains(p))
                continue;
            const double expected = centre + (p - page) * (sheetlayout::SheetWidth + 10);
            QVERIFY2(fuzzyMm(units::geometryMm(widget<PageSheet>(w, "sheet", p)).left(), expected),
                     qPrintable(QString::number(units::geometryMm(widget<PageSheet>(w, "sheet", p)).left())));
        }
    }

    void smallWindowKeepsLastPlacement()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        w.resize(900, 700);
        // QTRY_ waits because the resize reaches the view through events rather than at once.
        QTRY_COMPARE(widget<QWidget>(w, "pageView")->width(), 900);
        const QRect view = widget<QWidget>(w, "pageView")->geometry();
        const QRect bar = widget<QScrollBar>(w, "horizontalBar")->geometry();
        const QRectF sheet = units::geometryMm(widget<PageSheet>(w, "sheet", 0));
        // Under that size the layout is not redone. The view, the bar and sheet 0 keep the
        // geometry they had at 900 × 700 and are not squeezed.
        w.resize(480, 380); // below 7500 × 6000 twips
        QTRY_COMPARE(w.width(), 480);
        QCOMPARE(widget<QWidget>(w, "pageView")->geometry(), view);
        QCOMPARE(widget<QScrollBar>(w, "horizontalBar")->geometry(), bar);
        QCOMPARE(units::geometryMm(widget<PageSheet>(w, "sheet", 0)), sheet);
    }

    void verticalBarFollowsViewHeight()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        QScrollBar *bar = widget<QScrollBar>(w, "verticalBar");
        // A view lower than a sheet scrolls, starting with a 2.5 mm margin.
        w.resize(900, 500);
        QTRY_COMPARE(w.height(), 500);
        QVERIFY(bar->isEnabled());
        const double viewHeight = units::pxToMm(widget<QWidget>(w, "pageView")->height());
        // Bar values count millimetres: the range covers the sheet plus 2.5 mm above and below. A
        // sheet 10 mm taller than the view gives a maximum of 15.
        QCOMPARE(bar->maximum(), int(std::nearbyint(sheetlayout::SheetHeight - viewHeight + 5)));
        QVERIFY(fuzzyMm(units::geometryMm(widget<PageSheet>(w, "sheet", 0)).top(), 2.5));
        bar->setValue(20);
        // A value of 20 moves every sheet up by 20 mm from the 2.5 mm margin, so 2.5 - 20 = -17.5.
        QVERIFY(fuzzyMm(units::geometryMm(widget<PageSheet>(w, "sheet", 1)).top(), -17.5));

        // A view higher than a sheet centres the sheets and disables the bar.
        w.resize(900, 900);
        QTRY_COMPARE(w.height(), 900);
        QVERIFY(!bar->isEnabled());
        const double tall = units::pxToMm(widget<QWidget>(w, "pageView")->height());
        // The sheet is centred vertically while the bar's value of 20 is kept but not applied.
        QVERIFY(fuzzyMm(units::geometryMm(widget<PageSheet>(w, "sheet", 0)).top(),
                        (tall - sheetlayout::SheetHeight) / 2));
        QCOMPARE(bar->value(), 20);

        // Shrinking again puts the sheets back at 2.5 mm and the bar at 0.
        w.resize(900, 500);
        QTRY_COMPARE(w.height(), 500);
        // Going back to a short view resets the bar to 0 instead of reapplying the value of 20
        // kept while it was disabled.
        QCOMPARE(bar->value(), 0);
        QVERIFY(fuzzyMm(units::geometryMm(widget<PageSheet>(w, "sheet", 0)).top(), 2.5));
    }

    void commentBoxGrowsWhileFocused()
    {
        WindowFixture f;
        PageSheet *sheet = widget<PageSheet>(f.window(), "sheet", 0);
        const QSizeF inner = sheet->innerSizeMm();
        // The grown boxes of the first two slots have fixed tops. The third slot's box, low on the
        // sheet, grows upward instead and must stay inside the sheet's inner height.
        const double expectedTops[] = {4.025, 47.525};
        for (int k = 0; k < 3; ++k) {
            CommentBox *box = sheet->commentBox(k);
            const QRectF normal = units::geometryMm(box);
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            const QRectF grown = units::geometryMm(box);
            QVERIFY(fuzzyMm(grown.width(), 58));
            QVERIFY(fuzzyMm(grown.height(), 69.3));
            QVERIFY(fuzzyMm(grown.left(), 43));
            if (k < 2)
                QVERIFY2(fuzzyMm(grown.top(), expectedTops[k]), qPrintable(QString::number(grown.top())));
            else
                QVERIFY(grown.bottom() <= inner.height() && grown.top() < normal.top());
            // Escape hands the focus to the frame and the box shrinks back.
            QTest::keyClick(box, Qt::Key_Escape);
            QTRY_VERIFY(sheet->frame(k)->hasFocus());
            // The exact comparison shows that shrinking restores the stored geometry and does not
            // recompute an approximation of it.
            QCOMPARE(units::geometryMm(box), normal);
        }
    }

    void movingFocusBetweenCommentsShrinksTheFirst()
    {
        WindowFixture f;
        PageSheet *sheet = widget<PageSheet>(f.window(), "sheet", 0);
        CommentBox *first = sheet->commentBox(0);
        CommentBox *second = sheet->commentBox(1);
        const QRectF firstNormal = units::geometryMm(first);
        const QRectF secondNormal = units::geometryMm(second);
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        second->setFocus();
        QTRY_VERIFY(second->hasFocus());
        // Focus moving straight from one box to another must shrink the first box, not only a box
        // left through Escape.
        QCOMPARE(units::geometryMm(first), firstNormal);
        QVERIFY(units::geometryMm(second).width() > secondNormal.width());
    }

    void fontListNamesEachFamilyOnce()
    {
        WindowFixture f;
        QStringList listed;
        for (int i = 0; i < widget<QComboBox>(f.window(), "fontList")->count(); ++i)
            listed << widget<QComboBox>(f.window(), "fontList")->itemText(i);
        for (const QString &name : std::as_const(listed)) {
            // An entry ending in ']' would be a foundry-qualified name such as "Family [Foundry]".
            // Such names are listed once under the bare family.
            QVERIFY2(!name.endsWith(u']'), qPrintable(name));
            QVERIFY2(listed.count(name) == 1, qPrintable(name));
        }
        // A family that several foundries make is there under its own name.
        for (const QString &family : QFontDatabase::families()) {
            // bracket > 0 skips a name that starts with " [", which would leave an empty family.
            const qsizetype bracket = family.indexOf(QStringLiteral(" ["));
            if (bracket > 0)
                QVERIFY2(listed.contains(family.left(bracket)), qPrintable(family));
        }
    }

    void longSlotTitleShowsItsStartAfterLoading()
    {
        WindowFixture f;
        const QString title = QStringLiteral("家族で出かけた夏の海辺の長い一日のこと、朝から晩まで");
        // Slot 4 is the second slot on sheet 1, at three slots per page, which is why the test
        // reads slotTitleBox(1) of sheet 1 below.
        f.album().setSlotTitle(4, title);
        f.album().setName(QStringLiteral("long"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        f.restart();
        // The name is given again after the restart so that load() finds the album saved as
        // "long".
        f.album().setName(QStringLiteral("long"));
        QCOMPARE(f.window().store().load().outcome, LoadReport::Outcome::Loaded);
        QLineEdit *box = widget<PageSheet>(f.window(), "sheet", 1)->slotTitleBox(1);
        QCOMPARE(box->text(), title);
        QVERIFY(box->fontMetrics().horizontalAdvance(title) > box->width());
        // The title is wider than its box, and the cursor at 0 is what keeps its beginning in view
        // rather than its end.
        QCOMPARE(box->cursorPosition(), 0);
    }

    void albumFontAppliesToSlotTextsOnly()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        widget<QComboBox>(w, "fontSizeList")->setCurrentText(QStringLiteral("12"));
        QCOMPARE(w.album().fontSize(), 12);
        PageSheet *sheet = widget<PageSheet>(w, "sheet", 3);
        QCOMPARE(sheet->commentBox(1)->font().pointSizeF(), 12.0);
        // Slot titles are 1.2 times the album size (12 × 1.2 = 14.4), while comments take the size
        // unchanged.
        QCOMPARE(sheet->slotTitleBox(1)->font().pointSizeF(), 14.4);
        QCOMPARE(sheet->titleBox()->font().pointSizeF(), 12.0);
        // The page title box does not follow the album font. Its families end with
        // WindowsUiFontName, and it resolves to the same family as designFont().
        QCOMPARE(sheet->titleBox()->font().families().last(), WindowsUiFontName);
        QCOMPARE(QFontInfo(sheet->titleBox()->font()).family(), QFontInfo(designFont()).family());
        // Choosing a font size does not count as an edit of the album.
        QVERIFY(!w.album().isEdited());
    }

    void typingInBoxesReachesTheAlbum()
    {
        WindowFixture f;
        PageSheet *sheet = widget<PageSheet>(f.window(), "sheet", 0);
        QTest::keyClicks(sheet->slotTitleBox(1), "trip");
        QCOMPARE(f.album().slotTitle(1), QStringLiteral("trip"));
        QVERIFY(f.album().isEdited());
        f.album().setComment(2, QStringLiteral("a\nb"));
        // Text goes both ways: typing reaches the album, and setting the album's comment fills the
        // box with its line break kept.
        QCOMPARE(sheet->commentBox(2)->toPlainText(), QStringLiteral("a\nb"));
        QTest::keyClicks(sheet->titleBox(), "p");
        QCOMPARE(f.album().pageTitle(0), QStringLiteral("p"));
    }

    void tabRunsPageByPage()
    {
        WindowFixture f;
        PageSheet *sheet = widget<PageSheet>(f.window(), "sheet", 0);
        // Each slot's frame comes before its title and comment.
        QWidget *expected[] = {sheet->titleBox(),
                               sheet->frame(0),
                               sheet->slotTitleBox(0),
                               sheet->commentBox(0),
                               sheet->frame(1),
                               sheet->slotTitleBox(1),
                               sheet->commentBox(1),
                               sheet->frame(2),
                               sheet->slotTitleBox(2),
                               sheet->commentBox(2),
                               widget<PageSheet>(f.window(), "sheet", 1)->titleBox()};
        expected[0]->setFocus();
        QTRY_VERIFY(expected[0]->hasFocus());
        for (int i = 1; i < int(std::size(expected)); ++i) {
            // Keys go to QApplication::focusWidget() so that each Tab starts from wherever focus
            // actually landed, making a wrong step show at the widget where it happened.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), expected[i]);
        }
    }

    void closeAsksOnlyWhenEdited_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        // An answer of -1 means no answer is queued, so a question asked while nothing is edited
        // would show up as unexpected.
        QTest::newRow("unedited closes without a question") << false << -1 << true;
        QTest::newRow("edited, yes closes") << true << int(PromptAnswer::Yes) << true;
        QTest::newRow("edited, no keeps everything") << true << int(PromptAnswer::No) << false;
    }
    void closeAsksOnlyWhenEdited()
    {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        WindowFixture f;
        const QString work = workPicturePath(f.workFolder(), 4);
        // The work picture shows whether closing really took place: a close removes it, and a
        // refused close leaves it in place.
        test::writeFile(work, "picture");
        if (edited)
            f.album().setComment(4, QStringLiteral("x"));
        if (answer >= 0)
            f.prompts().answer(PromptAnswer(answer));
        QCOMPARE(f.close(), closes);
        QCOMPARE(f.prompts().unexpected().size(), 0);
        if (edited) {
            QCOMPARE(f.prompts().asked().size(), 1);
            const Prompt &p = f.prompts().asked().first();
            QCOMPARE(p.text, QStringLiteral("現在の編集を破棄しますか？"));
            QCOMPARE(p.icon, PromptIcon::None);
            QCOMPARE(p.buttons, PromptButtons::YesNo);
            QCOMPARE(p.defaultAnswer, PromptAnswer::No);
            // The question uses the window's caption as its title, has no icon, offers Yes and No,
            // and defaults to No.
            QCOMPARE(p.title, f.window().caption());
        } else {
            QVERIFY(f.prompts().asked().isEmpty());
        }
        QCOMPARE(QFile::exists(work), !closes);
        if (!closes)
            QCOMPARE(f.album().comment(4), QStringLiteral("x"));
    }

    void workFolderThatCannotBeMadeIsReported()
    {
        WindowFixture f;
        const QString work = f.window().folders().workFolder;
        // The first window must release the work folder, or removing it could fail while it is
        // still held.
        f.restart(); // let go of the folder before it is taken away
        QVERIFY(QDir(work).removeRecursively() || !QFileInfo::exists(work));
        // A plain file where the folder belongs makes creating the folder fail. The queued Ok
        // answers the warning that the next start gives.
        test::writeFile(work, "a file where the work folder belongs");
        f.prompts().answer(PromptAnswer::Ok);
        f.restart();
        QCOMPARE(f.prompts().asked().size(), 1);
        // The warning names the path in native separators, and the window still opens afterwards.
        QVERIFY(f.prompts().asked().first().text.contains(QDir::toNativeSeparators(work)));
        QCOMPARE(f.prompts().asked().first().icon, PromptIcon::Warning);
        QVERIFY(f.window().isVisible());
    }

    void startUpClearsLeftoverWorkPictures()
    {
        WindowFixture f;
        test::writeFile(workPicturePath(f.workFolder(), 7), "old");
        test::writeFile(swapTemporaryPath(f.workFolder(), 7), "old");
        // The file pmprtrumika is not a leftover work picture, so start-up must keep it while it
        // clears slot 7's picture and swap file.
        test::writeFile(f.workFolder() + "/pmprtrumika", "keep");
        f.restart();
        QVERIFY(!QFile::exists(workPicturePath(f.workFolder(), 7)));
        QVERIFY(!QFile::exists(swapTemporaryPath(f.workFolder(), 7)));
        QVERIFY(QFile::exists(f.workFolder() + "/pmprtrumika"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
