/*
 * Records drawing calls into a list of sheets from a successful begin() until end(); calls outside
 * that window are dropped. Text is measured with QFontMetricsF against a one-pixel image that only
 * carries the resolution, and the results in dots are turned into millimetres.
 */
#include "recordingcanvas.h"

#include <QFontMetricsF>
#include <algorithm>

namespace rumika {

RecordingCanvas::RecordingCanvas(QSizeF printable, double dotsPerInch)
    : m_printable(printable)
    , m_dpi(dotsPerInch)
    , m_device(1, 1, QImage::Format_RGB32)
{
    // Qt images keep their resolution per metre: 600 dpi / 0.0254 is 23622.05, rounded to 23622.
    const int dotsPerMetre = int(dotsPerInch / 0.0254 + 0.5);
    m_device.setDotsPerMeterX(dotsPerMetre);
    m_device.setDotsPerMeterY(dotsPerMetre);
}

const RecordingCanvas::Text *RecordingCanvas::findText(int sheet, const QString &text) const
{
    // A sheet outside the recorded ones gives nullptr. The pointer returned stays valid only while
    // m_sheets is not changed.
    if (sheet < 0 || sheet >= m_sheets.size())
        return nullptr;
    for (const Text &t : m_sheets.at(sheet).texts) {
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

void RecordingCanvas::setUp(bool monochrome)
{
    m_setUp = true;
    m_monochrome = monochrome;
}

bool RecordingCanvas::begin()
{
    // A broken canvas starts nothing, so no sheet is added and every later draw is dropped.
    if (m_broken)
        return false;
    m_begun = true;
    m_sheets.append(Sheet());
    return true;
}

void RecordingCanvas::newPage()
{
    if (active())
        m_sheets.append(Sheet());
}

void RecordingCanvas::end()
{
    // An end() before any begin() is ignored. Once ended, active() stays false, so a second
    // begin() adds a sheet that receives nothing.
    if (m_begun)
        m_ended = true;
}

void RecordingCanvas::setFontName(const QString &name)
{
    m_font.setFamily(name);
}

void RecordingCanvas::setFontSize(double points)
{
    // Zero or negative sizes leave the previous size in place.
    if (points > 0)
        m_font.setPointSizeF(points);
}

double RecordingCanvas::fontSize() const
{
    return m_font.pointSizeF();
}

QSizeF RecordingCanvas::textExtent(const QString &text) const
{
    const QFontMetricsF metrics(m_font, &m_device);
    // CR is dropped so CRLF text counts as LF lines; empty text is one empty line, giving width 0
    // and the height of one line.
    const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const double mmPerDot = 25.4 / m_dpi;
    return QSizeF(widest * mmPerDot, lines.size() * metrics.lineSpacing() * mmPerDot);
}

double RecordingCanvas::lineHeight() const
{
    return QFontMetricsF(m_font, &m_device).lineSpacing() * 25.4 / m_dpi;
}

void RecordingCanvas::drawText(QPointF topLeft, const QString &line)
{
    // The font name and size are those in force when the text is drawn, not when the sheet began.
    if (active())
        m_sheets.last().texts.append(Text{line, topLeft, m_font.family(), m_font.pointSizeF()});
}

void RecordingCanvas::drawRect(const QRectF &rect)
{
    if (active())
        m_sheets.last().rects.append(rect);
}

void RecordingCanvas::drawImage(const QRectF &rect, const QImage &image)
{
    // Only the pixel size is kept, not the pixels.
    if (active())
        m_sheets.last().images.append(Image{rect, image.size()});
}

} // namespace rumika
