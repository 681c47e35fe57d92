#include "album/albumeditor.h"
#include "album/albumstore.h"
#include "album/workfiles.h"
#include "app/commentbox.h"
#include "app/pagesheet.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace rumika;
using namespace rumika::test;

namespace {

QByteArray dropPicture(WindowFixture &f, int slot, QColor colour)
{
    const QString path = f.home().file(QStringLiteral("in/%1.png").arg(colour.name().mid(1)));
    const QByteArray bytes = writePicture(path, twoColourImage(QSize(40, 30), colour, colour), "png");
    if (!dropFiles(widget<SlotFrame>(f.window(), "slotFrame", slot), {path}))
        qWarning("drop refused");
    return bytes;
}

PageSheet *sheet(WindowFixture &f, int page)
{
    return widget<PageSheet>(f.window(), "sheet", page);
}

// The keys as a user presses them, to whatever has the focus.
void press(WindowFixture &f, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &f.window();
    QTest::keyClick(target, key, modifiers);
}
void undo(WindowFixture &f)
{
    press(f, Qt::Key_Z, Qt::ControlModifier);
}

QColor shownColour(WindowFixture &f, int slot)
{
    return f.album().picture(slot).pixelColor(3, 3);
}

QStringList keptForHistory(WindowFixture &f)
{
    return QDir(f.workFolder()).entryList({QStringLiteral("undo-*")}, QDir::Files);
}

void activate(WindowFixture &f)
{
    f.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window()));
}

} // namespace

// Every change of the album can be taken back with Ctrl+Z and done again with
// Ctrl+Y or Ctrl+Shift+Z, wherever the focus is in the window.
class HistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A photo dropped over a slot whose comment the user typed replaces the
    // picture and the comment; Ctrl+Z brings both back, the redo keys take
    // them away again, and a save keeps exactly what the window shows.
    void dropOverATypedComment_data()
    {
        QTest::addColumn<bool>("focusInABox");
        QTest::newRow("focus in the comment box") << true;
        QTest::newRow("focus on the page view") << false;
    }
    void dropOverATypedComment()
    {
        QFETCH(bool, focusInABox);
        WindowFixture f;
        activate(f);
        const QByteArray red = dropPicture(f, 0, Qt::red);
        CommentBox *comment = sheet(f, 0)->commentBox(0);
        comment->setFocus(Qt::MouseFocusReason);
        comment->selectAll();
        typeText(comment, QStringLiteral("海で泳いだ"));
        QCOMPARE(f.album().comment(0), QStringLiteral("海で泳いだ"));
        if (!focusInABox)
            widget<QWidget>(f.window(), "pageView")->setFocus(Qt::MouseFocusReason);
        const QByteArray blue = dropPicture(f, 0, Qt::blue);
        QVERIFY(f.album().comment(0) != QStringLiteral("海で泳いだ"));
        const QString dropComment = f.album().comment(0);

        undo(f);
        QCOMPARE(shownColour(f, 0), QColor(Qt::red));
        QCOMPARE(f.album().comment(0), QStringLiteral("海で泳いだ"));
        QCOMPARE(comment->toPlainText(), QStringLiteral("海で泳いだ"));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 0)), red);

        press(f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(shownColour(f, 0), QColor(Qt::blue));
        QCOMPARE(f.album().comment(0), dropComment);
        undo(f);
        QCOMPARE(shownColour(f, 0), QColor(Qt::red));
        press(f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shownColour(f, 0), QColor(Qt::blue));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 0)), blue);

        undo(f);
        f.album().setName(QStringLiteral("h"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        QCOMPARE(readFile(f.dataFolder() + QStringLiteral("h.files/000")), red);
        f.restart();
        f.album().setName(QStringLiteral("h"));
        QCOMPARE(f.window().store().load().outcome, LoadReport::Outcome::Loaded);
        QCOMPARE(f.album().comment(0), QStringLiteral("海で泳いだ"));
        QVERIFY(f.prompts().asked().isEmpty());
    }

    // Typing in one box is one step until the focus leaves it; the boxes' own
    // undo does not compete with the album's.
    void typingIsOneStepPerBox()
    {
        WindowFixture f;
        activate(f);
        QLineEdit *title = sheet(f, 0)->slotTitleBox(1);
        title->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(title, QStringLiteral("abc"));
        QTest::keyClick(title, Qt::Key_Tab);
        CommentBox *comment = sheet(f, 0)->commentBox(1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(comment));
        QTest::keyClicks(comment, QStringLiteral("xyz"));
        QCOMPARE(f.album().comment(1), QStringLiteral("xyz"));

        undo(f);
        QCOMPARE(f.album().comment(1), QString());
        QCOMPARE(comment->toPlainText(), QString());
        QCOMPARE(f.album().slotTitle(1), QStringLiteral("abc"));
        undo(f);
        QCOMPARE(f.album().slotTitle(1), QString());
        QCOMPARE(title->text(), QString());
        press(f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(title->text(), QStringLiteral("abc"));

        // Typing again after an undo is a step of its own.
        comment->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(comment, QStringLiteral("1"));
        QTest::keyClicks(comment, QStringLiteral("2"));
        undo(f);
        QCOMPARE(f.album().comment(1), QString());
        QCOMPARE(f.album().slotTitle(1), QStringLiteral("abc"));
    }

    // An exchange by drag and a delete through the slot menu are taken back,
    // files and all; an undo is an edit; the history keeps its pictures under
    // second names and lets them go with its steps.
    void exchangeAndDeleteAreTakenBack()
    {
        WindowFixture f;
        activate(f);
        const QByteArray red = dropPicture(f, 0, Qt::red);
        const QByteArray blue = dropPicture(f, 4, Qt::blue);
        f.album().setSlotTitle(0, QStringLiteral("赤"));
        const std::unique_ptr<QMimeData> dragged(SlotFrame::dragData(0));
        QVERIFY(drop(widget<SlotFrame>(f.window(), "slotFrame", 4), *dragged));
        QCOMPARE(shownColour(f, 4), QColor(Qt::red));
        QCOMPARE(f.album().slotTitle(4), QStringLiteral("赤"));
        f.prompts().answer(PromptAnswer::Yes);
        f.window().slotActions().deletePicture(4);
        QVERIFY(!f.album().hasPicture(4));

        f.album().setName(QStringLiteral("x"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        QVERIFY(!f.album().isEdited());
        undo(f); // the delete
        QVERIFY(f.album().isEdited());
        QCOMPARE(shownColour(f, 4), QColor(Qt::red));
        undo(f); // the exchange
        QCOMPARE(shownColour(f, 0), QColor(Qt::red));
        QCOMPARE(shownColour(f, 4), QColor(Qt::blue));
        QCOMPARE(f.album().slotTitle(0), QStringLiteral("赤"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        QCOMPARE(readFile(f.dataFolder() + QStringLiteral("x.files/000")), red);
        QCOMPARE(readFile(f.dataFolder() + QStringLiteral("x.files/004")), blue);
        QVERIFY(!keptForHistory(f).isEmpty());

        // A new album starts a new history: nothing to take back, nothing kept.
        f.prompts().answer(PromptAnswer::Yes);
        f.window().newAlbum();
        QVERIFY(!f.window().editor().history().canUndo());
        QVERIFY(keptForHistory(f).isEmpty());
        QVERIFY(f.prompts().unexpected().isEmpty());
    }

    // At least the last 100 steps are kept; the pictures of the steps let go
    // go with them, and opening an album starts a new history.
    void historyKeepsAHundredSteps()
    {
        WindowFixture f;
        const QColor colours[] = {Qt::red, Qt::blue};
        for (int i = 0; i < AlbumEditor::HistorySteps + 20; ++i)
            dropPicture(f, 0, colours[i % 2]);
        QUndoStack &history = f.window().editor().history();
        QCOMPARE(history.count(), AlbumEditor::HistorySteps);
        // Each drop made a copy of its own; the pictures of the twenty steps
        // let go are gone: the steps kept hold the one before them and their own.
        QCOMPARE(keptForHistory(f).size(), AlbumEditor::HistorySteps + 1);
        for (int i = 0; i < AlbumEditor::HistorySteps; ++i)
            f.window().editor().undo();
        QVERIFY(!history.canUndo());
        QVERIFY(f.album().hasPicture(0));

        f.album().setName(QStringLiteral("y"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        QCOMPARE(f.window().store().load().outcome, LoadReport::Outcome::Loaded);
        QVERIFY(!history.canUndo() && !history.canRedo());
        QVERIFY(keptForHistory(f).isEmpty());
    }
};

QTEST_MAIN(HistoryTest)
#include "tst_history.moc"
