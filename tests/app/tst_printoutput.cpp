/*
 * Tests that an album printed four ways comes out right: to a PDF file, from an empty album,
 * through a CUPS queue picked in the print dialog, and to queues that will not take the job. Each
 * case fills an Album with fillAlbum and sends it through PrintJob or deliverAlbum. It then reads
 * the output back with pdfinfo and pdftotext, or checks the one message tellPrint puts to
 * ScriptedPrompts. The CUPS cases skip unless environment variables name a running test server,
 * and the PDF checks skip without the poppler tools.
 */
#include "printservergone.h"
#include "programoutput.h"
#include "scriptedprompts.h"
#include "album/album.h"
#include "platform/prompts.h"
#include "app/printdialog.h"
#include "app/printeroptionsdialog.h"
#include "app/reportmessages.h"
#include "print/printdelivery.h"
#include "print/printercanvas.h"
#include "print/printjob.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QImageWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace rumika;
using namespace rumika::test;

namespace {

// Every filled album prints in this font, so it must carry the Japanese texts that pdftotext is
// later searched for.
const QString Font = QStringLiteral("IPAPGothic");

// The number of pages pdfinfo reports, and whether they are A4; -1 when the file
// cannot be read (yet).
int pdfPages(const QString &path, bool *a4)
{
    // Output without a Pages line, as from a file not yet written or only half written, gives -1
    // and leaves *a4 untouched.
    const QString info = programOutput(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    if (!pages.hasMatch())
        return -1;
    *a4 = QRegularExpression(QStringLiteral("^Page size:.*\\(A4\\)"), QRegularExpression::MultilineOption)
              .match(info)
              .hasMatch();
    // A "Pages: 4" line, for example, gives 4.
    return pages.captured(1).toInt();
}

QString withoutBlanks(QString text)
{
    // pdftotext may break or space the text differently from the album, so every whitespace
    // character is removed before searching; the expected strings hold none.
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// An album whose pages 0 and 2 have content: Japanese texts and a picture.
void fillAlbum(Album &album, const QString &workFolder)
{
    album.setFontName(Font);
    album.setFontSize(10);
    album.setPageTitle(0, QStringLiteral("夏の旅行"));
    album.setSlotTitle(0, QStringLiteral("海辺にて"));
    album.setComment(0, QStringLiteral("朝,晴れ\n  海へ，行く"));
    // The full-size picture goes to the work folder as file 001, while the album keeps only a
    // 32×24 copy and the 320×240 size; pdfFile expects picturesPrintedFromScreen to be empty.
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    QImageWriter writer(QDir(workFolder).filePath(QStringLiteral("001")), "jpeg");
    // QVERIFY only returns from this helper, so the calling test still goes on after a failed
    // write.
    QVERIFY(writer.write(picture));
    album.setPicture(1, picture.scaled(32, 24), picture.size());
    album.setComment(slotOf(2, 1), QStringLiteral("秋の紅葉"));
}

} // namespace

class TestPrintOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pdfFile();
    void emptyJobWritesNoFile();
    void cupsQueue();
    void queueThatWillNotPrintIsTold_data();
    void queueThatWillNotPrintIsTold();
};

void TestPrintOutput::pdfFile()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("pdftotext and pdfinfo (package poppler-utils) are needed to read the printed PDF");

    QTemporaryDir work;
    Album album;
    fillAlbum(album, work.path());

    const QString pdf = work.filePath(QStringLiteral("album.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // report lives outside the block so that job and canvas are destroyed, and release the
    // printer, before pdfinfo reads the file.
    PrintReport report;
    {
        PrinterCanvas canvas(&printer);
        PrintJob job(album, canvas);
        job.setWorkFolder(work.path());
        PrintOptions options;
        options.copies = 2;
        options.frame = true;
        report = job.printAlbum(options);
    }

    // Two copies asked for, the pages drawn once: the print server makes copies.
    bool a4 = false;
    // Only the two pages with content are drawn, and once each: two copies do not make four pages
    // here.
    QCOMPARE(pdfPages(pdf, &a4), 2);
    QVERIFY(a4);
    QCOMPARE(report.copies, 2LL);
    const QString text =
        withoutBlanks(programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    for (const QString &expected :
         {QStringLiteral("夏の旅行"), QStringLiteral("海辺にて"), QStringLiteral("朝,晴れ"),
          QStringLiteral("海へ，行く"), QStringLiteral("秋の紅葉")}) {
        QVERIFY2(text.contains(expected), qPrintable(expected + " not in: " + text));
    }
    QCOMPARE(report.outcome, PrintReport::Outcome::PagesDrawn);
    QVERIFY(report.picturesPrintedFromScreen.isEmpty());
}

void TestPrintOutput::emptyJobWritesNoFile()
{
    QTemporaryDir work;
    Album album;
    const QString pdf = work.filePath(QStringLiteral("empty.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    {
        PrinterCanvas canvas(&printer);
        PrintJob job(album, canvas);
        job.setWorkFolder(work.path());
        // An album with no content reports NothingToPrint, and the following check expects that no
        // PDF file was begun.
        QCOMPARE(job.printAlbum(PrintOptions()).outcome, PrintReport::Outcome::NothingToPrint);
    }
    // No page with content: not even a blank sheet.
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintOutput::cupsQueue()
{
    const QString queue = qEnvironmentVariable("RUMIKA_CUPS_PRINTER");
    const QString outFolder = qEnvironmentVariable("RUMIKA_CUPS_PDF_DIR");
    if (queue.isEmpty() || outFolder.isEmpty())
        QSKIP("RUMIKA_CUPS_PRINTER and RUMIKA_CUPS_PDF_DIR are not set: ./test.sh starts CUPS "
              "with a cups-pdf queue (scripts/cups-test-server.sh) and sets them");
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("pdfinfo (package poppler-utils) is needed to read the printed PDF");

    QTemporaryDir work;
    ScriptedPrompts prompts;
    PrintDialog dialog(work.path(), prompts);
    // Opening the dialog must ask the user nothing.
    QVERIFY(prompts.asked().isEmpty());
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("printerList"));
    QVERIFY(combo);
    const int index = combo->findText(queue);
    QVERIFY2(index >= 0, qPrintable(queue + " is not in the printer list"));
    combo->setCurrentIndex(index);

    // The properties button opens the printer's own options, and nothing there prints.
    bool propertiesShown = false;
    // The properties sheet runs modal inside mouseClick, so a timer polling every 10 ms finds it
    // as the active modal widget, checks it and rejects it, which lets the click return.
    QTimer closer;
    connect(&closer, &QTimer::timeout, &dialog, [&] {
        if (auto *sheet = qobject_cast<PrinterOptionsDialog *>(QApplication::activeModalWidget())) {
            propertiesShown = true;
            QVERIFY(sheet->windowTitle().contains(queue));
            QVERIFY(!sheet->findChildren<QComboBox *>().isEmpty());
            for (const QPushButton *button : sheet->findChildren<QPushButton *>())
                QVERIFY2(!button->text().contains(QStringLiteral("印刷")), qPrintable(button->text()));
            sheet->reject();
        }
    });
    closer.start(10);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("propertiesButton")), Qt::LeftButton);
    closer.stop();
    QVERIFY(propertiesShown);

    // The click is queued so that it runs inside openModal's own event loop, where it can accept
    // the dialog.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("acceptButton")), Qt::LeftButton);
    });
    QCOMPARE(dialog.openModal(), PrintDialog::Outcome::Start);
    QCOMPARE(dialog.currentPrinterName(), queue);
    PrintTarget target = dialog.target();
    QCOMPARE(target.printer, queue);

    Album album;
    fillAlbum(album, work.path());
    // cups-pdf names its file after the job's title: a title of this run alone.
    const QString title = QStringLiteral("rumikatest%1").arg(QDateTime::currentMSecsSinceEpoch());
    target.title = title;
    PrintOptions options = dialog.options();
    options.copies = 2;
    const PrintReport report = deliverAlbum(album, target, options, work.path(), 0);
    QCOMPARE(report.delivery, PrintReport::Delivery::Delivered);
    // A job the server took is not told.
    tellPrint(prompts, QStringLiteral("ルミカ"), report);
    QVERIFY(prompts.asked().isEmpty());

    // The queue writes the file a moment later; it is complete once pdfinfo reads it.
    const auto printed = [&](bool *a4) {
        // The output file is matched by the title prefix, and the first match is read; -1 means it
        // has not appeared yet.
        const QStringList files = QDir(outFolder).entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
        return files.isEmpty() ? -1 : pdfPages(QDir(outFolder).filePath(files.first()), a4);
    };
    // The document holds each page once and the server makes the two copies:
    // the queue's file has both.
    bool a4 = false;
    // Two pages with content times two copies gives 4. Polling lasts up to 30 s because -1 comes
    // back until the queue has finished writing.
    QTRY_COMPARE_WITH_TIMEOUT(printed(&a4), 4, 30000);
    QVERIFY(a4);
}

void TestPrintOutput::queueThatWillNotPrintIsTold_data()
{
    // An empty command means no queue is made, and "server gone" uses the shared queue with a
    // PrintServerGone in place.
    QTest::addColumn<QString>("command"); // what makes the queue refuse
    QTest::addColumn<QString>("told");    // %1: the printer
    QTest::newRow("stopped") << "cupsdisable"
                             << "プリンター「%1」は停止しています";
    QTest::newRow("rejecting") << "cupsreject"
                               << "プリンター「%1」は印刷を受け付けていません";
    QTest::newRow("no such printer") << ""
                                     << "プリンター「%1」が見つかりません";
    // The server knows the queue, and stops after the printer list was made:
    // the printer is there, the server is not.
    QTest::newRow("server stopped") << "server gone"
                                    << "印刷を受け付けるサービスが動いていないため、プリンター「%1」で";
}

void TestPrintOutput::queueThatWillNotPrintIsTold()
{
    QFETCH(QString, command);
    QFETCH(QString, told);
    const QString model = QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd");
    if (qEnvironmentVariable("RUMIKA_CUPS_PRINTER").isEmpty())
        QSKIP("RUMIKA_CUPS_PRINTER is not set: ./test.sh starts CUPS (scripts/cups-test-server.sh)");

    // A queue of this test's own, so that the shared queue keeps printing.
    const bool serverGone = command == QLatin1String("server gone");
    // Only cupsdisable and cupsreject get a queue of their own, so the shared queue keeps
    // accepting jobs for other tests.
    const bool ownQueue = !command.isEmpty() && !serverGone;
    const QString queue = serverGone
        ? qEnvironmentVariable("RUMIKA_CUPS_PRINTER")
        : QStringLiteral("RumikaRefusing%1").arg(QCoreApplication::applicationPid());
    if (ownQueue) {
        // lpadmin -E makes the queue enabled and accepting, and the row's command then stops it or
        // makes it reject jobs.
        QCOMPARE(QProcess::execute(QStringLiteral("lpadmin"),
                                   {QStringLiteral("-p"), queue, QStringLiteral("-v"),
                                    QStringLiteral("cups-pdf:/rumika"), QStringLiteral("-m"), model,
                                    QStringLiteral("-E")}),
                 0);
        QCOMPARE(QProcess::execute(command, {queue}), 0);
    }
    // The guard deletes the test's own queue on any exit, including an early return from a failed
    // check.
    const auto removeQueue = qScopeGuard([&] {
        if (ownQueue)
            QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
    });
    // Every case but "no such printer" names a queue the server lists; that one must be absent.
    QVERIFY(QPrinterInfo::availablePrinterNames().contains(queue) != command.isEmpty());
    std::unique_ptr<PrintServerGone> gone;
    // PrintServerGone is made only after the printer list was checked, as the "server stopped" row
    // describes.
    if (serverGone)
        gone = std::make_unique<PrintServerGone>();

    QTemporaryDir work;
    Album album;
    fillAlbum(album, work.path());
    PrintTarget target;
    target.printer = queue;
    // Whatever the reason, delivery must not succeed.
    const PrintReport report = deliverAlbum(album, target, PrintOptions(), work.path(), 0);
    QVERIFY(report.delivery != PrintReport::Delivery::Delivered);

    ScriptedPrompts prompts;
    prompts.answer(PromptAnswer::Ok);
    tellPrint(prompts, QStringLiteral("ルミカ"), report);
    // Exactly one message is shown, answered Ok.
    QCOMPARE(prompts.asked().size(), 1);
    const QString text = prompts.asked().first().text;
    // The expected text gets the queue name in place of %1.
    QVERIFY2(text.contains(told.arg(queue)), qPrintable(text));
}

QTEST_MAIN(TestPrintOutput)
#include "tst_printoutput.moc"
