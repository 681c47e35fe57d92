#include "pictures/thumbnailcache.h"

#include "platform/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QUrl>

#include <cmath>

namespace rumika::thumbnails {

namespace {

const char *const UriKey = "Thumb::URI";
const char *const MTimeKey = "Thumb::MTime";
constexpr int Sizes[] = {128, 256, 512, 1024};

// The size a thumbnail of the picture takes: the picture fitted into a square
// of the size, never enlarged.
QSize thumbnailSize(QSize naturalSize, int size)
{
    if (naturalSize.width() <= size && naturalSize.height() <= size)
        return naturalSize;
    return naturalSize.scaled(size, size, Qt::KeepAspectRatio);
}

} // namespace

QString cacheFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

int sizeFor(QSize devicePx)
{
    for (int size : Sizes)
        if (devicePx.width() <= size && devicePx.height() <= size)
            return size;
    return 0;
}

QString sizeName(int size)
{
    switch (size) {
    case 128:
        return QStringLiteral("normal");
    case 256:
        return QStringLiteral("large");
    case 512:
        return QStringLiteral("x-large");
    case 1024:
        return QStringLiteral("xx-large");
    default:
        return QString();
    }
}

QByteArray uriOf(const QString &picturePath)
{
    return QUrl::fromLocalFile(QFileInfo(picturePath).absoluteFilePath()).toEncoded();
}

QString thumbnailPath(const QString &picturePath, int size)
{
    const QByteArray md5 = QCryptographicHash::hash(uriOf(picturePath), QCryptographicHash::Md5).toHex();
    return cacheFolder() + u'/' + sizeName(size) + u'/' + QString::fromLatin1(md5) + QStringLiteral(".png");
}

std::optional<QImage> read(const QString &picturePath, int size, QSize naturalSize)
{
    const std::optional<qint64> mtime = modifiedSeconds(picturePath);
    if (!mtime || sizeName(size).isEmpty() || naturalSize.isEmpty())
        return std::nullopt;
    QImageReader reader(thumbnailPath(picturePath, size), "png");
    const QSize expected = thumbnailSize(naturalSize, size);
    const QSize stored = reader.size();
    // One pixel either way: writers round the scaled side differently.
    if (std::abs(stored.width() - expected.width()) > 1 || std::abs(stored.height() - expected.height()) > 1)
        return std::nullopt;
    // The keys are read with the pixels: the reader's own text() splits keys
    // at the colons that these keys hold.
    QImage image = reader.read();
    if (image.isNull() || image.size() != stored
        || image.text(QString::fromLatin1(UriKey)).toUtf8() != uriOf(picturePath)
        || image.text(QString::fromLatin1(MTimeKey)) != QString::number(*mtime))
        return std::nullopt;
    return image;
}

void write(const QString &picturePath, qint64 mtime, int size, const QImage &upright, QSize naturalSize)
{
    if (sizeName(size).isEmpty() || upright.isNull())
        return;
    const QSize target = thumbnailSize(naturalSize, size);
    QImage thumbnail = upright.size() == target
        ? upright
        : upright.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    thumbnail.setText(QString::fromLatin1(UriKey), QString::fromUtf8(uriOf(picturePath)));
    thumbnail.setText(QString::fromLatin1(MTimeKey), QString::number(mtime));
    thumbnail.setText(QStringLiteral("Thumb::Image::Width"), QString::number(naturalSize.width()));
    thumbnail.setText(QStringLiteral("Thumb::Image::Height"), QString::number(naturalSize.height()));
    thumbnail.setText(QStringLiteral("Software"), QStringLiteral("Rumika"));

    const QString folder = cacheFolder() + u'/' + sizeName(size);
    for (const QString &made : {cacheFolder(), folder}) {
        if (!QFileInfo::exists(made)) {
            if (!QDir().mkpath(made))
                return;
            QFile::setPermissions(made, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // Written whole under a temporary name, then put in place in one step, so
    // that another program never reads half a thumbnail.
    QTemporaryFile file(folder + QStringLiteral("/rumika-XXXXXX.png"));
    if (!file.open())
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QImageWriter writer(&file, "png");
    // Light compression: the thumbnail is written while the album opens.
    writer.setQuality(60);
    if (!writer.write(thumbnail) || !file.flush())
        return;
    file.close();
    // rename(2) replaces a stale thumbnail in the same step.
    if (renameReplacing(file.fileName(), thumbnailPath(picturePath, size)))
        file.setAutoRemove(false);
}

} // namespace rumika::thumbnails
