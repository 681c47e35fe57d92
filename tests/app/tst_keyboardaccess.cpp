/*
 * Builds the real main window through WindowFixture and checks it as a screen reader reads it and
 * as a keyboard user drives it: accessible names, roles and descriptions read through QAccessible
 * interfaces, the Tab order across the pages, and keys on slots, menus, the album panel and
 * dialogs. The helpers in the anonymous namespace do the shared steps: reading an accessible text,
 * listing reachable widgets without a name, pressing a key on whatever holds the focus, dropping a
 * picture into a slot, and focusing a slot after scrolling to its page. Each test makes its own
 * fixture, so no state passes from one test to the next. Prompt answers are queued on the fixture
 * before the action that asks. A modal window is handled by the first callback given to
 * whenModalShows, while the second callback opens it.
 */
#include "album/albumeditor.h"
#include "app/albumpanel.h"
#include "app/exportdialog.h"
#include "app/fullscreenview.h"
#include "app/pagesheet.h"
#include "app/printdialog.h"
#include "app/slotframe.h"
#include "app/toolbuttons.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

namespace {

// Returns an empty string when Qt has no accessible interface for the object, so a comparison
// against an expected name fails instead of dereferencing null.
QString accessibleText(QObject *object, QAccessible::Text text = QAccessible::Name)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(text) : QString();
}

// The accessible names of the widgets a user can reach under `root` that have
// none: every shown widget that takes the focus. A combo box is named by its
// label (its name is its current entry, as Qt has it on Linux).
QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // The root is checked as well as its children, so a dialog or panel that has no name of its
    // own is also listed.
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        // Hidden, disabled and non-focusable widgets are skipped: a keyboard user cannot reach
        // them, so they need no name.
        if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface)
            continue;
        // A name made only of spaces counts as no name.
        bool named = !iface->text(QAccessible::Name).trimmed().isEmpty();
        // A combo box's Name text is its current entry, which would pass the check without naming
        // the control, so it counts as named only with a Label relation or an explicit
        // accessibleName.
        if (iface->role() == QAccessible::ComboBox)
            named = !iface->relations(QAccessible::Label).isEmpty() || !w->accessibleName().isEmpty();
        // Each entry is the class name and the object name, for example "QLineEdit fileNameBox",
        // so a failed comparison shows which widget lacks a name.
        if (!named)
            unnamed << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    }
    return unnamed;
}

// "(none)" stands for no focus widget, so a list built by pressing keys still gets one entry per
// press.
QString focusName(MainWindow &w)
{
    return w.focusWidget() ? accessibleText(w.focusWidget()) : QStringLiteral("(none)");
}

// The target is looked up at each call, so a sequence of Tab presses follows the focus wherever it
// has moved.
void pressKey(MainWindow &w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(w.focusWidget(), Qt::Key(key), modifiers);
}

// A picture dropped into the slot, as from the file manager.
void dropPicture(WindowFixture &f, int slot, const QString &name = QStringLiteral("in/a.png"))
{
    // The path is under the fixture's home. Every drop with the default name writes the same file,
    // so a test that needs a second file passes another name, as the slot 29 drop passes
    // "in/b.png".
    const QString path = f.home().file(name);
    writePicture(path, twoColourImage(QSize(40, 30)), "png");
    // QVERIFY in a void helper returns only from the helper on failure; the test marks the failure
    // and the calling test goes on.
    QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", slot), {path}));
}

SlotFrame *focusSlot(WindowFixture &f, int slot)
{
    // Pages hold three slots each, so for example slot 4 (picture 5) sets the page selector to
    // page index 1, the second page.
    widget<QScrollBar>(f.window(), "horizontalBar")->setValue(pageOfSlot(slot));
    SlotFrame *frame = widget<SlotFrame>(f.window(), "slotFrame", slot);
    frame->setFocus(Qt::OtherFocusReason);
    return frame;
}

} // namespace

// The real window as a screen reader reads it and as a user without a mouse
// drives it: names, the tab order, the keys on slots and in the windows.
class KeyboardAccessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Slot names count pictures from 1 and give the page and the place, 上, 中 or 下: slotFrame0 is
    // picture 1 at the top of page 1, slotFrame4 is picture 5 in the middle of page 2, and
    // slotFrame29 is picture 30 at the bottom of page 10.
    void controlsAreNamed_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        // The role column is int, and QTest checks each cell's type against its column, so every
        // enum role is turned to int before it is streamed.
        const int button = QAccessible::Button;
        QTest::newRow("print") << commandButtonName(Command::Print) << "印刷" << button;
        QTest::newRow("html") << commandButtonName(Command::Html) << "hrm作成" << button;
        QTest::newRow("manual") << commandButtonName(Command::Manual) << "説明書" << button;
        QTest::newRow("page title") << "pageTitle0"
                                    << "1ページの題" << int(QAccessible::EditableText);
        QTest::newRow("first slot") << "slotFrame0"
                                    << "写真 1（1ページ 上）" << int(QAccessible::Graphic);
        QTest::newRow("middle slot") << "slotFrame4"
                                     << "写真 5（2ページ 中）" << int(QAccessible::Graphic);
        QTest::newRow("last slot") << "slotFrame29"
                                   << "写真 30（10ページ 下）" << int(QAccessible::Graphic);
        QTest::newRow("slot title") << "slotTitle0"
                                    << "写真 1 の題" << int(QAccessible::EditableText);
        QTest::newRow("comment") << "comment7"
                                 << "写真 8 のコメント" << int(QAccessible::EditableText);
        QTest::newRow("page selector") << "horizontalBar"
                                       << "ページの選択" << int(QAccessible::ScrollBar);
    }
    void controlsAreNamed()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        QFETCH(int, role);
        WindowFixture f;
        QWidget *w = widget<QWidget>(f.window(), object);
        QCOMPARE(accessibleText(w), name);
        // The role is compared as an int against the row's value.
        QCOMPARE(int(QAccessible::queryAccessibleInterface(w)->role()), role);
    }

    void noReachableControlIsUnnamed()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        // Checked at start-up, when only the toolbar, the font lists and the page boxes are shown.
        QCOMPARE(unnamedControls(&w), QStringList());
        // The font lists are labelled by the captions beside them.
        for (const auto &[list, caption] :
             {std::pair("fontList", "書体"), std::pair("fontSizeList", "文字サイズ")}) {
            // Each font list must have exactly one Label relation, and that label's name must be
            // the caption text.
            const auto labels = QAccessible::queryAccessibleInterface(widget<QComboBox>(w, list))
                                    ->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first().first->text(QAccessible::Name), QString::fromUtf8(caption));
        }

        // The album panel, the print and export dialogs, the full-screen view.
        w.runCommand(Command::Save);
        // The Save command opens the album panel, so its controls are visible for the check;
        // hidden ones would be skipped.
        QCOMPARE(unnamedControls(widget<AlbumPanel>(w, "albumPanel")), QStringList());
        ExportDialog exportDialog(&w);
        exportDialog.show();
        QCOMPARE(unnamedControls(&exportDialog), QStringList());
        QCOMPARE(accessibleText(widget<QLineEdit>(exportDialog, "fileNameBox")),
                 QStringLiteral("ファイル名"));
        PrintDialog printDialog(f.home().file("work"), f.prompts(), InstalledPrinters{{"Office"}, "Office"},
                                &w);
        printDialog.show();
        QCOMPARE(unnamedControls(&printDialog), QStringList());
        QCOMPARE(accessibleText(widget<QPushButton>(printDialog, "copiesArrow0")),
                 QStringLiteral("部数を増やす"));
        FullScreenView view(twoColourImage(QSize(4, 4)), QSize(4, 4), &w);
        // The view is only constructed, not shown, so only its own accessible name is checked.
        QCOMPARE(accessibleText(&view), QStringLiteral("写真の全画面表示"));
    }

    // Whether it is announced is seen through the accessibility bus
    // (tests/screenreader): offscreen, Qt sends no accessible events.
    void slotSaysWhatItHolds()
    {
        WindowFixture f;
        SlotFrame *frame = widget<SlotFrame>(f.window(), "slotFrame", 1);
        // An empty slot's Description says it holds no picture.
        QCOMPARE(accessibleText(frame, QAccessible::Description), QStringLiteral("写真はありません"));
        dropPicture(f, 1);
        f.album().setSlotTitle(1, QStringLiteral("海"));
        f.album().setComment(1, QStringLiteral("2020/05/05 10:00\n楽しかった"));
        // Only the first line of the comment, the date, is read out; "楽しかった" on the second line is
        // left out.
        QCOMPARE(accessibleText(frame, QAccessible::Description),
                 QStringLiteral("写真があります。題：海。2020/05/05 10:00"));
        // An exchange: each slot says what it holds now.
        QVERIFY(f.window().editor().exchangeSlots(1, 2));
        QCOMPARE(accessibleText(frame, QAccessible::Description), QStringLiteral("写真はありません"));
        QCOMPARE(accessibleText(widget<SlotFrame>(f.window(), "slotFrame", 2), QAccessible::Description),
                 QStringLiteral("写真があります。題：海。2020/05/05 10:00"));
        // An unreadable picture gets its own description, which leaves out the kind passed here.
        f.album().setUnreadablePicture(5, QStringLiteral("HEIC"));
        QCOMPARE(accessibleText(widget<SlotFrame>(f.window(), "slotFrame", 5), QAccessible::Description),
                 QStringLiteral("表示できない写真があります"));
    }

    // Starting at the New button, 20 Tab presses give 21 names: eight toolbar buttons, the two
    // font lists (whose accessible names are their current entries), then page 1's title and, for
    // each of its three slots, the frame, the title and the comment, and finally page 2's title.
    void tabGoesInReadingOrderAcrossPages()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        widget<ToolButton>(w, commandButtonName(Command::New))->setFocus(Qt::OtherFocusReason);
        QStringList names{focusName(w)};
        for (int i = 0; i < 20; ++i) {
            pressKey(w, Qt::Key_Tab);
            names << focusName(w);
        }
        QCOMPARE(names,
                 (QStringList{"新規",
                              "開く",
                              "保存",
                              "印刷",
                              "マイ ピクチャを開く",
                              "hrm作成",
                              "Pelimoホームページへアクセスします",
                              "説明書",
                              widget<QComboBox>(w, "fontList")->currentText(),
                              widget<QComboBox>(w, "fontSizeList")->currentText(),
                              "1ページの題",
                              "写真 1（1ページ 上）",
                              "写真 1 の題",
                              "写真 1 のコメント",
                              "写真 2（1ページ 中）",
                              "写真 2 の題",
                              "写真 2 のコメント",
                              "写真 3（1ページ 下）",
                              "写真 3 の題",
                              "写真 3 のコメント",
                              "2ページの題"}));
        // The page holding the focus is the current one, the selector with it.
        QCOMPARE(w.currentPage(), 1);
        // Moving the focus onto page 2's title makes page index 1 current and moves the page
        // selector to it.
        QCOMPARE(widget<QScrollBar>(w, "horizontalBar")->value(), 1);

        // Shift+Tab back to page 1's last comment makes page index 0 current again.
        pressKey(w, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(w), QStringLiteral("写真 3 のコメント"));
        QCOMPARE(w.currentPage(), 0);

        // Backwards from the first button: the last box of the last page.
        widget<ToolButton>(w, commandButtonName(Command::New))->setFocus(Qt::OtherFocusReason);
        // Backwards from the first button the focus wraps to picture 30's comment on page index 9,
        // whose sheet is then shown; Tab from there wraps forward to New.
        pressKey(w, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(w), QStringLiteral("写真 30 のコメント"));
        QCOMPARE(w.currentPage(), 9);
        QVERIFY(widget<PageSheet>(w, "sheet", 9)->isVisible());
        pressKey(w, Qt::Key_Tab);
        QCOMPARE(focusName(w), QStringLiteral("新規"));
    }

    // The focus is parked on pageView while the selector shows page index 4. Tab enters that page
    // at its title, "5ページの題". Shift+Tab goes to the box before that page, picture 12's comment on
    // page index 3 (slots 9 to 11), which becomes current.
    void tabFromTheParkedFocusEntersTheCurrentPage()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        widget<QScrollBar>(w, "horizontalBar")->setValue(4);
        widget<QWidget>(w, "pageView")->setFocus(Qt::OtherFocusReason);
        pressKey(w, Qt::Key_Tab);
        QCOMPARE(focusName(w), QStringLiteral("5ページの題"));
        widget<QWidget>(w, "pageView")->setFocus(Qt::OtherFocusReason);
        pressKey(w, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(w), QStringLiteral("写真 12 のコメント"));
        QCOMPARE(w.currentPage(), 3);
    }

    // The highlight colour is looked for at the left edge halfway down (x=1) and at the bottom
    // edge halfway across (two pixels up). After Tab moves the focus away, the left-edge pixel
    // must no longer have it.
    void focusedSlotWearsTheHighlight()
    {
        WindowFixture f;
        SlotFrame *frame = focusSlot(f, 0);
        QTRY_VERIFY(frame->hasFocus());
        QVERIFY(frame->showsFocusFrame());
        const QImage shown = frame->grab().toImage();
        const QColor highlight = frame->palette().color(QPalette::Highlight);
        QCOMPARE(shown.pixelColor(1, shown.height() / 2), highlight);
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() - 2), highlight);
        QTest::keyClick(frame, Qt::Key_Tab);
        QVERIFY(!frame->showsFocusFrame());
        QVERIFY(frame->grab().toImage().pixelColor(1, shown.height() / 2) != highlight);
    }

    // Slot 2 is picture 3 at the bottom of page 1. Ctrl+Shift+Down exchanges it with slot 3, the
    // top of page 2, carrying the picture and the title, and the focus and the current page
    // follow.
    void ctrlShiftArrowsExchangeAndTheFocusFollows()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        dropPicture(f, 2);
        f.album().setSlotTitle(2, QStringLiteral("moved"));
        f.album().setSlotTitle(3, QStringLiteral("stays"));
        SlotFrame *frame = focusSlot(f, 2);
        QTest::keyClick(frame, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        // Across the page: the picture, its title and comment are on page 2 now.
        QVERIFY(f.album().hasPicture(3));
        QVERIFY(!f.album().hasPicture(2));
        QCOMPARE(f.album().slotTitle(3), QStringLiteral("moved"));
        QCOMPARE(f.album().slotTitle(2), QStringLiteral("stays"));
        QCOMPARE(w.focusWidget(), widget<SlotFrame>(w, "slotFrame", 3));
        QCOMPARE(w.currentPage(), 1);
        // The same step a drag makes: one undo takes it back.
        w.editor().undo();
        QVERIFY(f.album().hasPicture(2));

        // After the undo, slot 2 holds the picture again, so Ctrl+Shift+Up moves it to slot 1 on
        // page index 0.
        focusSlot(f, 2);
        QTest::keyClick(w.focusWidget(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(f.album().hasPicture(1));
        QCOMPARE(w.focusWidget(), widget<SlotFrame>(w, "slotFrame", 1));
        QCOMPARE(w.currentPage(), 0);

        // An empty slot, and the ends of the album, move nothing.
        focusSlot(f, 5);
        QTest::keyClick(w.focusWidget(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!f.album().hasPicture(6));
        QCOMPARE(w.focusWidget(), widget<SlotFrame>(w, "slotFrame", 5));
        dropPicture(f, 29, QStringLiteral("in/b.png"));
        focusSlot(f, 29);
        QTest::keyClick(w.focusWidget(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(f.album().hasPicture(29));
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    // An answer of -1 queues no answer, since an empty slot asks nothing.
    void deleteKeyAsksAsTheMenuDoes_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << true << int(PromptAnswer::Yes);
        QTest::newRow("no") << true << int(PromptAnswer::No);
        QTest::newRow("empty slot") << false << -1;
    }
    void deleteKeyAsksAsTheMenuDoes()
    {
        QFETCH(bool, filled);
        QFETCH(int, answer);
        WindowFixture f;
        if (filled)
            dropPicture(f, 4);
        if (answer >= 0)
            f.prompts().answer(PromptAnswer(answer));
        QTest::keyClick(focusSlot(f, 4), Qt::Key_Delete);
        QCOMPARE(f.prompts().askedTexts(),
                 filled ? QStringList{QStringLiteral("画像を削除しますか？")} : QStringList());
        // The picture stays only when the slot was filled and the user answered No: Yes removes
        // it, and an empty slot had none.
        QCOMPARE(f.album().hasPicture(4), filled && answer == int(PromptAnswer::No));
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    // Return on a filled slot opens a FullScreenView modally. The callback presses Escape in it,
    // and the focus must come back to the same frame.
    void enterShowsFullScreenAndEscapeCloses()
    {
        WindowFixture f;
        dropPicture(f, 3);
        SlotFrame *frame = focusSlot(f, 3);
        bool shown = false;
        whenModalShows(
            [&](QWidget *modal) {
                shown = qobject_cast<FullScreenView *>(modal) != nullptr;
                QTest::keyClick(modal, Qt::Key_Escape);
            },
            [&] { QTest::keyClick(frame, Qt::Key_Return); });
        QVERIFY(shown);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(f.window().focusWidget(), frame);

        // An empty slot has nothing to show.
        QTest::keyClick(focusSlot(f, 5), Qt::Key_Return);
        // Return on empty slot 5 opens no modal window.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Both the Menu key and Shift+F10 must open the same slot menu.
    void menuKeysOpenTheSlotMenuAtTheSlot_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("shift+f10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void menuKeysOpenTheSlotMenuAtTheSlot()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        WindowFixture f;
        dropPicture(f, 6);
        SlotFrame *frame = focusSlot(f, 6);
        QStringList items;
        QPoint at;
        // The menu's top-left corner, in global coordinates, must lie inside the frame. Down then
        // Return picks the first entry from the keyboard.
        whenModalShows(
            [&](QWidget *w) {
                auto *menu = qobject_cast<QMenu *>(w);
                QVERIFY(menu);
                at = menu->pos();
                for (QAction *action : menu->actions())
                    if (action->isVisible())
                        items << action->text();
                // The first entry, 読込, by keys.
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            },
            [&] { QTest::keyClick(frame, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); });
        // Four visible entries are expected; hidden actions are not counted.
        QCOMPARE(items.size(), 4);
        QVERIFY2(QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()).contains(at),
                 qPrintable(QStringLiteral("menu at %1,%2").arg(at.x()).arg(at.y())));
        // 読込 asked for a file (cancelled here).
        QCOMPARE(f.prompts().fileDialogs(), 1);
    }

    void toolbarButtonsAnswerSpaceAndEnter()
    {
        WindowFixture f;
        ToolButton *pictures = widget<ToolButton>(f.window(), commandButtonName(Command::Pictures));
        pictures->setFocus(Qt::TabFocusReason);
        // Space, Return and Enter each count as a click, so the launcher has opened something
        // three times.
        for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(pictures, Qt::Key(key));
        QCOMPARE(f.launcher().opened.size(), 3);
        // A press by a screen reader's action is a click too.
        QAccessibleActionInterface *actions =
            QAccessible::queryAccessibleInterface(pictures)->actionInterface();
        QVERIFY(actions);
        // The accessibility press action clicks the button too, which makes the fourth open.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.launcher().opened.size(), 4);
    }

    void escapeClosesThePanelAndTheFocusGoesBack()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        ToolButton *save = widget<ToolButton>(w, commandButtonName(Command::Save));
        save->setFocus(Qt::TabFocusReason);
        // Return on the Save button opens the album panel and puts the focus in its name box.
        QTest::keyClick(save, Qt::Key_Return);
        AlbumPanel *panel = widget<AlbumPanel>(w, "albumPanel");
        QVERIFY(panel->isVisible());
        QCOMPARE(w.focusWidget(), panel->nameBox());
        // Tab stays in the open panel.
        QStringList names;
        // Five Tab presses go round the panel and back to the name box, named ファイル名, so the focus
        // never leaves the open panel.
        for (int i = 0; i < 5; ++i) {
            pressKey(w, Qt::Key_Tab);
            names << focusName(w);
        }
        QCOMPARE(names, (QStringList{"保存", "閉じる", "アルバムの一覧", "削除", "ファイル名"}));
        // Escape hides the panel and returns the focus to the Save button that opened it.
        QTest::keyClick(w.focusWidget(), Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        QCOMPARE(w.focusWidget(), save);
    }

    void escapeCancelsTheExportDialog()
    {
        WindowFixture f;
        ExportDialog *asked = nullptr;
        whenModalShows(
            [&](QWidget *w) {
                asked = qobject_cast<ExportDialog *>(w);
                QTest::keyClick(w, Qt::Key_Escape);
            },
            [&] { f.window().runCommand(Command::Html); });
        QVERIFY(asked);
        QCOMPARE(asked->outcome(), std::optional(ExportDialog::Outcome::Cancel));
    }
};

QTEST_MAIN(KeyboardAccessTest)
#include "tst_keyboardaccess.moc"
