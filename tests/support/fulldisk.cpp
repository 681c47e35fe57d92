/*
 * Gives a test a small disk of its own. The constructor makes the folder and mounts a tmpfs of the
 * asked size over it with the mount command, and keeps that command's error text as the reason
 * when the mount fails. fill() then writes a filler file into it until writes stop succeeding, and
 * the destructor unmounts it only if the mount worked.
 */
#include "fulldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace rumika::test {

namespace {

// Runs a command; its error output when it fails, an empty text when it succeeds.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A command that has not finished after twenty seconds counts as failed, so the test does not
    // stall.
    if (!process.waitForFinished(20000))
        return program + QStringLiteral(" did not run");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAllStandardError()).trimmed() + QStringLiteral(" (")
            + program + QLatin1Char(')');
    return QString();
}

} // namespace

FullDisk::FullDisk(const QString &folder, int megabytes)
    : m_folder(QDir(folder).absolutePath())
{
    QDir().mkpath(m_folder);
    m_whyNot = run(QStringLiteral("mount"),
                   {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                    QStringLiteral("size=%1m,mode=0755").arg(megabytes), QStringLiteral("tmpfs"), m_folder});
    m_mounted = m_whyNot.isEmpty();
}

FullDisk::~FullDisk()
{
    // -l detaches the mount even while files in it are still open.
    if (m_mounted)
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
}

void FullDisk::fill()
{
    const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/.filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // Large writes first, then single bytes for the last partly filled block.
    for (const size_t size : {size_t(64 * 1024), size_t(1)}) {
        const QByteArray chunk(qsizetype(size), 'x');
        // Each size is written until a write comes back short or fails. The 64 KiB pass leaves
        // less than one chunk of room, which the single bytes then use up.
        while (::write(fd, chunk.constData(), size) == ssize_t(size)) { }
    }
    ::close(fd);
}

} // namespace rumika::test
