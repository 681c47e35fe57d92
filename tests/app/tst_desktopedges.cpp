#include "app/albumpanel.h"
#include "album/albumstore.h"
#include "album/workfiles.h"
#include "app/commentbox.h"
#include "app/pagesheet.h"
#include "app/toolbuttons.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTest>
#include <QTextStream>
#include <QUrl>

using namespace rumika;
using namespace rumika::test;

namespace {

// What a drag carries onto a box or a slot.
enum class Payload {
    PhotoFile,            // a photo from the file manager: its address and its path as text
    OwnSlotPicture,       // a picture dragged from this program's slot 0
    OtherProgramSlot,     // a picture dragged from slot 0 of another running ルミカ
    UnmarkedSlot,         // a slot picture that names no program
    OtherProgramWithFile, // another program's slot drag that also carries a photo file
    Text,                 // text dragged from another text box
};

// How the program moves the focus away from where the user left it.
enum class FocusMove { PanelSavedWithEnter, PanelOpenedWithEnter, PanelClosed, PagesTurned, NewAlbum };

QMimeData *dragOf(Payload payload, const QString &photo)
{
    QMimeData *data = nullptr;
    switch (payload) {
    case Payload::PhotoFile:
        data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(photo)});
        data->setText(photo);
        break;
    case Payload::OwnSlotPicture:
        data = SlotFrame::dragData(0);
        break;
    case Payload::OtherProgramSlot:
        data = SlotFrame::dragData(0, "another-program");
        break;
    case Payload::UnmarkedSlot:
        data = new QMimeData;
        data->setData(SlotFrame::SlotMimeType, "0");
        break;
    case Payload::OtherProgramWithFile:
        data = SlotFrame::dragData(0, "another-program");
        data->setUrls({QUrl::fromLocalFile(photo)});
        break;
    case Payload::Text:
        data = new QMimeData;
        data->setText(QStringLiteral("追加"));
        break;
    }
    return data;
}

// The widget a drag really reaches: a comment box takes drags on its viewport.
QWidget *dropTarget(QWidget *box)
{
    if (auto *comment = qobject_cast<CommentBox *>(box))
        return comment->viewport();
    return box;
}

QString textOf(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line->text();
    return static_cast<CommentBox *>(box)->toPlainText();
}

// Every text the sheets show: page titles, slot titles, comments.
QStringList sheetTexts(MainWindow &w)
{
    QStringList texts;
    for (int p = 0; p < PageCount; ++p) {
        PageSheet *sheet = widget<PageSheet>(w, "sheet", p);
        texts << sheet->titleBox()->text();
        for (int k = 0; k < SlotsPerPage; ++k)
            texts << sheet->slotTitleBox(k)->text() << sheet->commentBox(k)->toPlainText();
    }
    return texts;
}

// A shown box whose whole text is selected, where the next key would replace it.
QWidget *boxWithAllSelected(MainWindow &w)
{
    for (QLineEdit *box : w.findChildren<QLineEdit *>()) {
        if (box->isVisible() && !box->text().isEmpty() && box->selectedText() == box->text())
            return box;
    }
    for (CommentBox *box : w.findChildren<CommentBox *>()) {
        const QTextCursor cursor = box->textCursor();
        if (box->isVisible() && !box->toPlainText().isEmpty() && cursor.selectionStart() == 0
            && cursor.selectionEnd() == box->toPlainText().size())
            return box;
    }
    return nullptr;
}

QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        contents.insert(name, readFile(folder + '/' + name));
    return contents;
}

// Reports each drag that reaches a slot frame, taken or not.
class DragWatch : public QObject
{
public:
    DragWatch(QTextStream &out, int slot, QObject *parent)
        : QObject(parent)
        , m_out(out)
        , m_slot(slot)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::DragEnter)
            m_out << "drag over " << m_slot << Qt::endl;
        return false;
    }

private:
    QTextStream &m_out;
    int m_slot;
};

// This test program started again as one more running program on the real X
// display: a main window at the given left edge with a photo in slot 0. It tells
// where its first three slots are on the screen, then reports every drag over
// them and every slot whose picture changes, and ends when its input closes.
int runAsProgram(int argc, char *argv[])
{
    qputenv("DISPLAY", qgetenv("RUMIKA_TEST_DISPLAY"));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int left = QString::fromLocal8Bit(argv[2]).toInt();
    WindowFixture f(QString(), false);
    MainWindow &w = f.window();
    const QString photo = f.home().file(QStringLiteral("in/a.png"));
    writePicture(photo, twoColourImage(QSize(30, 20)), "png");
    dropFiles(widget<SlotFrame>(w, "slotFrame", 0), {photo});
    w.setGeometry(left, 0, 640, 1000);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    QTextStream out(stdout);
    out << "slots";
    for (int s = 0; s < 3; ++s) {
        const SlotFrame *frame = widget<SlotFrame>(w, "slotFrame", s);
        const QPoint centre = frame->mapToGlobal(frame->rect().center());
        out << ' ' << centre.x() << ' ' << centre.y();
    }
    out << Qt::endl;
    for (int s = 0; s < 3; ++s)
        widget<SlotFrame>(w, "slotFrame", s)->installEventFilter(new DragWatch(out, s, &w));
    QObject::connect(&f.album(), &Album::pictureChanged, &app,
                     [&out](int slot) { out << "picture " << slot << Qt::endl; });
    QSocketNotifier input(0, QSocketNotifier::Read);
    // exit(), not quit(): quit() would ask the window to close, and its edited album
    // would have the close asked about.
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}

// One more running program (runAsProgram) and what it has said so far.
class RunningProgram
{
public:
    explicit RunningProgram(int left)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--program"), QString::number(left)});
    }
    ~RunningProgram()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString output()
    {
        m_said += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_said;
    }
    bool ready() { return output().contains(u'\n'); }
    QPoint slotCentre(int slot)
    {
        const QStringList numbers = output().section(u'\n', 0, 0).split(u' ').mid(1);
        return QPoint(numbers.value(2 * slot).toInt(), numbers.value(2 * slot + 1).toInt());
    }

private:
    QProcess m_process;
    QString m_said;
};

// A drag with the real mouse pointer of the X server, as a user makes it.
void dragWithTheMouse(QPoint from, QPoint to)
{
    auto xy = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    QStringList steps = QStringList{QStringLiteral("mousemove")} + xy(from);
    steps << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep")
          << QStringLiteral("0.3");
    for (int i = 1; i <= 8; ++i) {
        steps << QStringLiteral("mousemove") << xy(from + (to - from) * i / 8);
        steps << QStringLiteral("sleep") << QStringLiteral("0.2");
    }
    steps << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
          << QStringLiteral("1");
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("RUMIKA_TEST_DISPLAY"));
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), steps);
    QVERIFY2(xdotool.waitForStarted(), "xdotool is missing: ./test.sh installs it");
    QVERIFY(xdotool.waitForFinished(30000));
    QVERIFY2(xdotool.exitCode() == 0, xdotool.readAllStandardError().constData());
}

} // namespace

Q_DECLARE_METATYPE(Payload)
Q_DECLARE_METATYPE(FocusMove)

// Where the program meets the rest of the desktop: drags from the file manager and
// from other programs, and the keyboard focus the program moves on its own.
class DesktopEdgesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textBoxesTakeOnlyText_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<Payload>("payload");
        QTest::addColumn<bool>("taken");
        QTest::newRow("photo from the file manager on a slot title")
            << "slotTitle1" << Payload::PhotoFile << false;
        QTest::newRow("photo from the file manager on a comment")
            << "comment1" << Payload::PhotoFile << false;
        QTest::newRow("photo from the file manager on a page title")
            << "pageTitle0" << Payload::PhotoFile << false;
        QTest::newRow("slot picture on a slot title") << "slotTitle1" << Payload::OwnSlotPicture << false;
        QTest::newRow("slot picture on a comment") << "comment1" << Payload::OwnSlotPicture << false;
        QTest::newRow("another program's slot picture on a comment")
            << "comment1" << Payload::OtherProgramSlot << false;
        QTest::newRow("text from another box on a comment") << "comment1" << Payload::Text << true;
        QTest::newRow("text from another box on a page title") << "pageTitle0" << Payload::Text << true;
    }

    void textBoxesTakeOnlyText()
    {
        QFETCH(QString, box);
        QFETCH(Payload, payload);
        QFETCH(bool, taken);
        WindowFixture f;
        const QString photo = f.home().file(QStringLiteral("Pictures/海.jpg"));
        writePicture(photo, twoColourImage(QSize(64, 48)), "jpg");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), {photo}));
        f.album().setSlotTitle(1, QStringLiteral("元の題"));
        f.album().setComment(1, QStringLiteral("元の文"));
        f.album().setPageTitle(0, QStringLiteral("元の頁"));
        f.album().setEdited(false);
        QWidget *target = f.window().findChild<QWidget *>(box);
        QVERIFY(target);
        const QString before = textOf(target);
        std::unique_ptr<QMimeData> data(dragOf(payload, photo));

        QCOMPARE(drop(dropTarget(target), *data), taken);
        if (taken) {
            QVERIFY2(textOf(target).contains(QStringLiteral("追加")), qPrintable(textOf(target)));
            return;
        }
        // Refused at every step of the drag, not only when it enters.
        QDragMoveEvent move(dropTarget(target)->rect().center(), Qt::CopyAction | Qt::MoveAction, data.get(),
                            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dropTarget(target), &move);
        QVERIFY(!move.isAccepted());
        QCOMPARE(textOf(target), before);
        QVERIFY(!f.album().isEdited());
        QVERIFY(f.album().hasPicture(0));
    }

    void onlyOwnSlotDragsExchange_data()
    {
        QTest::addColumn<Payload>("payload");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("picture0");
        QTest::addColumn<QString>("title0");
        QTest::addColumn<QString>("picture5");
        QTest::addColumn<QString>("title5");
        QTest::newRow("own slot picture exchanges") << Payload::OwnSlotPicture << true << "b"
                                                    << "B"
                                                    << "a"
                                                    << "A";
        QTest::newRow("another program's slot picture is refused")
            << Payload::OtherProgramSlot << false << "a"
            << "A"
            << "b"
            << "B";
        QTest::newRow("a slot picture from no known program is refused")
            << Payload::UnmarkedSlot << false << "a"
            << "A"
            << "b"
            << "B";
        QTest::newRow("another program's drag with a photo imports the photo")
            << Payload::OtherProgramWithFile << true << "a"
            << "A"
            << "c"
            << "B";
    }

    void onlyOwnSlotDragsExchange()
    {
        QFETCH(Payload, payload);
        QFETCH(bool, taken);
        QFETCH(QString, picture0);
        QFETCH(QString, title0);
        QFETCH(QString, picture5);
        QFETCH(QString, title5);
        WindowFixture f;
        MainWindow &w = f.window();
        QMap<QString, QByteArray> bytes;
        for (const char *name : {"a", "b", "c"}) {
            const QString path = f.home().file(QStringLiteral("in/%1.png").arg(QLatin1String(name)));
            const QImage image = twoColourImage(QSize(30, 20 + bytes.size()));
            bytes.insert(QLatin1String(name), writePicture(path, image, "png"));
        }
        QVERIFY(dropFiles(widget<SlotFrame>(w, "slotFrame", 0), {f.home().file("in/a.png")}));
        QVERIFY(dropFiles(widget<SlotFrame>(w, "slotFrame", 5), {f.home().file("in/b.png")}));
        f.album().setSlotTitle(0, QStringLiteral("A"));
        f.album().setSlotTitle(5, QStringLiteral("B"));
        f.album().setEdited(false);
        // The user last pressed the mouse on slot 0, as before a drag of its own.
        QTest::mouseClick(widget<SlotFrame>(w, "slotFrame", 0), Qt::LeftButton);
        QCOMPARE(w.slotActions().currentSlot(), 0);
        const QMap<QString, QByteArray> workBefore = folderContents(f.workFolder());
        std::unique_ptr<QMimeData> data(dragOf(payload, f.home().file("in/c.png")));

        QCOMPARE(drop(widget<SlotFrame>(w, "slotFrame", 5), *data), taken);

        QCOMPARE(readFile(workPicturePath(f.workFolder(), 0)), bytes.value(picture0));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 5)), bytes.value(picture5));
        QCOMPARE(f.album().slotTitle(0), title0);
        QCOMPARE(f.album().slotTitle(5), title5);
        QCOMPARE(f.album().isEdited(), taken);
        if (!taken)
            QCOMPARE(folderContents(f.workFolder()), workBefore);
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().value(0).text));
    }

    void movedFocusLeavesTextsAlone_data()
    {
        QTest::addColumn<FocusMove>("move");
        QTest::newRow("album saved with Enter") << FocusMove::PanelSavedWithEnter;
        QTest::newRow("album opened with Enter") << FocusMove::PanelOpenedWithEnter;
        QTest::newRow("album panel closed") << FocusMove::PanelClosed;
        QTest::newRow("pages turned from a comment") << FocusMove::PagesTurned;
        QTest::newRow("new album from a comment") << FocusMove::NewAlbum;
    }

    void movedFocusLeavesTextsAlone()
    {
        QFETCH(FocusMove, move);
        WindowFixture f;
        MainWindow &w = f.window();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QString photo = f.home().file(QStringLiteral("in/a.png"));
        writePicture(photo, twoColourImage(QSize(30, 20)), "png");
        QVERIFY(dropFiles(widget<SlotFrame>(w, "slotFrame", 0), {photo}));
        f.album().setName(QStringLiteral("旅"));
        QCOMPARE(w.store().save().outcome, SaveReport::Outcome::Saved);
        for (int p = 1; p < PageCount; ++p)
            f.album().setPageTitle(p, QStringLiteral("%1 ページ目").arg(p + 1));

        const bool fromPanel = move == FocusMove::PanelSavedWithEnter
            || move == FocusMove::PanelOpenedWithEnter || move == FocusMove::PanelClosed;
        if (fromPanel) {
            // A page title typed, then the panel opened from the toolbar.
            QLineEdit *pageTitle = widget<PageSheet>(w, "sheet", 0)->titleBox();
            QTest::mouseClick(pageTitle, Qt::LeftButton);
            QTRY_VERIFY(pageTitle->hasFocus());
            typeText(pageTitle, QStringLiteral("旅の記録"));
            QCOMPARE(f.album().pageTitle(0), QStringLiteral("旅の記録"));
            const Command opening = move == FocusMove::PanelOpenedWithEnter ? Command::Open : Command::Save;
            QTest::mouseClick(widget<ToolButton>(w, commandButtonName(opening)), Qt::LeftButton);
            QTRY_VERIFY(widget<AlbumPanel>(w, "albumPanel")->nameBox()->hasFocus());
            if (move == FocusMove::PanelSavedWithEnter)
                f.prompts().answer(PromptAnswer::Yes); // over the album saved before
            if (move == FocusMove::PanelClosed)
                QTest::mouseClick(widget<ToolButton>(w, commandButtonName(Command::ClosePanel)),
                                  Qt::LeftButton);
            else
                QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
            QTRY_VERIFY(!widget<AlbumPanel>(w, "albumPanel")->isVisible());
        } else {
            // Writing a comment on page 1, then the pages turn or a new album starts.
            CommentBox *comment = widget<PageSheet>(w, "sheet", 0)->commentBox(0);
            QTest::mouseClick(comment->viewport(), Qt::LeftButton);
            QTRY_VERIFY(comment->hasFocus());
            typeText(comment, QStringLiteral("メモ"));
            if (move == FocusMove::PagesTurned) {
                QScrollBar *bar = widget<QScrollBar>(w, "horizontalBar");
                for (int i = 0; i < 3; ++i)
                    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
                QTRY_COMPARE(w.currentPage(), 3);
                QVERIFY(!widget<PageSheet>(w, "sheet", 0)->isVisible());
            } else {
                f.prompts().answer(PromptAnswer::Yes);
                QTest::mouseClick(widget<ToolButton>(w, commandButtonName(Command::New)), Qt::LeftButton);
                QVERIFY(!f.album().hasPicture(0));
            }
        }

        // The next key replaces nothing: no box waits with its text selected, and
        // the focus rests on the page view.
        QWidget *selected = boxWithAllSelected(w);
        QVERIFY2(!selected, qPrintable(selected ? selected->objectName() : QString()));
        const QStringList texts = sheetTexts(w);
        const bool edited = f.album().isEdited();
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_X);
        QCOMPARE(sheetTexts(w), texts);
        QCOMPARE(f.album().isEdited(), edited);
        QCOMPARE(QApplication::focusWidget(), widget<QWidget>(w, "pageView"));
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().value(0).text));
    }

    void startingLeavesTheFocusOnThePageView()
    {
        WindowFixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        QCOMPARE(QApplication::focusWidget(), widget<QWidget>(f.window(), "pageView"));
        const QStringList texts = sheetTexts(f.window());
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_X);
        QCOMPARE(sheetTexts(f.window()), texts);
    }

    // Two programs side by side on a real X display; a picture dragged with the
    // mouse from the other one's slot 0 onto this one's slot 1.
    void slotPictureFromAnotherProgramIsNoExchange()
    {
        if (qEnvironmentVariableIsEmpty("RUMIKA_TEST_DISPLAY"))
            QSKIP("no X display: ./test.sh starts Xvfb and sets RUMIKA_TEST_DISPLAY");
        RunningProgram own(0);
        RunningProgram other(640);
        QTRY_VERIFY_WITH_TIMEOUT(own.ready() && other.ready(), 30000);

        dragWithTheMouse(other.slotCentre(0), own.slotCentre(1));
        QTRY_VERIFY2_WITH_TIMEOUT(own.output().contains(QStringLiteral("drag over 1")),
                                  qPrintable(own.output()), 15000);
        // Then a drag of its own, from slot 0 to slot 2: once that exchange is
        // reported, the drop from the other program has been dealt with too.
        dragWithTheMouse(own.slotCentre(0), own.slotCentre(2));
        QTRY_VERIFY2_WITH_TIMEOUT(own.output().contains(QStringLiteral("picture 2")),
                                  qPrintable(own.output()), 15000);
        QVERIFY2(!own.output().contains(QStringLiteral("picture 1")), qPrintable(own.output()));
        QVERIFY2(!other.output().contains(QStringLiteral("picture")), qPrintable(other.output()));
    }
};

int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--program") == 0)
        return runAsProgram(argc, argv);
    QApplication app(argc, argv);
    DesktopEdgesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopedges.moc"
