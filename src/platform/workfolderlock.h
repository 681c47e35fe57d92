#pragma once

#include <QString>
#include <QStringList>

namespace rumika {

// Two programs of the same user share the work folder, and each deletes the work
// pictures it finds at start: the second would delete the first one's pictures.
// So the first program to start claims the work folder with a lock file and keeps
// its work pictures there; a program that finds the folder claimed by a live one
// keeps its work pictures and temporary files in a private sub-folder instead,
// which it removes when it ends. Files other programs read (the hand-off picture,
// the printer choice) stay in the work folder itself.
//
// The claim is the kernel's lock on the open lock file (flock): it ends with
// the program however the program ends, so a claim is never left behind by one
// that died, whatever process now has its number; and taking it writes nothing
// that must reach the disk before the window can come up.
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
    int m_lock = -1; // the open lock file, or -1 when no lock could be held
};

} // namespace rumika
