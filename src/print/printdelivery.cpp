#include "print/printdelivery.h"

#include "print/printercanvas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace rumika {

namespace {

using Delivery = PrintReport::Delivery;

Delivery refusal(QueueState state)
{
    switch (state) {
    case QueueState::Stopped:
        return Delivery::QueueStopped;
    case QueueState::NotAccepting:
        return Delivery::QueueNotAccepting;
    case QueueState::Missing:
        return Delivery::QueueMissing;
    case QueueState::NoServer:
        return Delivery::NoServer;
    case QueueState::Ready:
        break;
    }
    return Delivery::None;
}

// The PDF writer does not report a write that failed halfway (a full disk):
// a whole document ends with its end-of-file mark, and its bytes are on the
// disk once synced.
bool wholeAndSynced(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.size() < 16)
        return false;
    if (!file.seek(file.size() - 16))
        return false;
    if (!file.read(16).contains("%%EOF"))
        return false;
    return ::fsync(file.handle()) == 0;
}

} // namespace

PrintReport deliverAlbum(const Album &album, const PrintTarget &target, const PrintOptions &options,
                         const QString &workFolder, int currentPage, BatchProgress *progress)
{
    const bool toFile = target.isPdfFile();
    const QString destination = toFile ? target.pdfFile : target.printer;
    if (!toFile) {
        if (const Delivery refused = refusal(queueState(target.printer)); refused != Delivery::None) {
            PrintReport report;
            report.delivery = refused;
            report.destination = destination;
            return report;
        }
    }

    // The document is written beside the PDF file it becomes, or in the
    // temporary folder on its way to a printer.
    const QString folder = toFile ? QFileInfo(target.pdfFile).absolutePath() : QDir::tempPath();
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".rumika-XXXXXX.pdf")));
    if (!temporary.open()) {
        // A folder that is not there or takes no new file fails now, before a
        // page is drawn for nothing.
        PrintReport report;
        report.delivery = toFile ? Delivery::FileNotWritten : Delivery::JobRefused;
        report.destination = destination;
        return report;
    }
    temporary.close();

    PrintReport report;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary.fileName());
        PrinterCanvas canvas(&printer, target.title);
        PrintJob job(album, canvas);
        job.setWorkFolder(workFolder);
        job.setCurrentPage(currentPage);
        job.setProgress(progress);
        report = job.printAlbum(options);
    }
    report.destination = destination;
    // A cancel or a job without pages hands nothing over; the temporary file goes.
    if (report.outcome != PrintReport::Outcome::PagesDrawn
        && report.outcome != PrintReport::Outcome::DeviceFailed)
        return report;
    if (report.outcome == PrintReport::Outcome::DeviceFailed || !wholeAndSynced(temporary.fileName())) {
        report.delivery = toFile ? Delivery::FileNotWritten : Delivery::JobRefused;
        return report;
    }

    if (toFile) {
        // Readable as any new file of the user's; the temporary one is private.
        QFile::setPermissions(temporary.fileName(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // One step, replacing a file the user chose to replace.
        if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                        QFile::encodeName(target.pdfFile).constData())
            != 0) {
            report.delivery = Delivery::FileNotWritten;
            return report;
        }
        temporary.setAutoRemove(false);
        report.delivery = Delivery::Delivered;
        return report;
    }

    const Submission submission =
        submitPdf(target.printer, temporary.fileName(), target.title, report.copies, target.printerOptions);
    if (submission.state == JobState::Refused) {
        // Asked again: a queue stopped or closed meanwhile says more than a refusal.
        const Delivery refused = refusal(queueState(target.printer));
        report.delivery = refused == Delivery::None ? Delivery::JobRefused : refused;
    } else {
        report.delivery = Delivery::Delivered;
        report.job = submission.job;
    }
    return report;
}

} // namespace rumika
