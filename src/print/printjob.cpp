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

// How many pictures are decoded ahead of the one being drawn, side by side (on
// fewer threads on a single core). On a high-resolution printer each is a full
// 24-megapixel image of 96 MB, so the job holds three at most; two decoders
// keep up with the device, which takes about as long over the picture in hand
// as one decoder over the next.
constexpr int DecodedAhead = 2;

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
    m_unreadable.clear();

    const long long copyCount = copies::toPrint(options.copies);
    report.copies = std::max(copyCount, 0LL);

    // The device spends about as long taking in a full-resolution picture (a PDF
    // file compresses each one anew) as a decoder takes to make it, so the
    // pictures are decoded on the batch runner while the pages are drawn, in the
    // order the pages below ask for them: the plan of one copy, once per copy.
    m_plan = planPictures(options);
    m_planTaken = 0;
    const QList<PlannedPicture> plan = m_plan;
    m_decoded = std::make_unique<BatchRunner<QImage>>(
        plan.size() * report.copies, DecodedAhead, nullptr, [plan](qsizetype i) {
            const PlannedPicture &planned = plan.at(i % plan.size());
            if (planned.bound.isEmpty())
                return QImage();
            return decodePicture(planned.path, PictureRoute::Loader, planned.bound);
        });

    bool currentPageEmpty = false;
    for (long long copy = 0; copy < copyCount; ++copy) {
        for (int page = 0; page < PageCount; ++page) {
            if (!options.allPages && page != m_currentPage)
                continue;
            if (m_album.pageHasContent(page))
                drawPage(page, options);
            else if (!options.allPages)
                currentPageEmpty = true;
        }
    }
    // A job without a drawn page never started a document, so it yields no sheet.
    if (m_pageDrawn)
        m_canvas.end();

    m_decoded.reset();
    m_plan.clear();

    // Only the page the user asked for is worth a word; empty pages among all
    // pages are simply not printed.
    if (m_pageDrawn)
        report.outcome = PrintReport::Outcome::PagesDrawn;
    else if (currentPageEmpty)
        report.outcome = PrintReport::Outcome::CurrentPageEmpty;
    report.picturesPrintedFromScreen = m_unreadable;
    return report;
}

QList<PrintJob::PlannedPicture> PrintJob::planPictures(const PrintOptions &options) const
{
    // The same pages and slots, in the same order, as the drawing loop visits.
    QList<PlannedPicture> plan;
    if (m_workFolder.isEmpty())
        return plan;
    for (int page = 0; page < PageCount; ++page) {
        if ((!options.allPages && page != m_currentPage) || !m_album.pageHasContent(page))
            continue;
        for (int position = 0; position < SlotsPerPage; ++position) {
            const int slot = slotOf(page, position);
            if (!m_album.hasPicture(slot))
                continue;
            const QSize natural = naturalSize(slot);
            const QRectF rect = pictureRect(position, natural);
            if (rect.isEmpty())
                continue;
            plan.append({slot, workPicturePath(slot), decodeBound(rect, natural)});
        }
    }
    return plan;
}

std::optional<QImage> PrintJob::takeDecoded(int slot)
{
    // The plan follows the drawing loop, so the next decoded picture is this
    // slot's.
    if (!m_decoded || m_plan.isEmpty() || m_planTaken >= m_decoded->count())
        return std::nullopt;
    if (m_plan.at(qsizetype(m_planTaken % m_plan.size())).slot != slot)
        return std::nullopt;
    ++m_planTaken;
    return m_decoded->next();
}

void PrintJob::drawPage(int page, const PrintOptions &options)
{
    if (m_pageDrawn)
        m_canvas.newPage();
    else
        m_canvas.begin();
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
        if (m_album.hasPicture(slot))
            drawPicture(slot);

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
    // Decoded at the size the rectangle takes on the device, never beyond the
    // picture's own size: enlarging is the device's business.
    const QSizeF dpi = m_canvas.resolution();
    const QSize needed(int(std::ceil(rect.width() * dpi.width() / 25.4)),
                       int(std::ceil(rect.height() * dpi.height() / 25.4)));
    return needed.boundedTo(natural);
}

QImage PrintJob::printImage(int slot, const QRectF &rect, QSize natural)
{
    // The batch has normally decoded it already (see printAlbum); after a stop
    // (the program quitting) it is decoded here.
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
