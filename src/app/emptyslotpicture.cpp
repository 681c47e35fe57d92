#include "platform/translation.h"
#include "app/emptyslotpicture.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <cmath>
#include <mutex>

namespace rumika {

namespace {

QImage drawEmptySlotPicture(qreal dpr)
{
    QImage image(QSize(int(std::ceil(EmptySlotPictureSize.width() * dpr)),
                       int(std::ceil(EmptySlotPictureSize.height() * dpr))),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter painter(&image);
    QFont font = designFont();
    font.setPixelSize(16);
    // Two colours only, like the picture it stands for: no antialiased grey edges.
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString lines[] = {QStringLiteral("ここに画像を"), QStringLiteral("ドラッグ＆ドロップ"),
                             QStringLiteral("して下さい")};
    const int lineHeight = 26;
    const int top = (EmptySlotPictureSize.height() - 3 * lineHeight) / 2;
    for (int i = 0; i < 3; ++i)
        painter.drawText(QRect(0, top + i * lineHeight, EmptySlotPictureSize.width(), lineHeight),
                         Qt::AlignCenter, lines[i]);
    return image;
}

} // namespace

QImage emptySlotPicture(qreal devicePixelRatio)
{
    // One picture per ratio: every empty slot of a screen shares it. The
    // start draws it on a second thread; the window's thread waits for that
    // drawing rather than drawing it again.
    static std::mutex mutex;
    static QHash<int, QImage> drawn;
    const std::lock_guard lock(mutex);
    const int key = qRound(devicePixelRatio * 100);
    auto found = drawn.find(key);
    if (found == drawn.end())
        found = drawn.insert(key, drawEmptySlotPicture(key / 100.0));
    return *found;
}

} // namespace rumika
