#pragma once

#include "print/printjob.h"
#include "print/printqueue.h"

#include <QString>

namespace rumika {

class Album;
class BatchProgress;

// Where the print dialog sends an album: a printer's queue, with the options
// of the printer's own that the user chose, or a PDF file.
struct PrintTarget
{
    QString printer; // the queue; empty when a PDF file is written instead
    QString pdfFile; // the file's path, when no printer is used
    QueueOptions printerOptions;
    QString title = QStringLiteral("ルミカ"); // the job's name in the queue

    bool isPdfFile() const { return printer.isEmpty(); }
};

// What the print job draws goes into a PDF document at the printer's resolution
// (A4, Japanese texts with their fonts embedded), which either goes to the
// printer's queue as one job, the copies made by the server, or becomes the PDF
// file. A printer's queue is asked first whether it will print at all, so a
// stopped queue or a missing server draws nothing. A PDF file is written under
// a temporary name in its folder and takes its name only when complete: a
// folder where that name cannot be made fails before the first page is drawn,
// and a file that could not be written leaves nothing behind. A cancelled job hands
// nothing anywhere. The report says where the document went, or why not.
PrintReport deliverAlbum(const Album &album, const PrintTarget &target, const PrintOptions &options,
                         const QString &workFolder, int currentPage, BatchProgress *progress = nullptr);

} // namespace rumika
