#pragma once

#include "print/printcanvas.h"

#include <QFont>
#include <QPainter>

class QPrinter;

namespace rumika {

// The print job's canvas on a real printer (or a QPrinter writing a PDF file).
// The painter is left in device pixels and every millimetre is converted here:
// fonts then keep their real point sizes at the printer's resolution, where a
// painter scaled to millimetres would scale the point sizes a second time and lay
// text out at a tiny pixel size, with hinting errors in every advance.
class PrinterCanvas : public PrintCanvas
{
public:
    // printer may be null (no printer is installed): every step then does nothing.
    // The document name is the job's title in the print queue.
    explicit PrinterCanvas(QPrinter *printer, const QString &documentName = QStringLiteral("ルミカ"));
    ~PrinterCanvas() override;
    PrinterCanvas(const PrinterCanvas &) = delete;
    PrinterCanvas &operator=(const PrinterCanvas &) = delete;

    void setUp(bool monochrome) override;
    bool begin() override;
    void newPage() override;
    void end() override;
    void setFontName(const QString &name) override;
    void setFontSize(double points) override;
    double fontSize() const override;
    QSizeF textExtent(const QString &text) const override;
    double lineHeight() const override;
    void drawText(QPointF topLeft, const QString &line) override;
    void drawRect(const QRectF &rect) override;
    void drawImage(const QRectF &rect, const QImage &image) override;
    QSizeF printableSize() const override;
    QSizeF resolution() const override;

private:
    QPointF toDevice(QPointF mm) const;
    QRectF toDevice(const QRectF &mm) const;

    QPrinter *m_printer;
    QString m_documentName;
    QPainter m_painter;
    QFont m_font;
};

} // namespace rumika
