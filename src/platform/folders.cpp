/*
 * Works out every folder the program uses, once, at start-up. findFolders takes the home folder as
 * the drive root. The first field of the drive root's "pmpath.txt" can move the data root to
 * another existing folder. The work folder comes from the last part of the program folder's path,
 * and the desktop stands in for the pictures folder when that is missing. The work and data
 * folders are created; only the first one that fails is reported, and a filled Folders is returned
 * either way.
 */
#include "platform/folders.h"

#include "platform/valuereader.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace rumika {

QString specialFolder(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::Desktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case SpecialFolder::Pictures:
        return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    }
    return {};
}

QString driveRoot()
{
    QString home = QDir::homePath();
    if (!home.endsWith('/'))
        home += '/';
    return home;
}

QString findDataRoot(const QString &driveRoot)
{
    QString text;
    // When readTextFile fails, as for a missing file, the data root stays at the drive root.
    if (!readTextFile(driveRoot + "pmpath.txt", &text))
        return driveRoot;
    // Only the first field counts; it is used unchanged as a prefix of "deva_Data".
    ValueReader reader(text);
    const std::optional<QString> field = reader.next();
    // A missing field, an empty one or one holding a zero byte is refused before the folder check.
    if (!field || field->isEmpty() || field->contains(QChar(0)))
        return driveRoot;
    if (!QFileInfo(*field).isDir())
        return driveRoot;
    return *field;
}

QString workFolderFor(const QString &programFolder)
{
    QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // cleanPath drops a trailing separator, so "/opt/tool/" gives "tool" rather than an empty last
    // part.
    const QString last = QFileInfo(QDir::cleanPath(programFolder)).fileName();
    // A program in the root folder has no last part: it works in the
    // application-data folder itself.
    return last.isEmpty() ? appData : appData + '/' + last;
}

Folders findFolders(const QString &programFolder, QString *error)
{
    if (error)
        error->clear();
    Folders f;
    f.programFolder = programFolder;
    f.driveRoot = driveRoot();
    f.dataRoot = findDataRoot(f.driveRoot);
    f.workFolder = workFolderFor(programFolder);
    f.pictureFolder = f.workFolder;
    if (!QDir().mkpath(f.workFolder) && error)
        *error = f.workFolder;
    f.picturesFolder = specialFolder(SpecialFolder::Pictures);
    if (!QFileInfo(f.picturesFolder).isDir())
        f.picturesFolder = specialFolder(SpecialFolder::Desktop);
    f.dataFolder = f.dataRoot + "deva_Data/";
    // The isEmpty test keeps a work-folder failure reported first, so *error names only the
    // earliest folder that could not be made.
    if (!QDir().mkpath(f.dataFolder) && error && error->isEmpty())
        *error = f.dataFolder;
    return f;
}

} // namespace rumika
