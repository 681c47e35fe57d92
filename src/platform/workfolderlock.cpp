#include "platform/workfolderlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace rumika {

namespace {

const QString LockName = QStringLiteral("rumika.lock");
const QString PrivatePrefix = QStringLiteral("instance-");

} // namespace

WorkFolderLock::WorkFolderLock(const QString &workFolder)
    : m_workFolder(workFolder)
    , m_pictureFolder(workFolder)
{
    m_lock = std::make_unique<QLockFile>(workFolder + '/' + LockName);
    // A lock left by a program that died is taken over (QLockFile checks whether
    // its owner still runs).
    if (m_lock->tryLock(0))
        return;
    if (m_lock->error() != QLockFile::LockFailedError) {
        // The folder cannot hold a lock file at all: nothing to share it with.
        m_lock.reset();
        return;
    }
    const QString own =
        workFolder + '/' + PrivatePrefix + QString::number(QCoreApplication::applicationPid());
    QDir(own).removeRecursively();
    if (!QDir().mkpath(own)) {
        m_lock.reset();
        return;
    }
    m_pictureFolder = own;
    m_lock = std::make_unique<QLockFile>(own + '/' + LockName);
    m_lock->tryLock(0);
}

WorkFolderLock::~WorkFolderLock()
{
    if (isPrivate()) {
        m_lock.reset();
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
        if (folder == m_pictureFolder)
            continue;
        QLockFile owner(folder + '/' + LockName);
        if (owner.tryLock(0)) {
            owner.unlock();
            abandoned.append(folder);
        }
    }
    return abandoned;
}

void WorkFolderLock::removeAbandonedFolders(const QString &keepIfHolding) const
{
    if (isPrivate() || !m_lock)
        return;
    for (const QString &folder : abandonedFolders()) {
        if (!QFile::exists(folder + '/' + keepIfHolding))
            QDir(folder).removeRecursively();
    }
}

} // namespace rumika
