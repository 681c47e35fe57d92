#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rumika {

namespace {

// A file's new content, written beside it and put in its place whole. It is made
// unnamed in the target's folder (a crash while it is written leaves nothing
// behind) and synced; then it takes the target's name when there is no target
// yet, or is linked under "<target>.XXXXXX" and renamed over it. Every step is
// checked, the sync too: a failed sync means the bytes may
// not survive a power cut, which is no save. (QSaveFile does the same steps, but
// Qt 6.4 neither reports a write that fails at its last flush nor a failed sync.)
// A file system without unnamed files gets a named temporary file instead.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &target)
        : m_target(QFile::encodeName(target))
    {
        const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
        m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        // Only a file system that has no unnamed files gets a named one; any
        // other failure (a full disk, a folder that cannot be written) is one.
        if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            m_temporary = m_target + ".XXXXXX";
            m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
            if (m_fd < 0)
                m_temporary.clear();
        }
        // The new content keeps the permissions the old file had.
        struct stat old = {};
        if (m_fd >= 0)
            ::fchmod(m_fd, ::stat(m_target.constData(), &old) == 0 ? old.st_mode & 07777 : 0644);
    }
    ~ReplacingFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
    }
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    bool write(const char *data, qint64 size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    bool commit()
    {
        if (::fsync(m_fd) != 0)
            return false;
        if (m_temporary.isEmpty()) {
            // A target that does not exist yet gets the file's name at once:
            // linking never replaces, so nothing else can stand there meanwhile.
            const QByteArray descriptor = "/proc/self/fd/" + QByteArray::number(m_fd);
            if (::linkat(AT_FDCWD, descriptor.constData(), AT_FDCWD, m_target.constData(), AT_SYMLINK_FOLLOW)
                == 0) {
                closeFile();
                return true;
            }
            if (errno != EEXIST || !linkUnderTemporaryName())
                return false;
        }
        closeFile();
        if (::rename(m_temporary.constData(), m_target.constData()) != 0)
            return false;
        m_temporary.clear();
        return true;
    }

private:
    // After the sync succeeded the bytes are on the disk: a close that reports
    // an error then loses nothing, and the descriptor is gone either way.
    void closeFile()
    {
        const int fd = m_fd;
        m_fd = -1;
        ::close(fd);
    }

    bool linkUnderTemporaryName()
    {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const QByteArray descriptor = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = m_target + '.';
            for (int i = 0; i < 6; ++i)
                name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
            if (::linkat(AT_FDCWD, descriptor.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW)
                == 0) {
                m_temporary = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    QByteArray m_target;
    QByteArray m_temporary; // the named temporary file, while there is one
    int m_fd = -1;
};

} // namespace

bool writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    ReplacingFile file(path);
    return file.isOpen() && file.write(bytes.constData(), bytes.size()) && file.commit();
}

bool copyFileReplacing(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    ReplacingFile target(to);
    if (!target.isOpen())
        return false;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 || !target.write(buffer, n))
            return false;
    }
    return target.commit();
}

bool exchangeFiles(const QString &a, const QString &b, const QString &temporary)
{
    const QByteArray first = QFile::encodeName(a);
    const QByteArray second = QFile::encodeName(b);
    if (::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // QFile::rename never replaces a file, so a temporary name in use stops it.
    if (!QFile::rename(b, temporary))
        return false;
    if (!QFile::rename(a, b)) {
        QFile::rename(temporary, b);
        return false;
    }
    if (!QFile::rename(temporary, a)) {
        QFile::rename(b, a);
        QFile::rename(temporary, b);
        return false;
    }
    return true;
}

bool renameReplacing(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool addSecondName(const QString &existing, const QString &secondName)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(secondName).constData()) == 0;
}

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

std::optional<FileIdentity> fileIdentity(int openDescriptor)
{
    struct stat info = {};
    if (::fstat(openDescriptor, &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

std::optional<qint64> modifiedSeconds(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_mtime);
}

bool sameContents(const QString &a, const QString &b)
{
    const std::optional<FileIdentity> first = fileIdentity(a);
    if (first && first == fileIdentity(b))
        return true;
    QFile one(a);
    QFile other(b);
    if (!one.open(QIODevice::ReadOnly) || !other.open(QIODevice::ReadOnly) || one.size() != other.size())
        return false;
    constexpr qint64 chunk = 1024 * 1024;
    while (!one.atEnd()) {
        const QByteArray mine = one.read(chunk);
        if (mine.isEmpty() || mine != other.read(chunk))
            return false;
    }
    return one.error() == QFileDevice::NoError && other.error() == QFileDevice::NoError;
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace rumika
