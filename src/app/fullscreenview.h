#pragma once

#include <QDialog>
#include <QImage>
#include <QSize>

namespace rumika {

// A picture alone on the screen, as large as the window allows, upright. Modal;
// a click on the picture or the close box ends it. It fits the picture again
// whenever its size changes.
class FullScreenView : public QDialog
{
    Q_OBJECT
public:
    FullScreenView(const QImage &image, QSize naturalSize, QWidget *parent = nullptr);

    // Where the picture stands in the window, in pixels.
    QRect pictureRect() const { return m_pictureRect; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void fit();

    QImage m_image;
    QSize m_naturalSize;
    QRect m_pictureRect;
};

} // namespace rumika
