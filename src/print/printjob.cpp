#include "print/printjob.h"

#include "album/album.h"
#include "album/albumfile.h"
#include "platform/valuereader.h"
#include "pictures/sheetlayout.h"
#include "pictures/picturefile.h"
#include "pictures/slotgeometry.h"
#include "platform/textcodec.h"
#include "print/copies.h"
#include "print/printcanvas.h"

#include <QDir>
#include <cmath>

namespace rumika {

namespace {

// Paper is A4 and a page sheet a quarter of it: every sheet millimetre is two on paper.
constexpr double PaperScale = 2.0;

// The frame around the printable area lies 1 mm inside every edge of it.
constexpr double FrameInset = 1;

const QString TemporaryFileName = QStringLiteral("alb.tmp");

// How many pages have their pictures decoded ahead of the page being drawn, side
// by side (on fewer threads on a single core). A page's pictures take about
// 25 MB at the print resolution, so the job holds three pages at most; two
// decoders keep up with the device, which takes about as long over the page in
// hand as one decoder over the next.
constexpr int DecodedAhead = 2;

// Paper shows no more than this: a picture decoded finer only makes the job
// larger and slower, however fine the device's own dots are.
constexpr double PicturePixelsPerInch = 360;

} // namespace

PrintJob::PrintJob(const Album &album, PrintCanvas &canvas)
    : m_album(album)
    , m_canvas(canvas)
{
}

PrintReport PrintJob::printAlbum(const PrintOptions &options)
{
    PrintReport report;
    m_canvas.setUp(options.blackAndWhite);
    m_pageDrawn = false;
    m_deviceFailed = false;
    m_unreadable.clear();
    m_passedOver.clear();

    // The pages are drawn once: the copies are the print server's business,
    // which makes them from the one document without drawing anything again.
    const long long copyCount = options.copies;
    report.copies = std::max(copyCount, 0LL);

    QList<int> pages;
    bool currentPageEmpty = false;
    for (int page = 0; page < PageCount && copyCount > 0; ++page) {
        if (!options.allPages && page != m_currentPage)
            continue;
        if (m_album.pageHasContent(page))
            pages.append(page);
        else if (!options.allPages)
            currentPageEmpty = true;
    }

    // The pictures of each page are decoded on the batch runner while earlier
    // pages are drawn; the batch counts the pages for the progress display, and
    // its cancel ends the job before the document is ended.
    const QList<QList<PlannedPicture>> plan = planPictures(pages);
    m_decoded = std::make_unique<BatchRunner<QList<QImage>>>(
        plan.size(), DecodedAhead, m_progress, [plan](qsizetype i) {
            QList<QImage> images;
            for (const PlannedPicture &planned : plan.at(i))
                images.append(decodePlanned(planned));
            return images;
        });

    bool cancelled = false;
    for (const int page : pages) {
        std::optional<QList<QImage>> images = m_decoded->next();
        if (!images) {
            cancelled = true;
            break;
        }
        m_pagePictures = *images;
        m_pagePlan = plan.value(m_decoded->taken() - 1);
        drawPage(page, options);
    }
    m_decoded.reset();
    m_pagePictures.clear();
    m_pagePlan.clear();

    if (cancelled) {
        // The document is never ended: whatever the device holds of it is
        // thrown away by the caller, and nothing is told.
        report.outcome = PrintReport::Outcome::Cancelled;
        return report;
    }
    // A job without a drawn page never started a document, so it yields no sheet.
    if (m_pageDrawn)
        m_canvas.end();

    // Only the page the user asked for is worth a word; empty pages among all
    // pages are simply not printed.
    if (m_pageDrawn)
        report.outcome =
            m_deviceFailed ? PrintReport::Outcome::DeviceFailed : PrintReport::Outcome::PagesDrawn;
    else if (currentPageEmpty)
        report.outcome = PrintReport::Outcome::CurrentPageEmpty;
    report.picturesPrintedFromScreen = m_unreadable;
    report.picturesPassedOver = m_passedOver;
    return report;
}

QImage PrintJob::decodePlanned(const PlannedPicture &planned)
{
    if (planned.bound.isEmpty())
        return QImage();
    return decodePicture(planned.path, PictureRoute::Loader, planned.bound);
}

QList<QList<PrintJob::PlannedPicture>> PrintJob::planPictures(const QList<int> &pages) const
{
    // The same pages and slots, in the same order, as the drawing loop visits.
    QList<QList<PlannedPicture>> plan;
    for (const int page : pages) {
        QList<PlannedPicture> pictures;
        for (int position = 0; position < SlotsPerPage && !m_workFolder.isEmpty(); ++position) {
            const int slot = slotOf(page, position);
            if (!m_album.hasPicture(slot) || m_album.pictureUnreadable(slot))
                continue;
            const QSize natural = naturalSize(slot);
            const QRectF rect = pictureRect(position, natural);
            if (rect.isEmpty())
                continue;
            pictures.append({slot, workPicturePath(slot), decodeBound(rect, natural)});
        }
        plan.append(pictures);
    }
    return plan;
}

std::optional<QImage> PrintJob::takeDecoded(int slot)
{
    for (qsizetype i = 0; i < m_pagePlan.size() && i < m_pagePictures.size(); ++i) {
        if (m_pagePlan.at(i).slot == slot)
            return m_pagePictures.at(i);
    }
    return std::nullopt;
}

void PrintJob::drawPage(int page, const PrintOptions &options)
{
    if (m_pageDrawn)
        m_canvas.newPage();
    else
        m_deviceFailed = !m_canvas.begin();
    m_pageDrawn = true;

    const QSizeF printable = m_canvas.printableSize();
    const double width = printable.width();

    if (options.frame) {
        m_canvas.drawRect(
            QRectF(FrameInset, FrameInset, width - 2 * FrameInset, printable.height() - 2 * FrameInset));
    }

    // Page titles are printed in the album font on every sheet, like the rest of
    // the page's texts.
    const QString fontName = m_album.fontName();
    const double size = m_album.fontSize();
    m_canvas.setFontName(fontName);

    // The page title keeps a margin of twice its left offset on the right as well.
    const QRectF pageTitleBox = sheetlayout::PageTitleRect;
    const QString pageTitle = m_album.pageTitle(page);
    if (!pageTitle.isEmpty() && fitText(pageTitle, 1.5 * size, width - 4 * pageTitleBox.left()))
        m_canvas.drawText(PaperScale * pageTitleBox.topLeft(), pageTitle);

    // The laid-out boxes are printed: a comment box enlarged for editing never is.
    for (int position = 0; position < SlotsPerPage; ++position) {
        const int slot = slotOf(page, position);
        if (m_album.pictureUnreadable(slot)) {
            if (!m_passedOver.contains(slot))
                m_passedOver.append(slot);
        } else if (m_album.hasPicture(slot)) {
            drawPicture(slot);
        }

        m_canvas.setFontName(fontName);

        // Slot titles and comments may run to the right edge of the printable area.
        const QRectF titleBox = sheetlayout::titleRect(position);
        const QString title = m_album.slotTitle(slot);
        if (!title.isEmpty() && fitText(title, 1.2 * size, width - PaperScale * titleBox.left()))
            m_canvas.drawText(PaperScale * titleBox.topLeft(), title);

        const QRectF commentBox = sheetlayout::commentRect(position);
        const QString comment = m_album.comment(slot);
        if (!comment.isEmpty()
            && fitText(comment, size, width - PaperScale * commentBox.left(),
                       PaperScale * commentBox.height())) {
            QPointF at = PaperScale * commentBox.topLeft();
            const double step = m_canvas.lineHeight();
            for (const QString &line : commentLines(comment)) {
                m_canvas.drawText(at, line);
                at.ry() += step;
            }
        }
    }
}

bool PrintJob::fitText(const QString &text, double startSize, double width, double height)
{
    m_canvas.setFontSize(startSize);
    QSizeF extent = m_canvas.textExtent(text);
    if (extent.width() > width) {
        const double smaller = m_canvas.fontSize() * width / extent.width();
        // No room at all on a printer with a very narrow printable area.
        if (!(smaller > 0))
            return false;
        m_canvas.setFontSize(smaller);
        extent = m_canvas.textExtent(text);
    }
    if (height > 0 && extent.height() > height)
        m_canvas.setFontSize(m_canvas.fontSize() * height / extent.height());
    return true;
}

QStringList PrintJob::commentLines(const QString &comment) const
{
    const QStringList block = albumescape::commentBlockLines(comment);
    QString text;
    bool throughFile = false;
    if (!m_workFolder.isEmpty()) {
        const QString path = QDir(m_workFolder).filePath(TemporaryFileName);
        throughFile = writeTextFile(path, block) && readTextFile(path, &text);
    }
    // A file step that failed must not print the leftover file of an earlier
    // comment: the same block is then read back from memory, with the same codec,
    // so the comment prints exactly as the file would have given it.
    if (!throughFile)
        text = cp932::decode(cp932::encodeLines(block));

    QStringList lines;
    ValueReader reader(text);
    // "[End]" may never come (a first line starting with a double quote runs the
    // reader past it); the end of the text then ends the comment.
    while (const std::optional<QString> value = reader.next()) {
        if (*value == albumescape::End)
            break;
        lines.append(albumescape::unescapeValue(*value));
    }
    return lines;
}

QRectF PrintJob::pictureRect(int position, QSize natural)
{
    if (natural.isEmpty())
        return QRectF();
    // The picture's place in the frame is the one the slot shows it at.
    const QRectF place = slotPictureRectMm(natural);
    const QRectF frame = sheetlayout::frameRect(position);
    const double width = PaperScale * place.width();
    return QRectF(PaperScale * (frame.left() + place.left()), PaperScale * (frame.top() + place.top()), width,
                  width * natural.height() / natural.width());
}

QString PrintJob::workPicturePath(int slot) const
{
    return QDir(m_workFolder).filePath(QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0')));
}

QSize PrintJob::naturalSize(int slot) const
{
    QSize natural = m_album.naturalSize(slot);
    if (natural.isEmpty() && !m_workFolder.isEmpty()) {
        if (const auto info = probePicture(workPicturePath(slot), PictureRoute::Loader))
            natural = info->size;
    }
    if (natural.isEmpty())
        natural = m_album.picture(slot).size();
    return natural;
}

void PrintJob::drawPicture(int slot)
{
    const QSize natural = naturalSize(slot);
    const QRectF rect = pictureRect(positionOfSlot(slot), natural);
    if (rect.isEmpty())
        return;
    const QImage image = printImage(slot, rect, natural);
    if (!image.isNull())
        m_canvas.drawImage(rect, image);
}

QSize PrintJob::decodeBound(const QRectF &rect, QSize natural) const
{
    // Decoded at the size the rectangle takes on paper at 360 pixels an inch (or
    // the device's own resolution, when that is coarser), never beyond the
    // picture's own size: enlarging is the device's business.
    const QSizeF dpi = m_canvas.resolution();
    const double across = std::min(dpi.width(), PicturePixelsPerInch);
    const double down = std::min(dpi.height(), PicturePixelsPerInch);
    const QSize needed(int(std::ceil(rect.width() * across / 25.4)),
                       int(std::ceil(rect.height() * down / 25.4)));
    return needed.boundedTo(natural);
}

QImage PrintJob::printImage(int slot, const QRectF &rect, QSize natural)
{
    // The batch has decoded it already (see printAlbum); a picture it did not
    // plan (no work folder) is decoded here.
    QImage image;
    if (std::optional<QImage> decoded = takeDecoded(slot)) {
        image = *decoded;
    } else {
        const QSize bound = decodeBound(rect, natural);
        if (!m_workFolder.isEmpty() && !bound.isEmpty())
            image = decodePicture(workPicturePath(slot), PictureRoute::Loader, bound);
    }
    // A work picture gone missing still leaves the copy the slot shows.
    if (image.isNull()) {
        image = m_album.picture(slot);
        if (!m_unreadable.contains(slot))
            m_unreadable.append(slot);
    }
    return image;
}

} // namespace rumika
