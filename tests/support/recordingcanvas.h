#pragma once

#include "print/printcanvas.h"

#include <QFont>
#include <QList>

namespace rumika {

// A canvas that keeps what is drawn, sheet by sheet, for the tests of the print
// job. Texts are measured with the real font at a fixed resolution, so fitting
// behaves as on paper while staying the same on every machine.
class RecordingCanvas : public PrintCanvas
{
public:
    struct Text
    {
        QString text;
        QPointF position;
        QString fontName;
        double fontSize = 0;
    };
    struct Image
    {
        QRectF rect;
        QSize size; // the pixel size of the image handed over
    };
    struct Sheet
    {
        QList<QRectF> rects;
        QList<Text> texts;
        QList<Image> images;
    };

    explicit RecordingCanvas(QSizeF printable = QSizeF(200, 287), double dotsPerInch = 600);

    // Makes begin() fail, as on a printer that cannot print.
    void setBroken(bool broken) { m_broken = broken; }

    const QList<Sheet> &sheets() const { return m_sheets; }
    bool isSetUp() const { return m_setUp; }
    bool monochrome() const { return m_monochrome; }
    bool hasEnded() const { return m_ended; }
    // The first text on a sheet that equals the given one; nullptr when none does.
    const Text *findText(int sheet, const QString &text) const;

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
    QSizeF printableSize() const override { return m_printable; }
    QSizeF resolution() const override { return QSizeF(m_dpi, m_dpi); }

private:
    bool active() const { return m_begun && !m_ended; }

    QSizeF m_printable;
    double m_dpi;
    QImage m_device; // carries the resolution text is measured at
    QFont m_font;
    QList<Sheet> m_sheets;
    bool m_broken = false;
    bool m_setUp = false;
    bool m_monochrome = false;
    bool m_begun = false;
    bool m_ended = false;
};

} // namespace rumika
