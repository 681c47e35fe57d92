/*
 * Shows one picture alone on a black background, scaled to the window. Each resize recomputes the
 * picture's rectangle from the window size and the picture's natural size, the paint draws the
 * image into that rectangle, and a click inside it accepts the dialog.
 */
#include "app/fullscreenview.h"

#include "pictures/fit.h"
#include "platform/units.h"

#include <QMouseEvent>
#include <QPainter>

namespace rumika {

FullScreenView::FullScreenView(const QImage &image, QSize naturalSize, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_image(image)
    , m_naturalSize(naturalSize)
{
    setWindowTitle(QStringLiteral("Form2"));
    setAccessibleName(QStringLiteral("写真の全画面表示"));
    setAccessibleDescription(QStringLiteral("Escキーか写真のクリックで戻ります"));
    setModal(true);
    // Closing only hides the dialog; it is not deleted on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
}

void FullScreenView::fit()
{
    // A window almost closed to nothing keeps the last fit.
    if (width() < units::twipsToPx(100) || height() < units::twipsToPx(100))
        return;
    // The same rectangle is used for both drawing and hit-testing clicks.
    m_pictureRect = fitPicture(QSizeF(size()), QSizeF(m_naturalSize)).toRect();
    update();
}

void FullScreenView::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fit();
}

void FullScreenView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_pictureRect, m_image);
}

void FullScreenView::mousePressEvent(QMouseEvent *event)
{
    // Clicks on the black margin around the picture do nothing.
    if (m_pictureRect.contains(event->position().toPoint()))
        accept();
}

} // namespace rumika
