#include "album/pictureloading.h"

#include "album/album.h"
#include "album/workfiles.h"
#include "pictures/picturefile.h"
#include "pictures/picturekind.h"
#include "pictures/slotgeometry.h"
#include "pictures/slotpictureloader.h"
#include "pictures/thumbnailcache.h"
#include "platform/batchrunner.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace rumika {

// One slot's picture decoded in the background, with the file it came from.
struct PictureLoading::ThumbnailToWrite
{
    QString picture; // the album's own file of the picture
    qint64 mtime = 0;
    int size = 0;
    QImage upright;
    QSize naturalSize;
};

struct PictureLoading::DecodedSlot
{
    std::optional<FileIdentity> file; // empty: the work picture was gone
    int copyFailedFor = -1;           // the slot whose copy from another disk failed
    QImage image;                     // null: it could not be decoded
    QSize naturalSize;
    // A thumbnail for the desktop's cache, made from the decode, written once
    // every picture is in.
    std::optional<ThumbnailToWrite> toCache;
};

PictureLoading::PictureLoading(const Context &context)
    : m_context(context)
{
}

PictureLoading::~PictureLoading() = default;

void PictureLoading::start(const QString &albumName, const QString &albumFilesFolder,
                           const QList<int> &slotNumbers, const QSet<int> &copiesBehind)
{
    stop();
    m_copiesBehind = copiesBehind;
    // The slots in view first, then the rest in slot order.
    QList<int> order;
    const QList<int> firstSlots = m_context.slotsInView ? m_context.slotsInView() : QList<int>();
    for (int s : firstSlots)
        if (slotNumbers.contains(s) && !order.contains(s))
            order.append(s);
    for (int s : slotNumbers)
        if (!order.contains(s))
            order.append(s);
    if (m_held) {
        m_heldStart = HeldStart{order, albumName, albumFilesFolder};
        return;
    }
    decodeInBackground(order, albumName, albumFilesFolder);
}

void PictureLoading::hold()
{
    m_held = true;
}

void PictureLoading::release()
{
    m_held = false;
    if (std::optional<HeldStart> start = std::exchange(m_heldStart, std::nullopt))
        decodeInBackground(start->slotNumbers, start->albumName, start->albumFilesFolder);
}

void PictureLoading::stop()
{
    m_heldStart.reset();
    m_decoding.reset();
    m_copiesBehind.clear();
    m_failedSlots.clear();
    m_thumbnailsToWrite.clear();
}

void PictureLoading::waitForCopies()
{
    release();
    if (copyingPictures())
        waitForPictures();
}

void PictureLoading::waitForPictures(Wait wait)
{
    // Whoever waits for the pictures wants them now.
    release();
    // A loop of its own that sleeps until something happens: processEvents
    // with a time limit never waits for events and would keep a core busy,
    // taking it from the decoding it waits for.
    QEventLoop loop;
    QTimer look;
    look.setInterval(10);
    const auto busy = [this, wait] {
        return m_decoding
            || (wait == Wait::ThumbnailsToo && (m_writingThumbnails || !m_thumbnailsToWrite.isEmpty()));
    };
    QObject::connect(&look, &QTimer::timeout, &loop, [&busy, &loop] {
        if (!busy())
            loop.quit();
    });
    look.start();
    if (busy())
        loop.exec();
}

void PictureLoading::decodeInBackground(const QList<int> &slotNumbers, const QString &name,
                                        const QString &folder)
{
    const QString workFolder = m_context.workFolder;
    const qreal dpr = m_context.devicePixelRatio;
    const QSet<int> copiesBehind = m_copiesBehind;
    const auto decode = [slotNumbers, workFolder, folder, dpr, copiesBehind](qsizetype i) {
        DecodedSlot decoded;
        const int slot = slotNumbers.at(i);
        const QString stored = folder + u'/' + slotFileName(slot);
        const QString work = workPicturePath(workFolder, slot);
        bool copied = false;
        if (copiesBehind.contains(slot)) {
            // The copy takes the work picture's name only where there is none
            // yet: a picture the user put into the slot meanwhile stays.
            const QString temporary = copyTemporaryPath(workFolder, slot);
            copied = copyFileReplacing(stored, temporary) && addSecondName(temporary, work);
            QFile::remove(temporary);
            if (!copied && !QFileInfo::exists(work)) {
                decoded.copyFailedFor = slot;
                return decoded;
            }
        }
        // The file is held open while it is read, and known by what it is,
        // not by its name: a picture exchanged meanwhile takes its file along,
        // and the result finds the slot that holds that file at the end.
        QFile file(work);
        if (!file.open(QIODevice::ReadOnly))
            return decoded; // the slot is seen to at the end
        decoded.file = fileIdentity(file.handle());
        if (!decoded.file)
            return decoded;
        const QString path = QStringLiteral("/proc/self/fd/%1").arg(file.handle());
        const PictureRoute route = isPngFile(path) ? PictureRoute::Png : PictureRoute::Loader;
        // The album's own file (the same file as the work picture, or the one
        // just copied, unless a slot exchange came between) names the picture
        // in the desktop's thumbnail cache, by its own time.
        const std::optional<qint64> storedTime = modifiedSeconds(stored);
        const bool sameFile = (copied || fileIdentity(stored) == decoded.file) && storedTime;
        const std::optional<PictureInfo> info = probePicture(path, route);
        const QSize bound = info ? slotDecodeBound(info->size, dpr) : QSize();
        const int size = thumbnails::sizeFor(bound);
        if (info && sameFile && size > 0) {
            decoded.naturalSize = info->size;
            QImage thumbnail;
            if (std::optional<QImage> cached = thumbnails::read(stored, size, info->size)) {
                thumbnail = std::move(*cached);
            } else {
                thumbnail = decodePicture(path, route, QSize(size, size));
                if (!thumbnail.isNull())
                    decoded.toCache = ThumbnailToWrite{stored, *storedTime, size, thumbnail, info->size};
            }
            if (!thumbnail.isNull())
                decoded.image = thumbnail.size() == bound
                    ? thumbnail
                    : thumbnail.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            return decoded;
        }
        if (std::optional<SlotPictureData> picture = loadSlotPicture(path, route, dpr)) {
            decoded.image = std::move(picture->image);
            decoded.naturalSize = picture->naturalSize;
        }
        return decoded;
    };
    // Each result is small (a slot's worth of pixels): every slot may start.
    m_decoding = std::make_unique<BatchRunner<DecodedSlot>>(slotNumbers.size(), int(slotNumbers.size()),
                                                            nullptr, decode);
    m_decoding->runInBackground(
        [this](qsizetype, DecodedSlot &&decoded) {
            Album &album = *m_context.album;
            if (decoded.toCache)
                m_thumbnailsToWrite.append(std::move(*decoded.toCache));
            if (decoded.copyFailedFor >= 0) {
                // The work folder took no copy (a full disk): the slot keeps
                // its picture unshown, and a save leaves the stored file.
                const int s = decoded.copyFailedFor;
                if (album.hasPicture(s) && album.picture(s).isNull() && !album.pictureUnreadable(s)
                    && !QFileInfo::exists(workPicturePath(m_context.workFolder, s))) {
                    const bool edited = album.isEdited();
                    album.setUnreadablePicture(s, QString());
                    album.setEdited(edited);
                    m_failedSlots.append(s);
                }
                return;
            }
            if (!decoded.file)
                return;
            // The slot that still waits for this very file: slots exchanged
            // meanwhile took their files along, and an edited slot has its
            // picture already.
            for (int s = 0; s < SlotCount; ++s) {
                if (!album.hasPicture(s) || album.pictureUnreadable(s) || !album.picture(s).isNull()
                    || fileIdentity(workPicturePath(m_context.workFolder, s)) != decoded.file)
                    continue;
                const bool edited = album.isEdited();
                if (decoded.image.isNull()) {
                    album.setUnreadablePicture(s, pictureKindName(workPicturePath(m_context.workFolder, s)));
                    m_failedSlots.append(s);
                } else {
                    album.setPicture(s, decoded.image, decoded.naturalSize);
                }
                // Pixels arriving are no edit of the user's.
                album.setEdited(edited);
                break;
            }
        },
        [this, name] {
            // Deleting the batch from within its own hand-over is left to the
            // event loop.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, alive = std::weak_ptr<int>(m_alive), batch = m_decoding.get(), name] {
                    if (alive.expired() || m_decoding.get() != batch)
                        return;
                    m_decoding.reset();
                    m_copiesBehind.clear();
                    decodeWaitingSlots();
                    writeThumbnailsInBackground(std::exchange(m_thumbnailsToWrite, {}));
                    std::sort(m_failedSlots.begin(), m_failedSlots.end());
                    if (!m_failedSlots.isEmpty() && picturesFailed)
                        picturesFailed(name, std::exchange(m_failedSlots, {}));
                },
                Qt::QueuedConnection);
        });
}

void PictureLoading::writeThumbnailsInBackground(QList<ThumbnailToWrite> pending)
{
    // Writes of an earlier opening still going on are rare (two openings
    // within a moment); they stop, and their pictures are cached next time.
    m_writingThumbnails.reset();
    const qsizetype count = pending.size();
    if (count == 0)
        return;
    const auto write = [pending = std::move(pending)](qsizetype i) {
        const ThumbnailToWrite &t = pending.at(i);
        thumbnails::write(t.picture, t.mtime, t.size, t.upright, t.naturalSize);
        return true;
    };
    m_writingThumbnails = std::make_unique<BatchRunner<bool>>(count, int(count), nullptr, write);
    m_writingThumbnails->runInBackground({}, [this] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = std::weak_ptr<int>(m_alive), batch = m_writingThumbnails.get()] {
                if (!alive.expired() && m_writingThumbnails.get() == batch)
                    m_writingThumbnails.reset();
            },
            Qt::QueuedConnection);
    });
}

void PictureLoading::decodeWaitingSlots()
{
    // A slot may still wait when its work picture was between two names as a
    // task looked for it (two slots exchanging pictures on a file system that
    // cannot swap two names in one step). Such slots are rare and few: they are
    // read here, and one that cannot be read is empty.
    Album &album = *m_context.album;
    for (int s = 0; s < SlotCount; ++s) {
        if (!album.hasPicture(s) || album.pictureUnreadable(s) || !album.picture(s).isNull())
            continue;
        const QString path = workPicturePath(m_context.workFolder, s);
        const PictureRoute route = isPngFile(path) ? PictureRoute::Png : PictureRoute::Loader;
        const bool edited = album.isEdited();
        if (const std::optional<SlotPictureData> picture =
                loadSlotPicture(path, route, m_context.devicePixelRatio)) {
            album.setPicture(s, picture->image, picture->naturalSize);
        } else {
            album.setUnreadablePicture(s, pictureKindName(path));
            m_failedSlots.append(s);
        }
        album.setEdited(edited);
    }
}

} // namespace rumika
