#pragma once

#include <QString>

namespace rumika {

// The folders the program works in, found once at start-up and kept for the run.
struct Folders
{
    QString programFolder; // the folder of the program file
    QString driveRoot;     // the home folder, with a trailing separator
    QString dataRoot;      // from "pmpath.txt", else the drive root; trailing separator
    QString dataFolder;    // dataRoot + "deva_Data/", with a trailing separator
    QString workFolder;    // without a trailing separator
    // Where this program keeps its work pictures and temporary files: the work
    // folder itself, or a private sub-folder when another program holds it.
    QString pictureFolder;
    QString picturesFolder; // the user's picture folder, else the desktop
};

// Shell folder numbers the program asks for.
enum class SpecialFolder { Desktop = 0, Pictures = 39 };
QString specialFolder(SpecialFolder folder);

// The root of the program's "drive": on this platform the home folder, with a
// trailing separator. "pmpath.txt" and the default data root live there.
QString driveRoot();

// The data root named by the first field of driveRoot + "pmpath.txt" when that
// file exists and names an existing folder; otherwise the drive root itself.
QString findDataRoot(const QString &driveRoot);

// The user's application-data folder + the last part of the program's folder.
QString workFolderFor(const QString &programFolder);

// Works out every folder for a program in programFolder. The data and work
// folders are created when missing; *error (when given) names the first folder
// that could not be created, and is left empty when all is well.
Folders findFolders(const QString &programFolder, QString *error = nullptr);

} // namespace rumika
