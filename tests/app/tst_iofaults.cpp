#include "album/albumstore.h"
#include "album/pictureloading.h"
#include "album/recovery.h"
#include "app/albumpanel.h"
#include "app/mainwindow.h"
#include "app/noticebar.h"
#include "app/printdialog.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "app/toolbuttons.h"
#include "findwidget.h"
#include "platform/folders.h"
#include "print/installedprinters.h"
#include "print/printjob.h"
#include "recordingcanvas.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>

#include <array>
#include <cerrno>
#include <dlfcn.h>
#include <functional>

using namespace rumika;
using namespace rumika::test;

namespace {

// The fault injector preloaded into this test (tests/support/faultinjection.c).
struct Injector
{
    void (*arm)(const char *folder, long nth, int error, int persistent) = nullptr;
    long (*disarm)() = nullptr;
    long (*failed)() = nullptr;
    const char *(*firstFailed)() = nullptr;

    static Injector find()
    {
        Injector injector;
        injector.arm = reinterpret_cast<decltype(arm)>(dlsym(RTLD_DEFAULT, "rumika_faults_arm"));
        injector.disarm = reinterpret_cast<decltype(disarm)>(dlsym(RTLD_DEFAULT, "rumika_faults_disarm"));
        injector.failed = reinterpret_cast<decltype(failed)>(dlsym(RTLD_DEFAULT, "rumika_faults_failed"));
        injector.firstFailed =
            reinterpret_cast<decltype(firstFailed)>(dlsym(RTLD_DEFAULT, "rumika_faults_first_failed"));
        return injector;
    }
    bool present() const { return arm && disarm && failed && firstFailed; }
    // The point just tried, for a failure's message: "EIO once, call 7 (fsync)".
    QString point(const char *fault, long nth) const
    {
        return QStringLiteral("%1, call %2 (%3)")
            .arg(QLatin1String(fault))
            .arg(nth)
            .arg(QString::fromLatin1(firstFailed()));
    }
};

QByteArray dropPicture(WindowFixture &f, int slot, QColor colour)
{
    const QString path = f.home().file(QStringLiteral("in/%1.png").arg(slot));
    const QByteArray bytes = writePicture(path, twoColourImage(QSize(40, 30), colour, colour), "png");
    if (!dropFiles(widget<SlotFrame>(f.window(), "slotFrame", slot), {path}))
        qWarning("drop refused");
    return bytes;
}

// Slot 0 red, slot 1 blue and titled "青", the album named "a": the two
// pictures' bytes.
std::array<QByteArray, 2> twoPictureAlbum(WindowFixture &f)
{
    std::array<QByteArray, 2> pictures = {dropPicture(f, 0, Qt::red), dropPicture(f, 1, Qt::blue)};
    f.album().setSlotTitle(1, QStringLiteral("青"));
    f.album().setName(QStringLiteral("a"));
    return pictures;
}

void saveThroughPanel(WindowFixture &f, const QString &name)
{
    auto *panel = widget<AlbumPanel>(f.window(), "albumPanel");
    f.window().runCommand(Command::Save);
    panel->nameBox()->setText(name);
    QTest::keyClick(panel->nameBox(), Qt::Key_Return);
}

// Files a folder holds, hidden ones too, and its folders' files as "folder/file".
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden))
        files.append(file);
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        for (const QString &file : filesUnder(dir.filePath(sub)))
            files.append(sub + u'/' + file);
    files.sort();
    return files;
}

// A page without the times it shows (a picture's time is when it was copied in).
QByteArray withoutTimes(QByteArray page)
{
    static const QRegularExpression time(QStringLiteral("\\d+/\\d+/\\d+ \\d+:\\d+:\\d+"));
    return QString::fromLatin1(page).replace(time, QStringLiteral("TIME")).toLatin1();
}

// Runs the recovery copy's timer at once, as if the second after an edit had passed.
void keepRecoveryCopyNow(WindowFixture &f)
{
    auto *timer = f.window().findChild<QTimer *>(QStringLiteral("recoveryTimer"));
    QVERIFY(timer);
    if (!timer->isActive())
        return;
    timer->start(0);
    QTRY_VERIFY(!timer->isActive());
}

struct Fault
{
    int error;
    bool persistent;
    const char *name;
};
const Fault Faults[] = {{ENOSPC, false, "ENOSPC once"},
                        {ENOSPC, true, "ENOSPC from then on"},
                        {EIO, false, "EIO once"},
                        {EIO, true, "EIO from then on"}};

// Tries an operation with each fault at its first file-system call, its
// second, and so on, until a run meets no call left to fail: the operation's
// last call is then behind. `attempt` arms the injector around the operation
// and checks what it left, when the injector failed a call. Stops at the first
// failed check. Returns the number of points tried.
long tryEveryPoint(const Injector &injector, const std::function<void(const Fault &, long nth)> &attempt)
{
    long points = 0;
    for (const Fault &fault : Faults) {
        for (long nth = 1;; ++nth) {
            attempt(fault, nth);
            if (QTest::currentTestFailed())
                return points;
            if (injector.failed() == 0)
                break;
            ++points;
        }
    }
    return points;
}

} // namespace

// Every file-system call of a save made to fail in turn, with a full disk and
// with an input/output error, once and for good: whatever fails, the album on
// disk opens as the old one or the new one, whole; a failure is told; no
// temporary file stays; and the program goes on.
class IoFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFailingCallOfASave()
    {
        const Injector injector = Injector::find();
        if (!injector.present())
            QSKIP("the fault injector is not preloaded (CTest sets LD_PRELOAD for this test)");
        const long points = tryEveryPoint(injector, [&](const Fault &fault, long nth) {
            WindowFixture f;
            const QByteArray oldPicture = dropPicture(f, 0, Qt::red);
            f.album().setSlotTitle(0, QStringLiteral("old"));
            f.album().setName(QStringLiteral("a"));
            QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
            const QByteArray newPicture = dropPicture(f, 1, Qt::blue);
            f.album().setSlotTitle(0, QStringLiteral("new"));

            f.prompts().answer(PromptAnswer::Yes); // overwrite
            f.prompts().answer(PromptAnswer::Ok);  // a failure, when there is one
            injector.arm(qPrintable(f.dataFolder()), nth, fault.error, fault.persistent);
            saveThroughPanel(f, QStringLiteral("a"));
            injector.disarm();
            if (injector.failed() == 0)
                return; // past the save's last call: every point has been tried
            const QString call = QString::fromLatin1(injector.firstFailed());
            const QString where = injector.point(fault.name, nth);
            const bool toldFailure =
                f.prompts().askedTexts().join(u'|').contains(QStringLiteral("「a」を保存できませんでした"));
            const bool saved = !f.album().isEdited();
            QVERIFY2(saved != toldFailure, qPrintable(where));
            // The bytes may well be on disk, but nothing says they would
            // survive a power cut: that is no save.
            if (call == QLatin1String("fsync") || call == QLatin1String("fdatasync"))
                QVERIFY2(!saved, qPrintable(where + QStringLiteral(": a failed sync taken as a save")));

            // A new run opens the album: the old one or the new one, whole.
            f.prompts().clear();
            f.restart();
            f.album().setName(QStringLiteral("a"));
            const LoadReport loaded = f.window().store().load();
            QVERIFY2(loaded.outcome == LoadReport::Outcome::Loaded && !loaded.damaged, qPrintable(where));
            const bool isNew = f.album().slotTitle(0) == QStringLiteral("new");
            QVERIFY2(isNew || f.album().slotTitle(0) == QStringLiteral("old"), qPrintable(where));
            QVERIFY2(!saved || isNew, qPrintable(where + QStringLiteral(": told saved, opens old")));
            QCOMPARE(f.album().hasPicture(1), isNew);
            QCOMPARE(readFile(f.workFolder() + QStringLiteral("/000")), oldPicture);
            if (isNew)
                QCOMPARE(readFile(f.workFolder() + QStringLiteral("/001")), newPicture);
            // Nothing half written is left beside the album.
            QCOMPARE(QDir(f.dataFolder()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("a")});
            const QStringList pictures =
                QDir(f.dataFolder() + QStringLiteral("a.files")).entryList(QDir::Files | QDir::Hidden);
            const QStringList expected = isNew ? QStringList{QStringLiteral("000"), QStringLiteral("001")}
                                               : QStringList{QStringLiteral("000")};
            QVERIFY2(pictures == expected, qPrintable(where + u' ' + pictures.join(u',')));
            QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(where));
        });
        qInfo("save: %ld failing calls tried, each left a whole album", points);
        QVERIFY(points > 0);
    }

    // Opening copies the album's pictures into the work folder: whatever fails
    // there, every slot shows a picture exactly when its work picture is there
    // and holds the album's bytes, the album on disk is untouched, and a slot
    // that could not be filled is told.
    void everyFailingCallOfAnOpen()
    {
        const Injector injector = Injector::find();
        if (!injector.present())
            QSKIP("the fault injector is not preloaded (CTest sets LD_PRELOAD for this test)");
        const long points = tryEveryPoint(injector, [&](const Fault &fault, long nth) {
            WindowFixture f;
            const std::array<QByteArray, 2> pictures = twoPictureAlbum(f);
            QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
            const QByteArray text = readFile(f.dataFolder() + QStringLiteral("a"));
            f.restart();
            f.album().setName(QStringLiteral("a"));

            injector.arm(qPrintable(f.workFolder()), nth, fault.error, fault.persistent);
            const LoadReport loaded = f.window().store().load();
            injector.disarm();
            // The pixels that follow in the background land in their slots.
            f.window().store().loading().waitForPictures();
            if (injector.failed() == 0)
                return;
            const QString where = injector.point(fault.name, nth);
            QCOMPARE(f.album().slotTitle(1), QStringLiteral("青"));
            bool allShown = true;
            for (int slot : {0, 1}) {
                // A picture the work folder took no copy of stays in its slot,
                // unshown, and its stored file stays for the next save.
                const QString work = f.workFolder() + QStringLiteral("/00%1").arg(slot);
                QVERIFY2(f.album().hasPicture(slot), qPrintable(where));
                const bool shown = !f.album().pictureUnreadable(slot);
                if (shown)
                    QVERIFY2(readFile(work) == pictures[slot], qPrintable(where));
                allShown = allShown && shown;
            }
            // Told at once, or (a copy made behind the window that failed) at
            // the end of the opening.
            QVERIFY2(allShown || loaded.damaged || !f.prompts().asked().isEmpty(),
                     qPrintable(where + QStringLiteral(": a picture lost unsaid")));
            QCOMPARE(readFile(f.dataFolder() + QStringLiteral("a")), text);
            QCOMPARE(readFile(f.dataFolder() + QStringLiteral("a.files/000")), pictures[0]);
            QCOMPARE(readFile(f.dataFolder() + QStringLiteral("a.files/001")), pictures[1]);
        });
        qInfo("open: %ld failing calls tried, each left the slots whole", points);
        QVERIFY(points > 0);
    }

    // Deleting an album from the panel: the album is gone, or it is still there
    // whole and the user is told.
    void everyFailingCallOfADelete()
    {
        const Injector injector = Injector::find();
        if (!injector.present())
            QSKIP("the fault injector is not preloaded (CTest sets LD_PRELOAD for this test)");
        const long points = tryEveryPoint(injector, [&](const Fault &fault, long nth) {
            WindowFixture f;
            const std::array<QByteArray, 2> pictures = twoPictureAlbum(f);
            QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);

            auto *panel = widget<AlbumPanel>(f.window(), "albumPanel");
            f.window().runCommand(Command::Open);
            panel->nameBox()->setText(QStringLiteral("a"));
            f.prompts().answer(PromptAnswer::Yes); // delete
            f.prompts().answer(PromptAnswer::Ok);  // a failure, when there is one
            injector.arm(qPrintable(f.dataFolder()), nth, fault.error, fault.persistent);
            QTest::mouseClick(panel->deleteButton(), Qt::LeftButton);
            injector.disarm();
            if (injector.failed() == 0)
                return;
            const QString where = injector.point(fault.name, nth);
            const bool told = f.prompts().askedTexts().join(u'|').contains(
                QStringLiteral("アルバム「a」を削除できませんでした"));
            const bool gone = !QFile::exists(f.dataFolder() + QStringLiteral("a"));
            QVERIFY2(gone != told, qPrintable(where));
            QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(where));
            if (gone)
                return;
            // Still there: it opens whole.
            f.prompts().clear();
            f.restart();
            f.album().setName(QStringLiteral("a"));
            const LoadReport loaded = f.window().store().load();
            QVERIFY2(loaded.outcome == LoadReport::Outcome::Loaded && !loaded.damaged, qPrintable(where));
            QCOMPARE(f.album().slotTitle(1), QStringLiteral("青"));
            QCOMPARE(readFile(f.workFolder() + QStringLiteral("/000")), pictures[0]);
            QCOMPARE(readFile(f.workFolder() + QStringLiteral("/001")), pictures[1]);
        });
        qInfo("delete: %ld failing calls tried, each left the album whole or gone", points);
        QVERIFY(points > 0);
    }

    // The recovery copy kept a second after edits: whatever fails, the copy
    // on disk is the one before or the one after, whole; the user is told once
    // that it could not be kept; nothing temporary stays.
    void everyFailingCallOfARecoveryCopy()
    {
        const Injector injector = Injector::find();
        if (!injector.present())
            QSKIP("the fault injector is not preloaded (CTest sets LD_PRELOAD for this test)");
        const QString notKept = QStringLiteral("控えを作業フォルダ");
        const long points = tryEveryPoint(injector, [&](const Fault &fault, long nth) {
            WindowFixture f;
            dropPicture(f, 0, Qt::red);
            f.album().setSlotTitle(0, QStringLiteral("old"));
            keepRecoveryCopyNow(f);
            QCOMPARE(readRecoveryCopy(f.workFolder())->data.titles[0], QStringLiteral("old"));

            f.album().setSlotTitle(0, QStringLiteral("new"));
            injector.arm(qPrintable(f.workFolder()), nth, fault.error, fault.persistent);
            keepRecoveryCopyNow(f);
            // A second burst of edits while the disk still fails says nothing more.
            f.album().setSlotTitle(1, QStringLiteral("more"));
            keepRecoveryCopyNow(f);
            injector.disarm();
            if (injector.failed() == 0)
                return;
            const QString where = injector.point(fault.name, nth);
            const std::optional<RecoveryCopy> copy = readRecoveryCopy(f.workFolder());
            QVERIFY2(copy, qPrintable(where + QStringLiteral(": the copy is lost")));
            const QString title = copy->data.titles[0];
            QVERIFY2(title == QStringLiteral("old") || title == QStringLiteral("new"),
                     qPrintable(where + QStringLiteral(": ") + title));
            // Told in the bar above the pages: a box would take the keys
            // of the user typing at that moment.
            const qsizetype told = f.window().noticeBar().notices().filter(notKept).size();
            const bool current = copy->data.titles[1] == QStringLiteral("more");
            // Told once that the copy is not kept; a copy that is current
            // again may follow a failure that was told.
            QVERIFY2(current ? told <= 1 : told == 1,
                     qPrintable(where + QStringLiteral(" told %1").arg(told)));
            QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(where));

            // With the disk back, the next edit keeps the copy again.
            f.album().setSlotTitle(2, QStringLiteral("after"));
            keepRecoveryCopyNow(f);
            QCOMPARE(readRecoveryCopy(f.workFolder())->data.titles[2], QStringLiteral("after"));
            // The history's second names of pictures it may give back are no
            // leftovers.
            const QStringList files = QDir(f.workFolder())
                                          .entryList(QDir::Files | QDir::Hidden)
                                          .filter(QRegularExpression(QStringLiteral("^(?!undo-)")));
            // The work picture, its second name that the copy keeps, the copy.
            const QStringList expected{QStringLiteral("000"),
                                       readRecoveryCopy(f.workFolder())->keptPictures[0], RecoveryFileName,
                                       QStringLiteral("rumika.lock")};
            // A disk that fails for good fails the removal of a temporary
            // file too; the next run clears it with the work pictures.
            if (!fault.persistent)
                QVERIFY2(files == expected, qPrintable(where + u' ' + files.join(u',')));
        });
        qInfo("recovery copy: %ld failing calls tried, each left a whole copy", points);
        QVERIFY(points > 0);
    }

    // The export to the desktop: a page said to be made is there whole, with
    // every picture; a failure is told; no temporary file stays.
    void everyFailingCallOfAnExport()
    {
        const Injector injector = Injector::find();
        if (!injector.present())
            QSKIP("the fault injector is not preloaded (CTest sets LD_PRELOAD for this test)");
        auto exportAlbum = [](WindowFixture &f) {
            whenModalShows(
                [](QWidget *dialog) {
                    dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"))->setText(QStringLiteral("夏"));
                    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameBox"))
                        ->setText(QStringLiteral("album"));
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("acceptButton")),
                                      Qt::LeftButton);
                },
                [&] { f.window().runCommand(Command::Html); });
        };
        auto setUp = [](WindowFixture &f) {
            for (int slot : {0, 4}) {
                const QString path = f.home().file(QStringLiteral("in/%1.jpg").arg(slot));
                writePicture(path, twoColourImage(QSize(60, 40), Qt::red, Qt::blue), "jpg");
                QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", slot), {path}));
            }
            f.album().setSlotTitle(4, QStringLiteral("海"));
            f.prompts().answer(PromptAnswer::Ok); // the closing message, or a failure
        };
        // The export as it is when nothing fails.
        QMap<QString, QByteArray> whole;
        {
            WindowFixture f;
            setUp(f);
            exportAlbum(f);
            const QString folder = specialFolder(SpecialFolder::Desktop) + QStringLiteral("/夏");
            for (const QString &file : filesUnder(folder))
                whole.insert(file, readFile(folder + u'/' + file));
            QCOMPARE(whole.keys(),
                     (QStringList{QStringLiteral("album.files/000.jpg"),
                                  QStringLiteral("album.files/004.jpg"), QStringLiteral("album.htm")}));
        }
        const long points = tryEveryPoint(injector, [&](const Fault &fault, long nth) {
            WindowFixture f;
            setUp(f);
            const QString desktop = specialFolder(SpecialFolder::Desktop);
            injector.arm(qPrintable(desktop), nth, fault.error, fault.persistent);
            exportAlbum(f);
            injector.disarm();
            if (injector.failed() == 0)
                return;
            const QString where = injector.point(fault.name, nth);
            QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(where));
            QVERIFY2(!f.prompts().askedTexts().isEmpty(),
                     qPrintable(where + QStringLiteral(": nothing said")));
            const bool toldMade =
                f.prompts().askedTexts().last().startsWith(QStringLiteral("デスクトップに"));
            const QString folder = desktop + QStringLiteral("/夏");
            const QStringList files = filesUnder(folder);
            for (const QString &file : files) {
                QVERIFY2(whole.contains(file), qPrintable(where + QStringLiteral(": left ") + file));
                // A page made after a picture failed leaves that picture out,
                // and says so; a picture file is always the whole picture.
                if (toldMade || file != QStringLiteral("album.htm"))
                    QVERIFY2(withoutTimes(readFile(folder + u'/' + file)) == withoutTimes(whole.value(file)),
                             qPrintable(where + QStringLiteral(": half written ") + file));
            }
            if (toldMade)
                QVERIFY2(files == whole.keys(),
                         qPrintable(where + QStringLiteral(": told made, ") + files.join(u',')));
        });
        qInfo("export: %ld failing calls tried, each told or whole", points);
        QVERIFY(points > 0);
    }

    // The printer a user chose is remembered in the work folder, with the
    // options chosen in its properties; printing a comment goes through a
    // temporary file there. Whatever fails, the choice on disk is the old one
    // or the new one, the options with it, and the print is the same.
    void everyFailingCallOfPrintingFiles()
    {
        const Injector injector = Injector::find();
        if (!injector.present())
            QSKIP("the fault injector is not preloaded (CTest sets LD_PRELOAD for this test)");
        auto printed = [](WindowFixture &f) {
            RecordingCanvas canvas;
            PrintJob job(f.album(), canvas);
            job.setWorkFolder(f.workFolder());
            job.printAlbum(PrintOptions{});
            QStringList texts;
            for (const RecordingCanvas::Sheet &sheet : canvas.sheets())
                for (const RecordingCanvas::Text &text : sheet.texts)
                    texts.append(text.text);
            return texts;
        };
        const long choicePoints = tryEveryPoint(injector, [&](const Fault &fault, long nth) {
            WindowFixture f;
            InstalledPrinters printers{{QStringLiteral("居間"), QStringLiteral("書斎")},
                                       QStringLiteral("居間")};
            printers.optionsOf = [](const QString &) {
                return QList<QueueOption>{
                    {"ColorModel", QStringLiteral("色"), {{"RGB", "カラー"}, {"Gray", "グレー"}}, "RGB"}};
            };
            const QueueOptions gray{{"ColorModel", "Gray"}};
            auto choose = [&](Qt::Key key) {
                PrintDialog dialog(f.workFolder(), f.prompts(), printers);
                QTest::keyClick(widget<QComboBox>(dialog, "printerList"), key);
            };
            auto optionsOf = [&](PrintDialog &dialog, const QString &printer) {
                auto *combo = widget<QComboBox>(dialog, "printerList");
                combo->setCurrentIndex(combo->findText(printer));
                dialog.closePrintDialog(PrintDialog::Outcome::Start);
                return dialog.target().printerOptions;
            };
            choose(Qt::Key_Down);
            {
                PrintDialog dialog(f.workFolder(), f.prompts(), printers);
                QCOMPARE(widget<QComboBox>(dialog, "printerList")->currentText(), QStringLiteral("書斎"));
                // Gray for the study's printer, chosen in its properties.
                QTimer::singleShot(0, &dialog, [] {
                    auto *sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                    widget<QComboBox>(*sheet, "ColorModel")->setCurrentIndex(1);
                    sheet->accept();
                });
                QTest::mouseClick(widget<QPushButton>(dialog, "propertiesButton"), Qt::LeftButton);
            }
            {
                PrintDialog dialog(f.workFolder(), f.prompts(), printers);
                QCOMPARE(optionsOf(dialog, QStringLiteral("書斎")), gray);
            }
            injector.arm(qPrintable(f.workFolder()), nth, fault.error, fault.persistent);
            choose(Qt::Key_Up);
            injector.disarm();
            if (injector.failed() == 0)
                return;
            const QString where = injector.point(fault.name, nth);
            PrintDialog dialog(f.workFolder(), f.prompts(), printers);
            const QString now = widget<QComboBox>(dialog, "printerList")->currentText();
            QVERIFY2(now == QStringLiteral("居間") || now == QStringLiteral("書斎"), qPrintable(where));
            QVERIFY2(optionsOf(dialog, QStringLiteral("書斎")) == gray, qPrintable(where));
            QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(where));
            if (!fault.persistent) {
                const QStringList files = QDir(f.workFolder()).entryList(QDir::Files | QDir::Hidden);
                QVERIFY2(files
                             == (QStringList{PrintDialog::settingsFileName(), QStringLiteral("rumika.lock")}),
                         qPrintable(where + u' ' + files.join(u',')));
            }
        });
        const long printPoints = tryEveryPoint(injector, [&](const Fault &fault, long nth) {
            WindowFixture f;
            f.album().setComment(0, QStringLiteral("一行目,\n\"二行目\""));
            f.album().setComment(3, QStringLiteral("[End]"));
            f.album().setSlotTitle(0, QStringLiteral("題"));
            const QStringList expected = printed(f);
            injector.arm(qPrintable(f.workFolder()), nth, fault.error, fault.persistent);
            const QStringList texts = printed(f);
            injector.disarm();
            if (injector.failed() == 0)
                return;
            const QString where = injector.point(fault.name, nth);
            QVERIFY2(texts == expected, qPrintable(where + u' ' + texts.join(u'|')));
        });
        qInfo("printer choice: %ld failing calls tried, each kept one whole choice", choicePoints);
        qInfo("print file: %ld failing calls tried, each printed the same", printPoints);
        QVERIFY(choicePoints > 0 && printPoints > 0);
    }

    // The same for the edits that write work pictures: a picture dropped over
    // another, and two slots exchanging theirs. Whatever fails, every slot shows
    // a picture exactly when its work picture is there, and it is one of the two
    // the slot may hold; a failure is told; nothing temporary stays.
    void everyFailingCallOfAnEdit_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::newRow("picture dropped over another") << false;
        QTest::newRow("two slots exchanged") << true;
    }
    void everyFailingCallOfAnEdit()
    {
        QFETCH(bool, exchange);
        const Injector injector = Injector::find();
        if (!injector.present())
            QSKIP("the fault injector is not preloaded (CTest sets LD_PRELOAD for this test)");
        const long points = tryEveryPoint(injector, [&](const Fault &fault, long nth) {
            WindowFixture f;
            const QByteArray red = dropPicture(f, 0, Qt::red);
            const QByteArray blue = dropPicture(f, 1, Qt::blue);
            const QString green = f.home().file(QStringLiteral("in/green.png"));
            const QByteArray greenBytes =
                writePicture(green, twoColourImage(QSize(40, 30), Qt::green, Qt::green), "png");
            f.prompts().answer(PromptAnswer::Ok); // a failure, when there is one

            injector.arm(qPrintable(f.workFolder()), nth, fault.error, fault.persistent);
            if (exchange) {
                f.window().slotActions().setCurrentSlot(0);
                f.window().slotActions().swapSlots(1);
            } else {
                f.window().slotActions().importFile(0, green, ImportComment::DateTaken);
            }
            injector.disarm();
            if (injector.failed() == 0)
                return;
            const QString where = injector.point(fault.name, nth);
            const QList<QByteArray> mayHold[2] = {{red, blue, greenBytes}, {red, blue}};
            for (int slot : {0, 1}) {
                const QString work = f.workFolder() + QStringLiteral("/00%1").arg(slot);
                QVERIFY2(f.album().hasPicture(slot) == QFile::exists(work), qPrintable(where));
                if (f.album().hasPicture(slot))
                    QVERIFY2(mayHold[slot].contains(readFile(work)), qPrintable(where));
            }
            if (exchange) {
                // Both pictures are still there, in one order or the other.
                QVERIFY2(f.album().hasPicture(0) && f.album().hasPicture(1), qPrintable(where));
                QVERIFY2(readFile(f.workFolder() + QStringLiteral("/000"))
                             != readFile(f.workFolder() + QStringLiteral("/001")),
                         qPrintable(where));
            }
            QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(where));
            // A disk that fails for good fails the removal of a temporary
            // file too; the next run clears it with the work pictures.
            if (fault.persistent)
                f.restart();
            const QStringList files = QDir(f.workFolder()).entryList(QDir::Files | QDir::Hidden);
            // The history keeps second names of the pictures an undo may give back.
            for (const QString &file : files)
                QVERIFY2(file == QStringLiteral("000") || file == QStringLiteral("001")
                             || file == QStringLiteral("rumika.lock") || file == RecoveryFileName
                             || file.startsWith(QStringLiteral("undo-")),
                         qPrintable(where + QStringLiteral(": left ") + file));
        });
        qInfo("%s: %ld failing calls tried, each left the slots whole", exchange ? "exchange" : "import",
              points);
        QVERIFY(points > 0);
    }
};

QTEST_MAIN(IoFaultsTest)
#include "tst_iofaults.moc"
