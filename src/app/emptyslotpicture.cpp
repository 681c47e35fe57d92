#include "app/emptyslotpicture.h"

#include <QFont>
#include <QPainter>

namespace rumika {

QImage emptySlotPicture()
{
    static const QImage picture = [] {
        QImage image(236, 151, QImage::Format_RGB32);
        image.fill(QColor(0xC0, 0xC0, 0xC0));
        QPainter painter(&image);
        QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
        font.setPixelSize(16);
        // Two colours only, like the picture it stands for: no antialiased grey edges.
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QString lines[] = {QStringLiteral("ここに画像を"), QStringLiteral("ドラッグ＆ドロップ"),
                                 QStringLiteral("して下さい")};
        const int lineHeight = 26;
        const int top = (image.height() - 3 * lineHeight) / 2;
        for (int i = 0; i < 3; ++i)
            painter.drawText(QRect(0, top + i * lineHeight, image.width(), lineHeight), Qt::AlignCenter,
                             lines[i]);
        return image;
    }();
    return picture;
}

} // namespace rumika
