/*
 * Draws the print job onto a QPrinter through one QPainter left in device pixels, turning every
 * millimetre into pixels with the printer's logical dots per inch. setUp configures the printer
 * before begin opens the painter; newPage, the drawing calls and end act only while the painter is
 * active, so after a failed begin they do nothing. Font family and size live in m_font and are
 * applied on each drawText, while measurements use metrics against the printer and come back in
 * millimetres. With a null printer, measuring returns empty sizes and resolution falls back to 72
 * dpi.
 */
#include "print/printercanvas.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPrinter>
#include <algorithm>

namespace rumika {

namespace {
// Pixels times 25.4 over dpi gives millimetres: 2362 px at 300 dpi is about 200 mm.
constexpr double MmPerInch = 25.4;
}

PrinterCanvas::PrinterCanvas(QPrinter *printer, const QString &documentName)
    : m_printer(printer)
    , m_documentName(documentName)
{
}

PrinterCanvas::~PrinterCanvas()
{
    // A job left open would keep the printer busy with a document never sent.
    if (m_painter.isActive())
        m_painter.end();
}

void PrinterCanvas::setUp(bool monochrome)
{
    if (!m_printer)
        return;
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    // Positions count from the printable area's corner, as on the page sheet.
    m_printer->setFullPage(false);
    m_printer->setColorMode(monochrome ? QPrinter::GrayScale : QPrinter::Color);
    // The document holds each page once: the print server makes the copies the
    // dialog asks for, from this one document.
    m_printer->setCopyCount(1);
    if (!m_documentName.isEmpty())
        m_printer->setDocName(m_documentName);
}

bool PrinterCanvas::begin()
{
    // A second begin while a document is open returns false rather than restarting it.
    if (!m_printer || m_painter.isActive())
        return false;
    if (!m_painter.begin(m_printer))
        return false;
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    return true;
}

void PrinterCanvas::newPage()
{
    if (m_painter.isActive())
        m_printer->newPage();
}

void PrinterCanvas::end()
{
    if (m_painter.isActive())
        m_painter.end();
}

void PrinterCanvas::setFontName(const QString &name)
{
    m_font.setFamily(name);
}

void PrinterCanvas::setFontSize(double points)
{
    // A size of zero or below is ignored, so fontSize keeps reporting the size still in use.
    if (points > 0)
        m_font.setPointSizeF(points);
}

double PrinterCanvas::fontSize() const
{
    return m_font.pointSizeF();
}

QSizeF PrinterCanvas::textExtent(const QString &text) const
{
    if (!m_printer)
        return QSizeF();
    const QFontMetricsF metrics(m_font, m_printer);
    // Removing "\r" makes CRLF text split into the same lines as LF text; a trailing "\n" yields
    // an empty last line that still counts toward the height.
    const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QSizeF dpi = resolution();
    // "a\nb" has two lines, so its height is twice the line spacing, converted to millimetres.
    return QSizeF(widest * MmPerInch / dpi.width(),
                  lines.size() * metrics.lineSpacing() * MmPerInch / dpi.height());
}

double PrinterCanvas::lineHeight() const
{
    if (!m_printer)
        return 0;
    return QFontMetricsF(m_font, m_printer).lineSpacing() * MmPerInch / resolution().height();
}

void PrinterCanvas::drawText(QPointF topLeft, const QString &line)
{
    if (!m_painter.isActive())
        return;
    m_painter.setFont(m_font);
    m_painter.setPen(Qt::black);
    const QFontMetricsF metrics(m_font, m_printer);
    const QPointF at = toDevice(topLeft);
    // QPainter places the baseline at the given y, so adding the ascent puts the top of the line
    // at topLeft.
    m_painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), line);
}

void PrinterCanvas::drawRect(const QRectF &rect)
{
    if (!m_painter.isActive())
        return;
    // Width 0 is a cosmetic pen: one device pixel, whatever the resolution.
    QPen pen(Qt::black);
    pen.setWidth(0);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(toDevice(rect));
}

void PrinterCanvas::drawImage(const QRectF &rect, const QImage &image)
{
    if (m_painter.isActive() && !image.isNull())
        m_painter.drawImage(toDevice(rect), image);
}

QSizeF PrinterCanvas::printableSize() const
{
    if (!m_printer)
        return QSizeF();
    // The printable area in device pixels, in millimetres at the device's resolution.
    const QSizeF dpi = resolution();
    return QSizeF(m_printer->width() * MmPerInch / dpi.width(),
                  m_printer->height() * MmPerInch / dpi.height());
}

QSizeF PrinterCanvas::resolution() const
{
    // The 72 dpi fallback keeps the millimetre conversions free of division by zero.
    if (!m_printer)
        return QSizeF(72, 72);
    return QSizeF(m_printer->logicalDpiX(), m_printer->logicalDpiY());
}

QPointF PrinterCanvas::toDevice(QPointF mm) const
{
    const QSizeF dpi = resolution();
    // 10 mm at 1200 dpi becomes 10 × 1200 / 25.4 ≈ 472.4 px.
    return QPointF(mm.x() * dpi.width() / MmPerInch, mm.y() * dpi.height() / MmPerInch);
}

QRectF PrinterCanvas::toDevice(const QRectF &mm) const
{
    // Converting both corners scales width and height by their own axis's dpi.
    return QRectF(toDevice(mm.topLeft()), toDevice(mm.bottomRight()));
}

} // namespace rumika
