#include "album/album.h"
#include "app/noticebar.h"
#include "app/printdialog.h"
#include "app/printjobwatch.h"
#include "app/printprogress.h"
#include "app/reportmessages.h"
#include "app/toolbuttons.h"
#include "fulldisk.h"
#include "programoutput.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QImageWriter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace rumika;
using namespace rumika::test;

Q_DECLARE_METATYPE(rumika::JobProgress)
Q_DECLARE_METATYPE(rumika::PromptAnswer)

namespace {

// Two pages, each with a title and a 3000 × 2000 photo: large enough that the
// file shows the resolution it was decoded at, and that decoding takes a while.
void fillAlbum(WindowFixture &fixture)
{
    Album &album = fixture.album();
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    for (const int page : {0, 3}) {
        album.setPageTitle(page, QStringLiteral("旅の写真 %1").arg(page));
        const int slot = slotOf(page, 1);
        const QString path =
            QDir(fixture.workFolder()).filePath(QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0')));
        QVERIFY(QImageWriter(path, "jpeg").write(photo));
        album.setPicture(slot, photo.scaled(60, 40), photo.size());
    }
}

// Drives the print dialog, once it shows, to the PDF entry and "印刷開始"; and
// records the progress window, cancelling it on its first sight when asked.
struct PrintDriver
{
    QString printer; // the entry chosen; the PDF entry when empty
    bool cancel = false;
    QStringList labels;
    // Each label seen with the bar's value and range at that moment.
    struct Seen
    {
        QString label;
        int value = 0;
        int maximum = 0;
    };
    QList<Seen> seen;
    bool progressWindowModal = false;
    QString progressTitle;
    QTimer timer;

    void start()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<PrintDialog *>(top); dialog && dialog->isVisible()) {
                    auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("printerList"));
                    combo->setCurrentIndex(printer.isEmpty() ? combo->count() - 1 : combo->findText(printer));
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("acceptButton")),
                                      Qt::LeftButton);
                }
            }
            auto *progress = qApp->findChild<QProgressDialog *>(QStringLiteral("printProgress"));
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!progress)
                    progress = top->findChild<QProgressDialog *>(QStringLiteral("printProgress"));
            }
            if (progress && progress->isVisible()) {
                progressTitle = progress->windowTitle();
                progressWindowModal = progress->windowModality() == Qt::WindowModal;
                if (!labels.contains(progress->labelText()))
                    labels.append(progress->labelText());
                seen.append({progress->labelText(), progress->value(), progress->maximum()});
                if (cancel)
                    QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("printCancel")),
                                      Qt::LeftButton);
            }
        });
        timer.start(5);
    }

    // The toolbar's print, this driver answering its windows.
    void print(MainWindow &window)
    {
        start();
        window.runCommand(Command::Print);
        timer.stop();
    }
};

} // namespace

class TestPrintFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pdfFileThroughTheWindow_data();
    void pdfFileThroughTheWindow();
    void pdfFileAsNamed_data();
    void pdfFileAsNamed();
    void progressNamesThePageInHand_data();
    void progressNamesThePageInHand();
    void unwritableTargetIsToldAndLeavesNothing_data();
    void unwritableTargetIsToldAndLeavesNothing();
    void printerThatGivesUpIsTold();
    void printerThatIsOffIsToldAtTheFirstTry();
    void retryNoticeSaysWhatToCheck_data();
    void retryNoticeSaysWhatToCheck();
    void watchTellsOnceWhatThePrinterGaveUp_data();
    void watchTellsOnceWhatThePrinterGaveUp();
};

void TestPrintFlow::pdfFileThroughTheWindow_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("printed to the end") << false;
    QTest::newRow("cancelled: no file") << true;
}

void TestPrintFlow::pdfFileThroughTheWindow()
{
    QFETCH(bool, cancel);
    if (!cancel
        && (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty()))
        QSKIP("pdfinfo, pdffonts and pdfimages (package poppler-utils) are needed to read the PDF");

    WindowFixture fixture;
    fillAlbum(fixture);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("旅行.pdf"));
    fixture.prompts().answerFile(pdf);

    PrintDriver driver;
    driver.cancel = cancel;
    driver.print(fixture.window());

    // The save dialog offered "<album>.pdf".
    QCOMPARE(fixture.prompts().saveDialogs(), 1);
    QVERIFY2(fixture.prompts().lastSuggested().endsWith(QStringLiteral(".pdf")),
             qPrintable(fixture.prompts().lastSuggested()));

    // The progress window showed, modal to the main window, page by page.
    QCOMPARE(driver.progressTitle, PrintProgress::title());
    QVERIFY(driver.progressWindowModal);
    QVERIFY(!driver.labels.isEmpty());
    for (const QString &label : driver.labels)
        QVERIFY2(
            QRegularExpression(QStringLiteral("^印刷しています… ページ [12] / 2$")).match(label).hasMatch(),
            qPrintable(label));
    // The page named is the one in hand: the pages done on the bar, and one more.
    for (const PrintDriver::Seen &seen : std::as_const(driver.seen))
        QCOMPARE(seen.label, PrintProgress::label(std::min(seen.value + 1, seen.maximum), seen.maximum));
    QVERIFY(fixture.prompts().asked().isEmpty());

    if (cancel) {
        // Nothing at all in the folder: neither the file nor a temporary one.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("旅行.pdf")});
    const QString info = programOutput(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(QRegularExpression(QStringLiteral("^Pages:\\s+2$"), QRegularExpression::MultilineOption)
                 .match(info)
                 .hasMatch(),
             qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    // Every font embedded; at least one is there for the Japanese titles.
    const QStringList fonts =
        programOutput(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    for (const QString &font : fonts)
        QVERIFY2(font.contains(
                     QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))),
                 qPrintable(font));
    // The photos at 360 pixels an inch of their printed size.
    const QStringList images = programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    QCOMPARE(images.size(), 2);
    for (const QString &image : images) {
        const QStringList columns = image.simplified().split(QLatin1Char(' '));
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
        const int xPpi = columns.value(12).toInt();
        const int yPpi = columns.value(13).toInt();
        QVERIFY2(xPpi >= 358 && xPpi <= 362 && yPpi >= 358 && yPpi <= 362, qPrintable(image));
    }
}

void TestPrintFlow::pdfFileAsNamed_data()
{
    QTest::addColumn<bool>("documents");    // ~/Documents is there
    QTest::addColumn<QStringList>("typed"); // in the save dialog, one after another
    QTest::addColumn<QList<PromptAnswer>>("answers");
    QTest::addColumn<QString>("offered"); // the folder of the last name offered
    QTest::addColumn<QString>("written");
    using A = PromptAnswer;
    QTest::newRow("Documents offered") << true << QStringList{"旅行.pdf"} << QList<A>() << "Documents"
                                       << "旅行.pdf";
    // The dialog would open in the program's current folder.
    QTest::newRow("no Documents: home offered") << false << QStringList{"旅行.pdf"} << QList<A>() << "home"
                                                << "旅行.pdf";
    QTest::newRow("typed without an extension") << true << QStringList{"旅行"} << QList<A>() << "Documents"
                                                << "旅行.pdf";
    QTest::newRow("the extension in capitals") << true << QStringList{"旅行.PDF"} << QList<A>() << "Documents"
                                               << "旅行.PDF";
    QTest::newRow("a dotted name") << true << QStringList{"2024.08.15"} << QList<A>() << "Documents"
                                   << "2024.08.15.pdf";
    // "old.pdf" is there: the dialog asked only about "old".
    QTest::newRow("replacing agreed") << true << QStringList{"old"} << QList<A>{A::Yes} << "Documents"
                                      << "old.pdf";
    QTest::newRow("replacing refused: asked again")
        << true << QStringList{"old", "new"} << QList<A>{A::No} << "out"
        << "new.pdf";
}

void TestPrintFlow::pdfFileAsNamed()
{
    QFETCH(bool, documents);
    QFETCH(QStringList, typed);
    QFETCH(QList<PromptAnswer>, answers);
    QFETCH(QString, offered);
    QFETCH(QString, written);
    WindowFixture fixture;
    fillAlbum(fixture);
    QTemporaryDir out;
    const QByteArray old("old file");
    writeFile(out.filePath(QStringLiteral("old.pdf")), old);
    const QString documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents)
        QVERIFY(QDir().mkpath(documentsFolder));
    for (const QString &name : typed)
        fixture.prompts().answerFile(out.filePath(name));
    for (const PromptAnswer answer : answers)
        fixture.prompts().answer(answer);

    PrintDriver driver;
    driver.print(fixture.window());

    QCOMPARE(fixture.prompts().saveDialogs(), typed.size());
    const QMap<QString, QString> folders{
        {QStringLiteral("Documents"), documentsFolder},
        {QStringLiteral("home"), fixture.home().path()},
        {QStringLiteral("out"), out.path()},
    };
    QCOMPARE(QFileInfo(fixture.prompts().lastSuggested()).absolutePath(), folders.value(offered));
    // Asked about replacing exactly where a file of the name with ".pdf" is there.
    QCOMPARE(fixture.prompts().asked().size(), answers.size());
    for (const Prompt &asked : fixture.prompts().asked())
        QVERIFY2(asked.text.contains(out.filePath(QStringLiteral("old.pdf"))), qPrintable(asked.text));
    QVERIFY(fixture.prompts().unexpected().isEmpty());

    QStringList expected{written, QStringLiteral("old.pdf")};
    expected.removeDuplicates();
    expected.sort();
    QStringList files = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QCOMPARE(files, expected);
    QVERIFY(readFile(out.filePath(written)).startsWith("%PDF"));
    if (written != QLatin1String("old.pdf"))
        QCOMPARE(readFile(out.filePath(QStringLiteral("old.pdf"))), old);
}

void TestPrintFlow::progressNamesThePageInHand_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("pages"); // the page named after 0, 1, 2… pages done
    QTest::newRow("ten pages") << 10 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};
    QTest::newRow("one page") << 1 << QList<int>{1, 1};
}

void TestPrintFlow::progressNamesThePageInHand()
{
    QFETCH(int, total);
    QFETCH(QList<int>, pages);
    QWidget window;
    PrintProgress progress(&window);
    progress.start(total);
    auto *dialog = window.findChild<QProgressDialog *>(QStringLiteral("printProgress"));
    QVERIFY(dialog);
    for (int done = 0; done < pages.size(); ++done) {
        progress.advance(done);
        QCOMPARE(dialog->value(), done);
        QCOMPARE(dialog->labelText(),
                 QStringLiteral("印刷しています… ページ %1 / %2").arg(pages.at(done)).arg(total));
    }
    progress.finish();
}

void TestPrintFlow::unwritableTargetIsToldAndLeavesNothing_data()
{
    QTest::addColumn<QString>("where"); // the PDF file, in the test's folder
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("drawn"); // the pages drawn before the failure shows
    // A file that cannot even be made fails before the first page.
    QTest::newRow("missing folder") << "無い/album.pdf" << false << false;
    QTest::newRow("a file in place of the folder") << "file.txt/album.pdf" << false << false;
    // Room runs out only while the pages are written.
    QTest::newRow("full disk") << "album.pdf" << true << true;
}

void TestPrintFlow::unwritableTargetIsToldAndLeavesNothing()
{
    QFETCH(QString, where);
    QFETCH(bool, fullDisk);
    QFETCH(bool, drawn);
    QTemporaryDir out;
    std::unique_ptr<FullDisk> disk;
    if (fullDisk) {
        disk = std::make_unique<FullDisk>(out.path());
        if (!disk->mounted())
            QSKIP(qPrintable(disk->whyNot()));
    }
    const QString pdf = out.filePath(where);
    writeFile(out.filePath(QStringLiteral("file.txt")), "text");

    WindowFixture fixture;
    fillAlbum(fixture);
    if (fullDisk)
        disk->fill();
    const QStringList before = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    fixture.prompts().answerFile(pdf);
    fixture.prompts().answer(PromptAnswer::Ok);
    PrintDriver driver;
    driver.print(fixture.window());

    QCOMPARE(fixture.prompts().asked().size(), 1);
    QVERIFY2(fixture.prompts().asked().first().text.contains(QStringLiteral("「%1」").arg(pdf)),
             qPrintable(fixture.prompts().asked().first().text));
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), before);
    if (!drawn)
        QVERIFY2(driver.seen.isEmpty(), qPrintable(driver.labels.join(u'|')));
}

void TestPrintFlow::printerThatGivesUpIsTold()
{
    const QString device = qEnvironmentVariable("RUMIKA_CUPS_BROKEN_DEVICE");
    if (device.isEmpty())
        QSKIP("RUMIKA_CUPS_BROKEN_DEVICE is not set: ./test.sh starts CUPS with a device that gives "
              "every job up (scripts/cups-test-server.sh)");
    // A queue of this test's own that takes the job, while its device gives it up.
    const QString queue = QStringLiteral("RumikaGivingUp%1").arg(QCoreApplication::applicationPid());
    QCOMPARE(
        QProcess::execute(QStringLiteral("lpadmin"),
                          {QStringLiteral("-p"), queue, QStringLiteral("-v"), device, QStringLiteral("-m"),
                           QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"), QStringLiteral("-E")}),
        0);
    const auto removeQueue = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
    });

    WindowFixture fixture;
    fillAlbum(fixture);
    fixture.prompts().answer(PromptAnswer::Ok);
    PrintDriver driver;
    driver.printer = queue;
    driver.print(fixture.window());

    // Told once, naming the printer: at once, in a box, when the device was
    // quicker than the look right after the hand-over; else a moment later,
    // the window in use, in the bar above the pages, which takes no keys.
    const auto told = [&fixture] {
        return fixture.prompts().askedTexts() + fixture.window().noticeBar().notices();
    };
    QTRY_COMPARE_WITH_TIMEOUT(told().size(), 1, 30000);
    const QString text = told().first();
    QVERIFY2(text.contains(QStringLiteral("プリンター「%1」").arg(queue))
                 && (text.contains(QStringLiteral("中止されました"))
                     || text.contains(QStringLiteral("受け付けませんでした"))),
             qPrintable(text));
    QTest::qWait(3 * PrintJobWatch::IntervalMs);
    QCOMPARE(told().size(), 1);
}

void TestPrintFlow::printerThatIsOffIsToldAtTheFirstTry()
{
    const QString queue = qEnvironmentVariable("RUMIKA_CUPS_OFF_PRINTER");
    if (queue.isEmpty())
        QSKIP("RUMIKA_CUPS_OFF_PRINTER is not set: ./test.sh starts CUPS with a queue whose printer is "
              "off and which holds its jobs to try again (scripts/cups-test-server.sh)");
    // Whatever the test leaves in the queue would be tried again for half an hour.
    const auto cancelJobs = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("cancel"), {QStringLiteral("-a"), queue});
    });
    const auto jobsHeld = [&] {
        return programOutput(QStringLiteral("lpstat"), {QStringLiteral("-l"), QStringLiteral("-o"), queue});
    };

    WindowFixture fixture;
    fillAlbum(fixture);
    fixture.prompts().answer(PromptAnswer::Ok);
    PrintDriver driver;
    driver.printer = queue;
    driver.print(fixture.window());
    // The server took the job: nothing to tell yet.
    const NoticeBar &notices = fixture.window().noticeBar();
    QVERIFY2(fixture.prompts().asked().isEmpty(), qPrintable(fixture.prompts().askedTexts().join(u'|')));
    QVERIFY(notices.notices().isEmpty());

    // The device fails its first try some seconds later; the server holds the
    // job to try again in minutes. Told then, while the job waits, in the bar
    // above the pages: the user may be typing by then.
    QTRY_COMPARE_WITH_TIMEOUT(notices.notices().size(), 1, 30000);
    const QString text = notices.notices().first();
    QVERIFY2(text.contains(QStringLiteral("プリンター「%1」で印刷できませんでした").arg(queue))
                 && text.contains(QStringLiteral("電源、用紙、接続を確かめて下さい"))
                 && text.contains(QStringLiteral("自動でやり直されます")),
             qPrintable(text));
    // With what the printer said, as the server has it.
    QVERIFY2(text.contains(QStringLiteral("（プリンターからの知らせ：")), qPrintable(text));
    QVERIFY2(jobsHeld().contains(QStringLiteral("resources-are-not-ready")), qPrintable(jobsHeld()));

    // Nothing more while the job waits for its next try, and no box.
    QTest::qWait(3 * PrintJobWatch::IntervalMs);
    QCOMPARE(notices.notices().size(), 1);
    QVERIFY(fixture.prompts().asked().isEmpty());
}

void TestPrintFlow::retryNoticeSaysWhatToCheck_data()
{
    QTest::addColumn<QStringList>("reasons"); // the printer's state reasons
    QTest::addColumn<QString>("message");     // the printer's last message
    QTest::addColumn<QString>("check");       // what the notice asks to check
    QTest::newRow("no reason: the usual three") << QStringList() << "The printer is not responding."
                                                << "プリンターの電源、用紙、接続を確かめて下さい。";
    QTest::newRow("out of paper") << QStringList{"offline-report", "media-empty-error"} << ""
                                  << "プリンターに用紙を補給して下さい。";
    QTest::newRow("paper jam") << QStringList{"media-jam-error"} << "Paper jam"
                               << "プリンターに詰まった用紙を取り除いて下さい。";
    QTest::newRow("cover open") << QStringList{"cover-open-warning"} << ""
                                << "プリンターのカバーが開いていないか確かめて下さい。";
}

void TestPrintFlow::retryNoticeSaysWhatToCheck()
{
    QFETCH(QStringList, reasons);
    QFETCH(QString, message);
    QFETCH(QString, check);
    ScriptedPrompts prompts;
    prompts.answer(PromptAnswer::Ok);
    tellPrintJobHeld(prompts, QStringLiteral("ルミカ"), QStringLiteral("居間"),
                     JobStatus{JobProgress::Retrying, reasons, message});
    QCOMPARE(prompts.asked().size(), 1);
    const QStringList lines = prompts.asked().first().text.split(u'\n');
    QVERIFY2(lines.value(0).startsWith(QStringLiteral("プリンター「居間」で印刷できませんでした。")),
             qPrintable(lines.join(u'|')));
    QCOMPARE(lines.value(1), check);
    // The printer's own words follow, when it said any.
    QCOMPARE(lines.size(), message.isEmpty() ? 2 : 3);
    if (!message.isEmpty())
        QCOMPARE(lines.value(2), QStringLiteral("（プリンターからの知らせ：%1）").arg(message));
}

void TestPrintFlow::watchTellsOnceWhatThePrinterGaveUp_data()
{
    using P = JobProgress;
    QTest::addColumn<QList<P>>("looks"); // what the server says, look by look (the last one stays)
    QTest::addColumn<QList<P>>("told");
    QTest::newRow("printed") << QList<P>{P::Going, P::Going, P::Ended} << QList<P>();
    QTest::newRow("aborted while printing") << QList<P>{P::Going, P::Failed} << QList<P>{P::Failed};
    QTest::newRow("queue stopped under it")
        << QList<P>{P::Going, P::QueueStopped} << QList<P>{P::QueueStopped};
    // Told at the first failed try, then quiet while the server tries again.
    QTest::newRow("retried until printed")
        << QList<P>{P::Going, P::Retrying, P::Retrying, P::Retrying, P::Going, P::Ended}
        << QList<P>{P::Retrying};
    QTest::newRow("failing again on a later try")
        << QList<P>{P::Retrying, P::Going, P::Retrying, P::Ended} << QList<P>{P::Retrying};
    // The end of the tries is news: the job will not print.
    QTest::newRow("retried, then given up")
        << QList<P>{P::Retrying, P::Retrying, P::Failed} << QList<P>{P::Retrying, P::Failed};
}

void TestPrintFlow::watchTellsOnceWhatThePrinterGaveUp()
{
    QFETCH(QList<JobProgress>, looks);
    QFETCH(QList<JobProgress>, told);
    const auto statusOf = [](JobProgress progress) {
        return JobStatus{progress, {QStringLiteral("media-empty-error")}, QStringLiteral("Out of paper")};
    };
    QList<std::pair<QString, JobStatus>> tells;
    int looked = 0;
    PrintJobWatch watch(
        [&](const QString &printer, const JobStatus &status) {
            tells.append({printer, status});
        },
        nullptr,
        [&](const QString &printer, int job) {
            if (printer != QLatin1String("P") || job != 7)
                return JobStatus{};
            return statusOf(looks.at(std::min<qsizetype>(looked++, looks.size() - 1)));
        });
    watch.follow(QStringLiteral("P"), 7);
    QVERIFY(watch.following());
    QTRY_VERIFY_WITH_TIMEOUT(!watch.following(), (looks.size() + 2) * PrintJobWatch::IntervalMs);
    QCOMPARE(looked, looks.size());
    QList<std::pair<QString, JobStatus>> expected;
    for (const JobProgress progress : told)
        expected.append({QStringLiteral("P"), statusOf(progress)});
    QCOMPARE(tells, expected);
}

QTEST_MAIN(TestPrintFlow)
#include "tst_printflow.moc"
