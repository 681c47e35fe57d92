#include "platform/workfolderlock.h"

#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace rumika {

namespace {

const QString LockName = QStringLiteral("rumika.lock");
const QString PrivatePrefix = QStringLiteral("instance-");

enum class Claim { Taken, HeldByAnother, Impossible };

struct LockOutcome
{
    Claim claim = Claim::Impossible;
    int fd = -1;
};

// Whether the open file `fd` is the one now under `path`.
bool sameFile(int fd, const QString &path)
{
    const std::optional<FileIdentity> opened = fileIdentity(fd);
    return opened && opened == fileIdentity(path);
}

// Takes the lock file at `path` for this program, making it if need be. The
// file says which program holds it (process, name, machine), for a person who
// looks; only the kernel's lock counts.
LockOutcome takeLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // A holder removes the file as it ends, still holding it: a lock then
    // taken on the file it removed is on no file of this name, and is taken
    // again on the new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return {held ? Claim::HeldByAnother : Claim::Impossible, -1};
        }
        if (sameFile(fd, path)) {
            const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
                + '\n';
            // What it says is for reading only: a file it could not be
            // written to is held all the same.
            if (::ftruncate(fd, 0) == 0) {
                [[maybe_unused]] const ssize_t written =
                    ::write(fd, holder.constData(), size_t(holder.size()));
            }
            return {Claim::Taken, fd};
        }
        ::close(fd);
    }
    return {};
}

void releaseLock(int fd, const QString &path)
{
    if (fd < 0)
        return;
    if (sameFile(fd, path))
        QFile::remove(path);
    ::close(fd);
}

// Whether a program holds the lock file at `path`; a missing one is not made.
// One that cannot be opened is taken as held: its folder is not this
// program's to remove.
bool heldByAnother(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

WorkFolderLock::WorkFolderLock(const QString &workFolder)
    : m_workFolder(workFolder)
    , m_pictureFolder(workFolder)
{
    const LockOutcome shared = takeLock(workFolder + '/' + LockName);
    if (shared.claim != Claim::HeldByAnother) {
        // Taken; or the folder cannot hold a lock at all: nothing to share it with.
        m_lock = shared.fd;
        return;
    }
    const QString own =
        workFolder + '/' + PrivatePrefix + QString::number(QCoreApplication::applicationPid());
    QDir(own).removeRecursively();
    if (!QDir().mkpath(own))
        return;
    m_pictureFolder = own;
    m_lock = takeLock(own + '/' + LockName).fd;
}

WorkFolderLock::~WorkFolderLock()
{
    releaseLock(m_lock, m_pictureFolder + '/' + LockName);
    if (isPrivate()) {
        if (m_keepIfHolding.isEmpty() || !QFile::exists(m_pictureFolder + '/' + m_keepIfHolding))
            QDir(m_pictureFolder).removeRecursively();
    }
}

QStringList WorkFolderLock::abandonedFolders() const
{
    QStringList abandoned;
    // Picked by their names' start here: a name filter would be a regular
    // expression compiled at every start.
    const QStringList folders = QDir(m_workFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : folders) {
        if (!name.startsWith(PrivatePrefix))
            continue;
        const QString folder = m_workFolder + '/' + name;
        if (folder != m_pictureFolder && !heldByAnother(folder + '/' + LockName))
            abandoned.append(folder);
    }
    return abandoned;
}

void WorkFolderLock::removeAbandonedFolders(const QString &keepIfHolding) const
{
    if (isPrivate() || m_lock < 0)
        return;
    for (const QString &folder : abandonedFolders()) {
        if (!QFile::exists(folder + '/' + keepIfHolding))
            QDir(folder).removeRecursively();
    }
}

} // namespace rumika
