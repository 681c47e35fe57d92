#pragma once

#include "platform/batchrunner.h"
#include "print/printoptions.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace rumika {

class Album;
class PrintCanvas;

// What a print job did, for the window to tell.
struct PrintReport
{
    enum class Outcome {
        PagesDrawn,       // at least one page went to the canvas
        NothingToPrint,   // no page with content among all pages (or no copies)
        CurrentPageEmpty, // the one page asked for has nothing on it
        Cancelled,        // the user stopped it (or the program quit) while pages were drawn
        DeviceFailed,     // the device refused to start the document
    };
    Outcome outcome = Outcome::NothingToPrint;
    // The copies asked for. The pages are drawn once, and the print server
    // makes the copies; an empty current page is told once for each.
    long long copies = 0;
    // Slots whose work picture could not be read (gone missing, damaged): they
    // were printed from the copy the slot shows, and the user should be told.
    QList<int> picturesPrintedFromScreen;
    // Slots holding a picture the program cannot show: printed without it.
    QList<int> picturesPassedOver;

    // Where the drawn document went (see deliverAlbum), and what stopped it on
    // the way; None for a job that drew no document to hand over.
    enum class Delivery {
        None,
        Delivered,         // the queue took the job, or the PDF file is in place
        QueueStopped,      // the printer's queue is stopped
        QueueNotAccepting, // the printer's queue turns jobs away
        QueueMissing,      // the print server knows no such printer
        NoServer,          // no print server answers
        JobRefused,        // the server refused or aborted the job
        FileNotWritten,    // the PDF file could not be written whole
    };
    Delivery delivery = Delivery::None;
    QString destination; // the printer's name, or the PDF file's path
    int job = 0;         // the server's number of a job it took
};

// PrintAlbum: prints the album's pages, one page per A4 sheet at twice the size
// of the page sheet on screen. Either every page with content or only the current
// page, once: the copies the dialog asks for are made by the print server. Each page gets, in this order,
// the optional frame, the page title, and per slot its picture, title and comment.
// Texts are never wrapped: a text too wide (or a comment too tall) is printed in a
// proportionally smaller font, each text starting again from its own size.
//
// The job says nothing itself: its report tells of an empty current page in
// single-page mode and of pictures printed from the slot's copy. Every other
// step that fails is passed over and the job goes on.
class PrintJob
{
public:
    PrintJob(const Album &album, PrintCanvas &canvas);

    // The work folder holds the slots' work pictures and the temporary print file.
    void setWorkFolder(const QString &folder) { m_workFolder = folder; }
    // The page shown in the middle of the page view: printed when not all pages are.
    void setCurrentPage(int page) { m_currentPage = page; }
    // Shows the pages being drawn, and lets the user stop the job; none by default.
    void setProgress(BatchProgress *progress) { m_progress = progress; }

    // Runs the job. Pictures are decoded from the slots' work pictures, upright, at
    // the size their rectangle takes on paper at 360 pixels an inch (or the
    // device's resolution when coarser; never beyond their own size): as sharp as
    // paper shows, and no needless full decode. Texts and lines are drawn at the
    // device's resolution. A cancel through the progress leaves the document
    // unended (Outcome::Cancelled).
    PrintReport printAlbum(const PrintOptions &options);

private:
    // The lines a comment prints as: the comment goes through "alb.tmp" in the
    // work folder as one comment block of the album file and is read back with the
    // album file's value reader, so the reader's rules show in the print (blanks at
    // the start of the first line go, "," and "，" come back). Reading always ends,
    // at "[End]" or at the end of the text.
    QStringList commentLines(const QString &comment) const;

    // Where slot position k's picture lands on paper, for a picture of that natural
    // pixel size: twice its place in the slot frame, keeping its proportions.
    static QRectF pictureRect(int position, QSize natural);

    void drawPage(int page, const PrintOptions &options);
    void drawPicture(int slot);
    // Sets the canvas's font size for the text: the start size, made smaller to
    // fit the width (and, when height > 0, the height). False when no size fits.
    bool fitText(const QString &text, double startSize, double width, double height = 0);
    QSize naturalSize(int slot) const;
    QImage printImage(int slot, const QRectF &rect, QSize natural);
    QString workPicturePath(int slot) const;

    // The pictures one copy draws, in drawing order, and what each decodes at.
    struct PlannedPicture
    {
        int slot = 0;
        QString path;
        QSize bound;
    };
    // The pictures of each page, in drawing order.
    QList<QList<PlannedPicture>> planPictures(const QList<int> &pages) const;
    static QImage decodePlanned(const PlannedPicture &planned);
    QSize decodeBound(const QRectF &rect, QSize natural) const;
    // The decoded picture for the slot about to be drawn; nothing when none was
    // planned for it.
    std::optional<QImage> takeDecoded(int slot);

    // The pages' pictures decoded ahead of the page being drawn, and the plan
    // and pictures of that page (see printAlbum); these live only while
    // printAlbum runs.
    std::unique_ptr<BatchRunner<QList<QImage>>> m_decoded;
    QList<PlannedPicture> m_pagePlan;
    QList<QImage> m_pagePictures;
    QList<int> m_unreadable;
    QList<int> m_passedOver;
    BatchProgress *m_progress = nullptr;
    bool m_deviceFailed = false;

    const Album &m_album;
    PrintCanvas &m_canvas;
    QString m_workFolder;
    int m_currentPage = 0;
    bool m_pageDrawn = false;
};

} // namespace rumika
