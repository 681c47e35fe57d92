#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace rumika {

// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails, as the
// freedesktop.org thumbnail specification lays it out): a PNG per picture,
// named by the MD5 of the picture's file URI, in a folder per size ("normal"
// 128, "large" 256, "x-large" 512, "xx-large" 1024 pixels on the longer side),
// valid while its "Thumb::URI" and "Thumb::MTime" keys match the file. File
// managers and photo tools share it, so a picture any of them has shown opens
// here without being decoded, and the other way round.
namespace thumbnails {

// The cache's folder ("…/thumbnails"), from XDG_CACHE_HOME or ~/.cache.
QString cacheFolder();

// The smallest thumbnail size that covers `devicePx` (the picture's place in
// device pixels), or 0 when none does.
int sizeFor(QSize devicePx);
// The size's folder name: "normal", "large", "x-large", "xx-large".
QString sizeName(int size);

// The file URI of a picture file (absolute, percent-encoded) and the path of
// its thumbnail of the size.
QByteArray uriOf(const QString &picturePath);
QString thumbnailPath(const QString &picturePath, int size);

// The picture's thumbnail of the size, when the cache holds a valid one: its
// keys name the file as it is now, it fits the size, and its proportions are
// those of `naturalSize` (the picture upright). Anything else is passed over.
std::optional<QImage> read(const QString &picturePath, int size, QSize naturalSize);

// Writes the picture's thumbnail of the size from an upright image of it at
// least that large (or the whole picture, when it is smaller), for the file as
// it was at `mtime` (the seconds of the file that was decoded): to a temporary
// name beside it, then renamed, the file private (0600) and the folders too
// (0700). A cache that cannot be written is passed over.
void write(const QString &picturePath, qint64 mtime, int size, const QImage &upright, QSize naturalSize);

} // namespace thumbnails
} // namespace rumika
