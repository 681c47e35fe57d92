#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace rumika {

// Two programs of the same user share the work folder, and each deletes the work
// pictures it finds at start: the second would delete the first one's pictures.
// So the first program to start claims the work folder with a lock file and keeps
// its work pictures there; a program that finds the folder claimed by a live one
// keeps its work pictures and temporary files in a private sub-folder instead,
// which it removes when it ends. Files other programs read (the hand-off picture,
// the printer choice) stay in the work folder itself.
class WorkFolderLock
{
public:
    explicit WorkFolderLock(const QString &workFolder);
    ~WorkFolderLock();
    WorkFolderLock(const WorkFolderLock &) = delete;
    WorkFolderLock &operator=(const WorkFolderLock &) = delete;

    // Where this program keeps its work pictures and temporary files.
    QString pictureFolder() const { return m_pictureFolder; }
    bool isPrivate() const { return m_pictureFolder != m_workFolder; }

    // The private folders of programs that ended without removing them.
    QStringList abandonedFolders() const;
    // A private folder is removed at the end, unless it holds a file of this
    // name (a recovery copy that a session's end left for the next start).
    void keepFolderIfHolding(const QString &fileName) { m_keepIfHolding = fileName; }
    // Removes them, once the program that holds the work folder itself has looked
    // into them; a folder that holds a file of the given name is kept.
    void removeAbandonedFolders(const QString &keepIfHolding) const;

private:
    QString m_workFolder;
    QString m_pictureFolder;
    QString m_keepIfHolding;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace rumika
