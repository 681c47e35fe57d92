/*
 * Draws the program's icon as flat shapes on a 64-unit grid at four pixel sizes and gathers them
 * into one icon, which is given to the application only while it has none.
 */
#include "app/appicon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace rumika {

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 64-unit grid onto each size: at 16 pixels the scale is 0.25, so the 52-unit
        // frame is 13 pixels wide.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0x40, 0x40));
        p.drawRoundedRect(QRectF(6, 4, 52, 56), 4, 4);
        p.setBrush(QColor(0xC0, 0xFF, 0xC0));
        p.drawRoundedRect(QRectF(10, 8, 44, 48), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(15, 13, 34, 24));
        p.setBrush(QColor(0x6E, 0xAA, 0xE6));
        p.drawRect(QRectF(17, 15, 30, 20));
        p.setBrush(QColor(0x5A, 0xAA, 0x5A));
        p.drawPolygon(QPolygonF({{17, 35}, {27, 23}, {35, 31}, {39, 27}, {47, 35}}));
        p.setBrush(QColor(0xFF, 0xDC, 0x50));
        p.drawEllipse(QPointF(41, 20), 3, 3);
        p.setBrush(QColor(0x80, 0x80, 0x80));
        p.drawRect(QRectF(15, 41, 34, 3));
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(QRectF(15, 47, 24, 3));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void giveApplicationIcon()
{
    // Leaves an icon already set alone, so repeated calls draw it only the first time.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(applicationIcon());
}

} // namespace rumika
