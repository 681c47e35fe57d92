#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace rumika {

// The one drawing surface the print job draws through. Every position and size is
// in millimetres from the top-left corner of the sheet's printable area, x to the
// right, y downwards. A printer stands behind it in the program and a recorder in
// the tests, so what lands where on paper can be checked without a printer.
//
// A step the device refuses is passed over in silence: after a failed begin()
// every later call does nothing, so a job on a missing printer prints nothing and
// reports nothing.
class PrintCanvas
{
public:
    virtual ~PrintCanvas() = default;

    // The job's own settings, on top of whatever the printer was set to: A4 paper,
    // high quality, and colour or monochrome.
    virtual void setUp(bool monochrome) = 0;

    // Starts the document with its first sheet. Nothing reaches the device before
    // this, so a job that draws no page yields no sheet. False when the device
    // cannot print.
    virtual bool begin() = 0;
    // Ends the current sheet and starts the next.
    virtual void newPage() = 0;
    // Ends the document and hands it to the device.
    virtual void end() = 0;

    virtual void setFontName(const QString &name) = 0;
    // Sizes in points. The device may adjust a size it cannot use, so callers read
    // the size back rather than assume it.
    virtual void setFontSize(double points) = 0;
    virtual double fontSize() const = 0;

    // The extent of a text in the current font: the width of its widest line and
    // the height of all its lines ("\n" separates lines).
    virtual QSizeF textExtent(const QString &text) const = 0;
    // How far one line of the current font moves the next one down.
    virtual double lineHeight() const = 0;

    // One line of text with its top-left corner at the position.
    virtual void drawText(QPointF topLeft, const QString &line) = 0;
    // A black outline, one device pixel wide.
    virtual void drawRect(const QRectF &rect) = 0;
    // The image stretched into the rectangle.
    virtual void drawImage(const QRectF &rect, const QImage &image) = 0;

    // Width and height of the printable area.
    virtual QSizeF printableSize() const = 0;
    // Device dots per inch, horizontal and vertical: pictures are decoded at the
    // size they take on the device, not larger.
    virtual QSizeF resolution() const = 0;
};

} // namespace rumika
