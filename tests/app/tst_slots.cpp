/*
 * Drives the real window's slot frames with file drops, drags between slots, the slot menu, the
 * picture file dialog, the full-screen view and the hand-off. Each test checks both the album
 * model and the work folder. Each test makes a fresh WindowFixture and writes its input pictures
 * under the home's in/ folder with writePicture. It compares the bytes written with the slot's
 * work picture, which shows the work copy equals the dropped file. Prompt answers and chosen files
 * are queued on the fixture before the action, and the fixture's launcher lists what the hand-off
 * opened or started. The memory test reads Linux /proc files and skips its limit where they cannot
 * be used.
 */
#include "album/workfiles.h"
#include "app/pagesheet.h"
#include "app/fullscreenview.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "pictures/slotgeometry.h"
#include "platform/datetaken.h"
#include "platform/units.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

namespace {

// The fit is worked out in single precision.
bool near(double a, double b)
{
    // Geometry is compared in millimetres within 1e-4.
    return std::abs(a - b) < 1e-4;
}

// The warning text for any dropped or chosen file that cannot be read.
const QString FailureText = QStringLiteral("ルミカ[Pelimoソラネ] では読み込めないファイルです");

// Peak resident size in kB from the VmHWM line of /proc/self/status. A line like "VmHWM:    12345
// kB" gives 12345, the first word after the label. The result is -1 when the file cannot be opened
// or has no such line.
long long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

// Pictures in slots on the real window: dropping files, moving pictures between
// slots, the slot menu, the full-screen view and the hand-off.
class SlotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The second column is the format of the bytes written, not always the extension:
    // holiday.png.jpg holds PNG bytes under a .jpg name, and photo with no extension holds a JPEG.
    void dropImportsEveryFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::newRow("bmp") << "photo.bmp"
                             << "bmp";
        QTest::newRow("jpeg") << "photo.jpg"
                              << "jpg";
        QTest::newRow("gif") << "photo.gif"
                             << "gif";
        QTest::newRow("ico") << "photo.ico"
                             << "ico";
        QTest::newRow("png") << "photo.png"
                             << "png";
        QTest::newRow("png by name, upper case") << "holiday.PNG"
                                                 << "png";
        QTest::newRow("png by name, mixed case") << "holiday.Png"
                                                 << "png";
        QTest::newRow("png content, loader route") << "holiday.png.jpg"
                                                   << "png";
        QTest::newRow("no extension") << "photo"
                                      << "jpg";
    }
    void dropImportsEveryFormat()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        // Slot 4 gets a title, and edited is cleared, before the drop. The checks then show that
        // the drop keeps the title, writes the file's modified time as the comment, marks the
        // album edited and asks nothing.
        WindowFixture f;
        const QString path = f.home().file("in/" + name);
        const QByteArray bytes =
            writePicture(path, twoColourImage(QSize(64, 48)), format.toLatin1().constData());
        f.album().setSlotTitle(4, QStringLiteral("title stays"));
        f.album().setEdited(false);

        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 4), {path}));

        QVERIFY(f.prompts().asked().isEmpty());
        QVERIFY(f.album().hasPicture(4));
        QVERIFY(widget<SlotFrame>(f.window(), "slotFrame", 4)->showsPicture());
        // Every format must give the 64 × 48 size the picture was written with.
        QCOMPARE(f.album().naturalSize(4), QSize(64, 48));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 4)), bytes);
        QCOMPARE(f.album().comment(4), formatDateTime(QFileInfo(path).lastModified()));
        QCOMPARE(f.album().slotTitle(4), QStringLiteral("title stays"));
        QVERIFY(f.album().isEdited());
    }

    void unreadableDropLeavesSlotEmpty_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << "notes.txt"
                                   << "text";
        QTest::newRow("truncated jpeg") << "cut.jpg"
                                        << "truncated";
        QTest::newRow("jpeg named .png") << "photo.png"
                                         << "jpeg";
    }
    // Slot 2 first holds a good picture, a title and a comment with the edited flag clear. A
    // failed drop then leaves the slot with no picture but keeps the texts and the clear flag, and
    // asks one OK-only warning.
    void unreadableDropLeavesSlotEmpty()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        WindowFixture f;
        const QString good = f.home().file("in/good.jpg");
        writePicture(good, twoColourImage(QSize(40, 30)), "jpg");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 2), {good}));
        f.album().setSlotTitle(2, QStringLiteral("t"));
        f.album().setComment(2, QStringLiteral("c"));
        f.album().setEdited(false);

        const QString bad = f.home().file("in/" + name);
        if (kind == "text")
            writeFile(bad, "これは写真ではありません\r\n");
        if (kind == "truncated")
            writeFile(bad, readFile(largeJpeg(f.home().path(), QSize(400, 300))).left(300));
        if (kind == "jpeg")
            writePicture(bad, twoColourImage(QSize(40, 30)), "jpg");
        // OK queued for the warning the failed drop asks.
        f.prompts().answer(PromptAnswer::Ok);
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 2), {bad}));

        QCOMPARE(f.prompts().asked().size(), 1);
        const Prompt p = f.prompts().asked().first();
        QCOMPARE(p.text, FailureText);
        QCOMPARE(p.icon, PromptIcon::Warning);
        QCOMPARE(p.buttons, PromptButtons::Ok);
        QCOMPARE(p.title, QStringLiteral("ルミカ[Pelimoソラネ]"));
        QVERIFY(!f.album().hasPicture(2));
        QVERIFY(!widget<SlotFrame>(f.window(), "slotFrame", 2)->showsPicture());
        QCOMPARE(f.album().slotTitle(2), QStringLiteral("t"));
        QCOMPARE(f.album().comment(2), QStringLiteral("c"));
        QVERIFY(!f.album().isEdited());
    }

    // Three PNGs 10, 11 and 12 pixels wide are dropped at once; slot 0 ends 10 × 10 with the first
    // file's bytes, so the first path in the list is the one taken.
    void dropOfSeveralFilesTakesTheFirst()
    {
        WindowFixture f;
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths << f.home().file(QStringLiteral("in/%1.png").arg(i));
            writePicture(paths.last(), twoColourImage(QSize(10 + i, 10)), "png");
        }
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), paths));
        QCOMPARE(f.album().naturalSize(0), QSize(10, 10));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 0)), readFile(paths.first()));
    }

    void dateTakenGoesIntoTheComment()
    {
        WindowFixture f;
        const QString path = f.home().file("in/newyear.jpg");
        writePicture(path, twoColourImage(QSize(40, 30)), "jpg");
        // The shell reports 2023/12/31 20:00 for this photo; 9 hours later is the
        // camera's own time, in the next year.
        setExif(path, QStringLiteral("2024:01:01 05:00:00"));
        f.album().setComment(1, QStringLiteral("old comment"));
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 1), {path}));
        // The date taken replaces the old comment, written with slashes and an unpadded hour:
        // 05:00:00 becomes 5:00:00.
        QCOMPARE(f.album().comment(1), QStringLiteral("2024/01/01 5:00:00"));
    }

    void uprightPhotoStandsUpright()
    {
        WindowFixture f;
        const QString path = f.home().file("in/phone.jpg");
        // Stored 60 × 40 with the red half left; orientation 6 turns it a quarter
        // clockwise, so shown upright it is 40 × 60 with red on top.
        writePicture(path, twoColourImage(QSize(60, 40)), "jpg");
        setExif(path, QString(), 6);
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), {path}));
        QCOMPARE(f.album().naturalSize(0), QSize(40, 60));
        const QImage shown = f.album().picture(0);
        QVERIFY(shown.height() > shown.width());
        // Samples at a sixth and five sixths of the height in the middle column, away from the
        // boundary between the halves; the colour limits are loose for JPEG.
        const QColor top = shown.pixelColor(shown.width() / 2, shown.height() / 6);
        const QColor bottom = shown.pixelColor(shown.width() / 2, shown.height() * 5 / 6);
        QVERIFY2(top.red() > 200 && top.blue() < 80, qPrintable(top.name()));
        QVERIFY2(bottom.blue() > 200 && bottom.red() < 80, qPrintable(bottom.name()));
    }

    void pictureFitsTheFrame_data()
    {
        QTest::addColumn<QSize>("natural");
        QTest::newRow("32 x 32 icon") << QSize(32, 32);
        QTest::newRow("panorama") << QSize(1200, 200);
    }
    // A picture narrower in proportion than the frame's inner box fills its height and is centred
    // across; a wider one fills its width and is centred down. If the inner box were 50 × 40 mm,
    // the 1200 × 200 panorama would be 50 × 8.33 mm with top 15.83, and 15.83 × 2 + 8.33 = 40.
    void pictureFitsTheFrame()
    {
        QFETCH(QSize, natural);
        WindowFixture f;
        const QString path = f.home().file("in/p.png");
        writePicture(path, twoColourImage(natural), "png");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 3), {path}));
        const QRectF place = units::geometryMm(widget<SlotFrame>(f.window(), "slotFrame", 3)->picture());
        const QSizeF inner = slotFrameInnerMm();
        const bool tall = double(natural.width()) / natural.height() < inner.width() / inner.height();
        if (tall) {
            QVERIFY(near(place.height(), inner.height()));
            // Twice the left margin plus the width equals the inner width only when both margins
            // are equal, that is, when the picture is centred.
            QVERIFY(near(place.left() * 2 + place.width(), inner.width()));
        } else {
            QVERIFY(near(place.width(), inner.width()));
            QVERIFY(near(place.top() * 2 + place.height(), inner.height()));
        }
    }

    // Drops a 6000 × 4000 JPEG and checks two things. The decoded picture is about the slot's
    // size, and peak memory grew by under 40 × 1024 kB, while a full decode at four bytes a pixel
    // would take 96 000 000 bytes.
    void largePhotoIsDecodedAtSlotSize()
    {
        WindowFixture f;
        const QString path = largeJpeg(f.home().path(), QSize(6000, 4000));
        // Forget the memory the test itself used to make the photo.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // On Linux, writing 5 to clear_refs resets the peak resident size; if this fails,
        // peakReset is false and the memory limit is not checked.
        const bool peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        const long long before = peakRssKb();
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), {path}));
        const long long after = peakRssKb();
        QCOMPARE(f.album().naturalSize(0), QSize(6000, 4000));
        const QImage shown = f.album().picture(0);
        // Sharp: as many pixels as the slot shows, not fewer, and not the photo's.
        const QSize slotPx =
            units::mmToPx(units::geometryMm(widget<SlotFrame>(f.window(), "slotFrame", 0)->picture())).size();
        // The width must lie between the slot's pixel width and twice that plus 2; a 300 px slot
        // accepts 300 to 602.
        QVERIFY2(shown.width() >= slotPx.width() && shown.width() <= 2 * slotPx.width() + 2,
                 qPrintable(QStringLiteral("%1 for %2").arg(shown.width()).arg(slotPx.width())));
        // before > 0 also excludes the -1 given when /proc/self/status cannot be read.
        if (peakReset && before > 0)
            QVERIFY2(after - before < 40 * 1024,
                     qPrintable(QStringLiteral("peak grew by %1 kB").arg(after - before)));
    }

    // Both slots get a picture, title and comment, and edited is cleared. After the drop, titles,
    // comments, sizes and work picture bytes are all exchanged, no file is left at slot 5's swap
    // path, and the album is edited.
    void movingPictureOntoFilledSlotExchangesEverything()
    {
        WindowFixture f;
        const QString a = f.home().file("in/a.png");
        const QString b = f.home().file("in/b.gif");
        const QByteArray aBytes = writePicture(a, twoColourImage(QSize(30, 20)), "png");
        const QByteArray bBytes = writePicture(b, twoColourImage(QSize(20, 30)), "gif");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), {a}));
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 5), {b}));
        f.album().setSlotTitle(0, QStringLiteral("A"));
        f.album().setComment(0, QStringLiteral("comment A"));
        f.album().setSlotTitle(5, QStringLiteral("B"));
        f.album().setComment(5, QStringLiteral("comment B"));
        f.album().setEdited(false);

        // The drag carries the source slot; the drop on the target runs the exchange.
        QTest::mousePress(widget<SlotFrame>(f.window(), "slotFrame", 0), Qt::LeftButton);
        // The press makes slot 0 the current slot, the source of the move.
        QCOMPARE(f.window().slotActions().currentSlot(), 0);
        // dragData builds the data a drag from slot 0 carries; it is dropped directly rather than
        // through a drag loop, and the unique_ptr owns it.
        std::unique_ptr<QMimeData> data(SlotFrame::dragData(0));
        QVERIFY(drop(widget<SlotFrame>(f.window(), "slotFrame", 5), *data));

        QCOMPARE(f.album().slotTitle(5), QStringLiteral("A"));
        QCOMPARE(f.album().comment(5), QStringLiteral("comment A"));
        QCOMPARE(f.album().naturalSize(5), QSize(30, 20));
        QCOMPARE(f.album().slotTitle(0), QStringLiteral("B"));
        QCOMPARE(f.album().naturalSize(0), QSize(20, 30));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 5)), aBytes);
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 0)), bBytes);
        QVERIFY(!QFile::exists(swapTemporaryPath(f.workFolder(), 5)));
        QVERIFY(f.album().isEdited());
    }

    // A move onto a slot without a picture moves the picture and still exchanges the texts, so
    // slot 0 ends with B and comment B. Slot 0's work file is removed.
    void movingPictureOntoEmptySlot()
    {
        WindowFixture f;
        const QString a = f.home().file("in/a.bmp");
        const QByteArray aBytes = writePicture(a, twoColourImage(QSize(30, 20)), "bmp");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), {a}));
        f.album().setSlotTitle(0, QStringLiteral("A"));
        f.album().setSlotTitle(5, QStringLiteral("B"));
        f.album().setComment(5, QStringLiteral("comment B"));
        // A work file at slot 5 with no picture in the album; after the move it must hold a's
        // bytes.
        writeFile(workPicturePath(f.workFolder(), 5), "leftover of a deleted picture");

        QTest::mousePress(widget<SlotFrame>(f.window(), "slotFrame", 0), Qt::LeftButton);
        std::unique_ptr<QMimeData> data(SlotFrame::dragData(0));
        QVERIFY(drop(widget<SlotFrame>(f.window(), "slotFrame", 5), *data));

        QVERIFY(f.album().hasPicture(5));
        QVERIFY(!f.album().hasPicture(0));
        QVERIFY(!widget<SlotFrame>(f.window(), "slotFrame", 0)->showsPicture());
        QCOMPARE(f.album().slotTitle(0), QStringLiteral("B"));
        QCOMPARE(f.album().comment(0), QStringLiteral("comment B"));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 5)), aBytes);
        QVERIFY(!QFile::exists(workPicturePath(f.workFolder(), 0)));
    }

    // Dropping slot 0's own drag back on slot 0 moves nothing and keeps edited clear; the same
    // data dropped on slot 1's title box adds no picture there. The drops' results go unchecked;
    // only the album is compared.
    void releaseOverItselfMovesNothing()
    {
        WindowFixture f;
        const QString a = f.home().file("in/a.png");
        writePicture(a, twoColourImage(QSize(30, 20)), "png");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), {a}));
        f.album().setEdited(false);
        QTest::mousePress(widget<SlotFrame>(f.window(), "slotFrame", 0), Qt::LeftButton);
        QTest::mouseRelease(widget<SlotFrame>(f.window(), "slotFrame", 0), Qt::LeftButton);
        std::unique_ptr<QMimeData> data(SlotFrame::dragData(0));
        drop(widget<SlotFrame>(f.window(), "slotFrame", 0), *data);
        QVERIFY(f.album().hasPicture(0));
        QVERIFY(!f.album().isEdited());
        // A drag dropped on a title box is not taken.
        QLineEdit *title = widget<PageSheet>(f.window(), "sheet", 0)->slotTitleBox(1);
        drop(title, *data);
        QVERIFY(f.album().hasPicture(0));
        QVERIFY(!f.album().hasPicture(1));
    }

    void exchangeNeedsNoTemporaryName()
    {
        WindowFixture f;
        const QString a = f.home().file("in/a.png");
        const QString b = f.home().file("in/b.png");
        const QByteArray aBytes = writePicture(a, twoColourImage(QSize(30, 20)), "png");
        const QByteArray bBytes = writePicture(b, twoColourImage(QSize(20, 30)), "png");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), {a}));
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 5), {b}));
        f.album().setSlotTitle(0, QStringLiteral("A"));
        // The temporary name is taken by a file nobody may lose either; the
        // pictures change names in one step and never need it.
        writeFile(swapTemporaryPath(f.workFolder(), 5), "someone's file");

        // The swap is called directly: the current slot 0 is the source and 5 the target.
        f.window().slotActions().setCurrentSlot(0);
        f.window().slotActions().swapSlots(5);

        QVERIFY(f.prompts().asked().isEmpty());
        QCOMPARE(f.album().slotTitle(5), QStringLiteral("A"));
        QCOMPARE(f.album().naturalSize(5), QSize(30, 20));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 5)), aBytes);
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 0)), bBytes);
        // The file at the temporary name still holds its own bytes.
        QCOMPARE(readFile(swapTemporaryPath(f.workFolder(), 5)), QByteArray("someone's file"));
    }

    void menuShowsWhatTheSlotAllows()
    {
        WindowFixture f;
        const QString a = f.home().file("in/a.png");
        writePicture(a, twoColourImage(QSize(30, 20)), "png");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 1), {a}));
        // Right-clicks the slot, collects the texts of the menu's visible actions, then closes the
        // menu.
        auto visibleItems = [&](int slot) {
            QStringList items;
            whenModalShows(
                [&](QWidget *w) {
                    auto *menu = qobject_cast<QMenu *>(w);
                    QVERIFY(menu);
                    for (QAction *action : menu->actions())
                        if (action->isVisible())
                            items << action->text();
                    menu->close();
                },
                [&] {
                    QTest::mousePress(widget<SlotFrame>(f.window(), "slotFrame", slot), Qt::RightButton);
                });
            return items;
        };
        // An empty slot shows one item and a filled slot four; slot 0 is asked again after slot 1,
        // so items shown for a filled slot must not stay visible for an empty one.
        QCOMPARE(visibleItems(0), QStringList{QStringLiteral("読込")});
        QCOMPARE(visibleItems(1),
                 (QStringList{QStringLiteral("読込"), QStringLiteral("削除"), QStringLiteral("全画面表示"),
                              QStringLiteral("トモレへ画像を送る")}));
        QCOMPARE(visibleItems(0), QStringList{QStringLiteral("読込")});
    }

    void pictureDialogShowsItsFilters()
    {
        TestHome home;
        const QString folder = home.file(QStringLiteral("pictures"));
        for (const char *name : {"IMG_0001.JPG", "umi.png", "IMG_0002.HEIC", "pixel.avif", "chat.WebP",
                                 "scan.tiff", "memo.txt", "clip.mov"})
            writeFile(folder + u'/' + QLatin1String(name), "x");
        // QtPrompts, not the fixture's prompts, so a real QFileDialog opens and its child widgets
        // can be read.
        QtPrompts prompts;
        QStringList filters;
        QStringList listedFirst;
        QStringList listedSecond;
        // Waits for the list model under the view's root to reach the expected row count, since
        // the dialog fills its list after it shows. On timeout it returns one "rows: n" entry, so
        // the comparison shows the count found. The names are sorted, so on-screen order does not
        // matter.
        const auto listed = [](QListView *view, int expected) {
            QStringList names;
            if (!QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == expected; }))
                return QStringList{
                    QStringLiteral("rows: %1").arg(view->model()->rowCount(view->rootIndex()))};
            for (int row = 0; row < expected; ++row)
                names << view->model()->index(row, 0, view->rootIndex()).data().toString();
            names.sort();
            return names;
        };
        whenModalShows(
            [&](QWidget *w) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                QVERIFY(dialog);
                auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                for (int i = 0; i < types->count(); ++i)
                    filters << types->itemText(i);
                auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
                QVERIFY(view);
                // Six of the eight files match the first filter; memo.txt and clip.mov match
                // neither.
                listedFirst = listed(view, 6);
                // Chosen by its whole text: the combo box shows it without the patterns.
                dialog->selectNameFilter(SlotActions::PictureFilter.split(QStringLiteral(";;")).value(1));
                listedSecond = listed(view, 2);
                dialog->reject();
            },
            [&] { prompts.openFileName(QString(), folder, SlotActions::PictureFilter); });
        // Every format the program takes comes first and is chosen; the entry
        // users know follows, as it always read.
        QCOMPARE(
            filters,
            (QStringList{
                QStringLiteral("すべてのピクチャ (*.jpg;*.png;*.gif;*.bmp;*.ico;*.heic;*.avif;*.webp;*.tif)"),
                QStringLiteral("ピクチャ (*.bmp;*.jpg;*.gif;*.png;*.ico)")}));
        // Camera and phone files are named in capitals.
        QCOMPARE(listedFirst,
                 (QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.HEIC"),
                              QStringLiteral("chat.WebP"), QStringLiteral("pixel.avif"),
                              QStringLiteral("scan.tiff"), QStringLiteral("umi.png")}));
        QCOMPARE(listedSecond, (QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("umi.png")}));
    }

    // Loading through the dialog writes the file's modified time as the comment even though an
    // EXIF date is set. It keeps the title and offers the old picture entry as the second filter.
    void menuLoadUsesTheFileDate()
    {
        WindowFixture f;
        const QString path = f.home().file("in/dated.jpg");
        writePicture(path, twoColourImage(QSize(40, 30)), "jpg");
        setExif(path, QStringLiteral("2020:05:05 10:00:00"));
        f.album().setSlotTitle(7, QStringLiteral("keep"));
        f.album().setComment(7, QStringLiteral("replace me"));

        f.prompts().answerFile(path);
        f.window().slotActions().loadFromDialog(7);
        QVERIFY(f.album().hasPicture(7));
        QCOMPARE(f.album().comment(7), formatDateTime(QFileInfo(path).lastModified()));
        QCOMPARE(f.album().slotTitle(7), QStringLiteral("keep"));
        QVERIFY(f.prompts()
                    .lastFilter()
                    .split(QStringLiteral(";;"))
                    .value(1)
                    .startsWith(QStringLiteral("ピクチャ (*.bmp;*.jpg;*.gif;*.png;*.ico)")));

        // Cancelling the dialog changes nothing.
        f.album().setEdited(false);
        // No file is queued this time, so the dialog gives no file, and the picture and the clear
        // flag stay.
        f.window().slotActions().loadFromDialog(7);
        QVERIFY(f.album().hasPicture(7));
        QVERIFY(!f.album().isEdited());

        // An unreadable file leaves the slot empty, never showing the old picture.
        const QString text = f.home().file("in/readme.png");
        writeFile(text, "text");
        f.prompts().answerFile(text);
        f.prompts().answer(PromptAnswer::Ok);
        f.window().slotActions().loadFromDialog(7);
        QCOMPARE(f.prompts().askedTexts(), QStringList{FailureText});
        QVERIFY(!f.album().hasPicture(7));
    }

    void deleteAsksAndKeepsTexts_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(PromptAnswer::Yes);
        QTest::newRow("no") << int(PromptAnswer::No);
    }
    void deleteAsksAndKeepsTexts()
    {
        // Answered Yes, the picture leaves the album and the frame and the album is edited;
        // answered No, nothing changes. Either way the title stays and slot 8's work file is still
        // on disk.
        QFETCH(int, answer);
        WindowFixture f;
        const QString path = f.home().file("in/a.png");
        writePicture(path, twoColourImage(QSize(30, 20)), "png");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 8), {path}));
        f.album().setSlotTitle(8, QStringLiteral("t"));
        f.album().setEdited(false);
        f.prompts().answer(PromptAnswer(answer));
        f.window().slotActions().deletePicture(8);
        const Prompt p = f.prompts().asked().first();
        QCOMPARE(p.text, QStringLiteral("画像を削除しますか？"));
        QCOMPARE(p.icon, PromptIcon::Warning);
        QCOMPARE(p.defaultAnswer, PromptAnswer::Yes);
        QCOMPARE(p.title, QStringLiteral("削除"));
        const bool deleted = PromptAnswer(answer) == PromptAnswer::Yes;
        QCOMPARE(f.album().hasPicture(8), !deleted);
        QCOMPARE(widget<SlotFrame>(f.window(), "slotFrame", 8)->showsPicture(), !deleted);
        QCOMPARE(f.album().isEdited(), deleted);
        QCOMPARE(f.album().slotTitle(8), QStringLiteral("t"));
        QVERIFY(QFile::exists(workPicturePath(f.workFolder(), 8)));
    }

    void doubleClickShowsThePictureFullScreen()
    {
        WindowFixture f;
        const QString path = f.home().file("in/icon.png");
        writePicture(path, twoColourImage(QSize(32, 32)), "png");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), {path}));
        SlotFrame *frame = widget<SlotFrame>(f.window(), "slotFrame", 0);
        // The picture's geometry is relative to the frame's inner widget, so the inner widget's
        // position is added to get a point in frame coordinates.
        const QPoint onPicture = frame->picture()->geometry().center() + frame->inner()->pos();
        QRect shown;
        QSize windowSize;
        whenModalShows(
            [&](QWidget *w) {
                auto *view = qobject_cast<FullScreenView *>(w);
                QVERIFY(view);
                QCOMPARE(view->windowTitle(), QStringLiteral("Form2"));
                // The view is resized to 800 × 400 and its picture rectangle read, then clicked; a
                // 32 × 32 picture there would be 400 × 400 with left (800 − 400) / 2 = 200.
                view->resize(800, 400);
                windowSize = view->size();
                shown = view->pictureRect();
                QTest::mouseClick(view, Qt::LeftButton, {}, shown.center());
            },
            [&] { QTest::mouseDClick(frame, Qt::LeftButton, {}, onPicture); });
        // A square picture in a wide window fills its height, centred.
        QCOMPARE(shown.height(), windowSize.height());
        QCOMPARE(shown.left(), (windowSize.width() - shown.width()) / 2);
    }

    void handOffWritesFileAndAsksForTheSibling()
    {
        WindowFixture f;
        const QString a = f.home().file("in/a.gif");
        const QString b = f.home().file("in/b.png");
        writePicture(a, twoColourImage(QSize(30, 20)), "gif");
        const QByteArray bBytes = writePicture(b, twoColourImage(QSize(20, 30)), "png");
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 0), {a}));
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 1), {b}));

        // Without the sibling program, each hand-off asks the install question; No and then Yes
        // leave one opened entry and nothing started. sendAlb.sys holds the bytes of the last
        // picture handed off, slot 1's.
        f.prompts().answer(PromptAnswer::No);
        f.window().slotActions().handOffPicture(0);
        f.prompts().answer(PromptAnswer::Yes);
        f.window().slotActions().handOffPicture(1);

        QCOMPARE(readFile(f.workFolder() + "/sendAlb.sys"), bBytes);
        QCOMPARE(f.prompts().asked().size(), 2);
        const Prompt p = f.prompts().asked().first();
        QCOMPARE(p.text,
                 QStringLiteral("Pelimoソラネシリーズ トモレ Ver21 をインストールする必要があります。\n"
                                "インストールしますか？"));
        QCOMPARE(p.icon, PromptIcon::None);
        QCOMPARE(p.defaultAnswer, PromptAnswer::Yes);
        QCOMPARE(f.launcher().opened.size(), 1);
        QVERIFY(f.launcher().started.isEmpty());

        // With the sibling program beside ours, it is started with our product name.
        const QString sibling = f.window().folders().programFolder + "/tomore";
        // Once a file sits at the sibling path in the program folder, the hand-off starts it with
        // one fixed argument and the program folder as working folder, and asks nothing more.
        writeFile(sibling, "#!/bin/sh\n");
        f.window().slotActions().handOffPicture(0);
        QCOMPARE(f.launcher().started.size(), 1);
        QCOMPARE(f.launcher().started.first().program, sibling);
        QCOMPARE(f.launcher().started.first().arguments, QStringList{QStringLiteral("pmrumika")});
        QCOMPARE(f.launcher().started.first().workingFolder, f.window().folders().programFolder);
        QVERIFY(f.prompts().unexpected().isEmpty());
    }
};

QTEST_MAIN(SlotsTest)
#include "tst_slots.moc"
