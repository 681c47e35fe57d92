#pragma once

#include "album/album.h"
#include "platform/files.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <array>
#include <optional>

namespace rumika {

// A slot's work picture is a second name of its stored file, and its recovery
// copy keeps a third: another program that rewrites the stored photo in place
// (an editor saving over it, rather than replacing it) changes the album's
// picture under all three names at once. This notices such a rewrite, a moment
// after the writing stops, by the file's size and time while it stays the same
// file, and says so: the window then takes the new picture as the user's own,
// shown, printed and saved like any other. The program's own changes replace
// work pictures by other files, and are no rewrite.
class PictureWatch : public QObject
{
    Q_OBJECT
public:
    PictureWatch(const Album &album, const QString &workFolder, QObject *parent = nullptr);

    // How long the file must stay unchanged before it is taken.
    static constexpr int SettleMs = 400;

Q_SIGNALS:
    void rewritten(int slot);

private:
    struct Seen
    {
        FileIdentity file;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Seen &) const = default;
    };
    static std::optional<Seen> look(const QString &path);
    void follow(int slot);
    void settle();

    const Album &m_album;
    QString m_workFolder;
    QFileSystemWatcher m_watcher;
    std::array<std::optional<Seen>, SlotCount> m_seen;
    QSet<int> m_changing;
    QTimer m_settle;
};

} // namespace rumika
