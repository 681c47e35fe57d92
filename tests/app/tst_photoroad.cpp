/*
 * Drives one photo through the running main window under X11, all in one test. The photo is
 * written as a JPEG into the fixture's home, dropped on a slot and moved there and back by pointer
 * events that the xdotool program sends. It is then saved through the album panel, a new album is
 * started, and the saved album is reopened. Finally it is exported to a web page and, when a print
 * queue is configured, printed to a PDF whose pages pdfinfo counts. The WindowFixture supplies the
 * window, the album, the folders and prompt answers, each queued just before the click that needs
 * it. main switches Qt to that display before the application exists, and initTestCase skips the
 * case on any other platform.
 */
#include "app/albumpanel.h"
#include "album/workfiles.h"
#include "app/pagesheet.h"
#include "app/toolbuttons.h"
#include "app/slotframe.h"
#include "platform/folders.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace rumika;
using namespace rumika::test;

namespace {

// Pages of a PDF, counted by the Poppler tools.
int pdfPages(const QString &path)
{
    // Runs pdfinfo on the file and returns -1 when the tool can't be run or doesn't finish within
    // 20 seconds. The caller can then keep polling until a real count appears.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(20000))
        return -1;
    // "Pages:" is six characters long, so mid(6) leaves the count with its padding. For example,
    // "Pages:          1" gives 1 after trimming. Output with no such line gives -1.
    for (const QByteArray &line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

// The road of one photo through the whole program, in a real X11 window: dropped
// on slot 4, moved by a real drag, saved under a name, a new album started, the
// saved one opened again, exported to a web page and printed.
class PhotoRoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // xdotool needs real pointer events from an X server, so under any other Qt platform the
        // case is skipped rather than failed.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("no X display: ./test.sh starts Xvfb and sets RUMIKA_TEST_DISPLAY");
    }

    void photoTravelsThroughTheProgram()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        // The window gets a known size so the slot frames lie at predictable places. On a real X
        // window the new height may arrive only later, hence the polling comparison.
        w.resize(1100, 900);
        QTRY_COMPARE(w.height(), 900);

        // 1. A photo dropped on slot 4 (page 2, middle).
        widget<QScrollBar>(w, "horizontalBar")->setValue(1);
        const QString photo = f.home().file(QStringLiteral("Pictures/海.jpg"));
        // The bytes returned are kept, so the work copy, the saved copy and the reopened copy can
        // each be compared byte for byte with the original.
        const QByteArray photoBytes = writePicture(photo, twoColourImage(QSize(640, 480)), "jpg");
        QVERIFY(dropFiles(widget<SlotFrame>(w, "slotFrame", 4), {photo}));
        QVERIFY(f.album().hasPicture(4));
        // The drop stores the dropped file unchanged in the work folder under slot 4's name.
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 4)), photoBytes);
        f.album().setSlotTitle(4, QStringLiteral("夏の海"));

        // 2. A real drag with the mouse, from slot 4 to slot 5 and back: the X
        //    server gets real pointer events, so the drag runs as a user's does.
        for (auto [from, to] : {std::pair{4, 5}, std::pair{5, 4}}) {
            const SlotFrame *source = widget<SlotFrame>(w, "slotFrame", from);
            const SlotFrame *target = widget<SlotFrame>(w, "slotFrame", to);
            // These are global coordinates because xdotool moves the X pointer across the whole
            // screen, not within the window.
            const QPoint start = source->mapToGlobal(source->rect().center());
            const QPoint end = target->mapToGlobal(target->rect().center());
            auto xy = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
            // Builds one xdotool command line: move to the source centre, press button 1 and wait
            // 0.3 s, then four moves each followed by 0.2 s, then release.
            QStringList steps = QStringList{QStringLiteral("mousemove")} + xy(start);
            steps << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep")
                  << QStringLiteral("0.3");
            for (int i = 1; i <= 4; ++i) {
                // Each move covers a further quarter of the way. For example, from (100,200) to
                // (300,200) the pointer passes (150,200), (200,200), (250,200) and (300,200), so
                // the drag is built from movement rather than one jump.
                steps << QStringLiteral("mousemove") << xy(start + (end - start) * i / 4);
                steps << QStringLiteral("sleep") << QStringLiteral("0.2");
            }
            steps << QStringLiteral("mouseup") << QStringLiteral("1");
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"), steps);
            // waitForStarted fails only when the program can't be launched, which is reported as
            // the tool missing.
            QVERIFY2(xdotool.waitForStarted(), "xdotool is missing: ./test.sh installs it");
            // The drop is polled for up to 15 s because xdotool runs alongside the event loop. The
            // source slot must be empty afterwards, so the drag moves the picture rather than
            // copying it.
            QTRY_VERIFY_WITH_TIMEOUT(f.album().hasPicture(to), 15000);
            QVERIFY(!f.album().hasPicture(from));
            // Lets this xdotool run end before the next pass starts another one.
            xdotool.waitForFinished(10000);
        }
        // 3. Saved under a name through the panel.
        QTest::mouseClick(widget<ToolButton>(w, commandButtonName(Command::Save)), Qt::LeftButton);
        // Save on this unnamed album opens the album panel to ask for a name instead of writing at
        // once.
        AlbumPanel *panel = widget<AlbumPanel>(w, "albumPanel");
        QTRY_VERIFY(panel->isVisible());
        panel->nameBox()->clear();
        typeText(panel->nameBox(), QStringLiteral("夏休み"));
        QTest::keyClick(panel->nameBox(), Qt::Key_Return);
        // The saved album is a file named after it, plus a "<name>.files" folder holding slot 4's
        // picture as "004", identical to the original photo.
        QCOMPARE(readFile(f.dataFolder() + QStringLiteral("夏休み.files/004")), photoBytes);
        QVERIFY(QFile::exists(f.dataFolder() + QStringLiteral("夏休み")));
        // A successful save clears the edited state.
        QVERIFY(!f.album().isEdited());

        // 4. A new album.
        f.prompts().answer(PromptAnswer::Yes);
        // With the queued Yes, New empties slot 4 and also removes its picture from the work
        // folder.
        QTest::mouseClick(widget<ToolButton>(w, commandButtonName(Command::New)), Qt::LeftButton);
        QVERIFY(!f.album().hasPicture(4));
        QVERIFY(!QFile::exists(workPicturePath(f.workFolder(), 4)));

        // 5. The saved album opened again.
        f.prompts().answer(PromptAnswer::Yes); // the emptied title was an edit
        // Open shows the same panel. Setting the saved name and pressing its main button loads the
        // album, bringing back the slot title and the picture's work copy.
        QTest::mouseClick(widget<ToolButton>(w, commandButtonName(Command::Open)), Qt::LeftButton);
        QTRY_VERIFY(panel->isVisible());
        panel->nameBox()->setText(QStringLiteral("夏休み"));
        QTest::mouseClick(panel->mainButton(), Qt::LeftButton);
        QVERIFY(f.album().hasPicture(4));
        QCOMPARE(f.album().slotTitle(4), QStringLiteral("夏の海"));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 4)), photoBytes);

        // 6. Exported to a web page on the desktop.
        f.album().setPageTitle(1, QStringLiteral("二日目"));
        // Ok is queued for the message the export shows once it is done.
        f.prompts().answer(PromptAnswer::Ok); // the closing message
        // whenModalShows runs the first function on the export dialog once it is up, while the
        // second function clicks the HTML command that opens it. The title names the desktop
        // folder, and the file name names the .htm file and the .files folder.
        whenModalShows(
            [](QWidget *dialog) {
                dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"))->setText(QStringLiteral("夏休み"));
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameBox"))
                    ->setText(QStringLiteral("album"));
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("acceptButton")),
                                  Qt::LeftButton);
            },
            [&] {
                QTest::mouseClick(widget<ToolButton>(w, commandButtonName(Command::Html)), Qt::LeftButton);
            });
        const QString exported = specialFolder(SpecialFolder::Desktop) + QStringLiteral("/夏休み");
        QVERIFY(QFile::exists(exported + "/album.htm"));
        QVERIFY(QFile::exists(exported + "/album.files/004.jpg"));
        // The last prompt asked is the closing message, whose text begins with the desktop
        // folder's name.
        QVERIFY(f.prompts().askedTexts().last().startsWith(QStringLiteral("デスクトップに 夏休み フォルダ")));

        // 7. Printed to the print server's PDF queue.
        const QString queue = qEnvironmentVariable("RUMIKA_CUPS_PRINTER");
        const QString pdfFolder = qEnvironmentVariable("RUMIKA_CUPS_PDF_DIR");
        // Without both a queue name and the folder where that queue writes its PDFs, printing is
        // left out with a warning instead of failing.
        if (queue.isEmpty() || pdfFolder.isEmpty()) {
            qWarning("no print server: ./test.sh starts one; the printing step is left out");
        } else {
            // The PDFs present beforehand are noted so that the new one can be told apart.
            const QStringList before = QDir(pdfFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
            whenModalShows(
                [&](QWidget *dialog) {
                    // The check fails unless the queue is offered in the print dialog's printer
                    // list.
                    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printerList"));
                    QVERIFY(printers && printers->findText(queue) >= 0);
                    printers->setCurrentIndex(printers->findText(queue));
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("acceptButton")),
                                      Qt::LeftButton);
                },
                [&] {
                    QTest::mouseClick(widget<ToolButton>(w, commandButtonName(Command::Print)),
                                      Qt::LeftButton);
                });
            QString pdf;
            // Polls for up to 60 s, since the print server writes the PDF some time after the job
            // is sent. The file counts only once pdfinfo reads exactly one page from it.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QStringList now = QDir(pdfFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
                    for (const QString &name : now)
                        if (!before.contains(name))
                            pdf = pdfFolder + '/' + name;
                    return !pdf.isEmpty() && pdfPages(pdf) == 1;
                }(),
                60000);
        }
        // Every prompt raised during the run must have been expected. Otherwise the text of the
        // first unexpected one becomes the failure message.
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().value(0).text));
    }
};

int main(int argc, char *argv[])
{
    // A real X11 window when the test script gives a display.
    const QByteArray display = qgetenv("RUMIKA_TEST_DISPLAY");
    // With no display given, Qt chooses its platform from the environment as usual.
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // QApplication reads DISPLAY and QT_QPA_PLATFORM when it is built, so both are set before this
    // line.
    QApplication app(argc, argv);
    PhotoRoadTest test;
    // qExec is called by hand instead of using QTEST_MAIN, so the environment can be set before
    // the application object exists.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_photoroad.moc"
