#include "album/picturewatch.h"

#include "album/workfiles.h"

#include <QFileInfo>

namespace rumika {

PictureWatch::PictureWatch(const Album &album, const QString &workFolder, QObject *parent)
    : QObject(parent)
    , m_album(album)
    , m_workFolder(workFolder)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &PictureWatch::settle);
    connect(&album, &Album::pictureChanged, this, &PictureWatch::follow);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        bool number = false;
        const int slot = QFileInfo(path).fileName().toInt(&number);
        if (!number || slot < 0 || slot >= SlotCount)
            return;
        // A writer sends many changes; the file is looked at once it is quiet.
        m_changing.insert(slot);
        m_settle.start();
    });
    for (int s = 0; s < SlotCount; ++s)
        follow(s);
}

std::optional<PictureWatch::Seen> PictureWatch::look(const QString &path)
{
    const std::optional<FileIdentity> file = fileIdentity(path);
    if (!file)
        return std::nullopt;
    const QFileInfo info(path);
    return Seen{*file, info.size(), info.lastModified()};
}

void PictureWatch::follow(int slot)
{
    const QString path = workPicturePath(m_workFolder, slot);
    m_seen.at(slot) = m_album.hasPicture(slot) ? look(path) : std::nullopt;
    if (m_seen.at(slot)) {
        // A path whose file was replaced is followed anew: the watch holds the file, not the name.
        m_watcher.removePath(path);
        m_watcher.addPath(path);
    } else {
        m_watcher.removePath(path);
    }
}

void PictureWatch::settle()
{
    const QSet<int> changing = std::exchange(m_changing, {});
    for (int slot : changing) {
        const std::optional<Seen> before = m_seen.at(slot);
        const std::optional<Seen> now = look(workPicturePath(m_workFolder, slot));
        if (!before || !now || now->file != before->file || !m_album.hasPicture(slot)) {
            // Gone, or another file under the name: the program's own doing,
            // which tells the album itself.
            follow(slot);
            continue;
        }
        if (now == before)
            continue;
        m_seen.at(slot) = now;
        Q_EMIT rewritten(slot);
    }
}

} // namespace rumika
