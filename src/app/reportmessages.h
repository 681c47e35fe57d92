#pragma once

#include "html/htmlexport.h"
#include "print/printqueue.h"

#include <QString>

namespace rumika {

class Prompts;
struct LoadReport;
struct PrintReport;
struct SaveReport;

// What the window says about saving, opening, exporting and printing: the
// questions asked before, and the reports of the store, the export and the
// print job turned into messages. Every text of these lives here.

// Asked before a save replaces an album: true when the user agrees.
bool askOverwrite(Prompts &prompts, const QString &name);
void tellSave(Prompts &prompts, const SaveReport &report);
// An album that could not be deleted is still there, whole.
void tellRemoveFailed(Prompts &prompts, const QString &name);
void tellLoad(Prompts &prompts, const LoadReport &report);
// Pictures of an opened album that could not be decoded: their slots are empty.
void tellPicturesFailed(Prompts &prompts, const QString &name, const QList<int> &slotNumbers);

// Asked before an export of an album with a PNG picture.
PngPictures askPngPictures(Prompts &prompts, const QString &caption);
void tellExport(Prompts &prompts, const QString &caption, const ExportReport &report);

// Asked when printing goes to a PDF file: where to save it, offering the
// album's name + ".pdf" in the Documents folder (the home folder when there is
// none). A name without ".pdf" gets it, asking before it replaces a file of
// that name. Empty when the user cancels.
QString askPdfFileName(Prompts &prompts, const QString &albumName);
// What became of the pages (an empty current page, pictures printed from the
// screen copy) and of the document (a printer that would not take it, a PDF
// file not written). A job the printer took, or the user cancelled, is not told.
void tellPrint(Prompts &prompts, const QString &caption, const PrintReport &report);
// A job the printer's queue took and later gave up, that waits in a queue
// that stopped meanwhile, or that the printer could not take and the server
// will try again: naming the printer, and what to check there.
void tellPrintJobHeld(Prompts &prompts, const QString &caption, const QString &printer,
                      const JobStatus &status);

} // namespace rumika
