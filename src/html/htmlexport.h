#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace rumika {

class Album;
class BatchProgress;

// What becomes of the album's PNG pictures in an export: kept as they are, or
// written anew as JPEG like the other pictures. The user chooses.
enum class PngPictures { Keep, Convert };

// What an export did, for the window to tell.
struct ExportReport
{
    enum class Outcome {
        Exported,              // the page and every picture were written
        TitleRefused,          // the title cannot name a folder (".", "..", "/", controls)
        FileNameRefused,       // nor can the file name name a file
        FileInTheWay,          // a file on the desktop has the title's name
        FolderNotMade,         // the title's folder (path) could not be made
        PicturesFolderNotMade, // nor the pictures folder (path)
        Stopped,               // the program quit while the pictures were written
        PageNotWritten,        // the page (path) could not be written
        PicturesNotWritten,    // the page was written, these picture files were not
    };
    Outcome outcome = Outcome::Exported;
    QString title; // the whole title, as given
    QString path;  // the folder or file a failure names, as the user reads it
    // After a page was written: the slots shown without a picture (their work
    // picture was missing or could not be decoded), whether characters the page
    // cannot hold were written as "?", and the picture files not written.
    QList<int> slotsWithoutPicture;
    bool charactersReplaced = false;
    QStringList picturesNotWritten; // as the user reads them
};

// Writes the whole album as one HTML page with a folder of pictures in a folder
// on the desktop:
//
//   desktop/title/name.htm          the page (CP932, CR LF)
//   desktop/title/name.files/nnn.x  one picture per slot that has one
//
// GIF pictures, and PNG pictures if the user chooses so, are copied as they
// are; every other picture is decoded from the slot's work picture at full
// size, upright, and saved anew as a JPEG file at quality 100. The pictures are
// written on the batch runner, which counts them on the progress given.
//
// The export asks nothing and says nothing: it returns a report. It reads the
// album and changes nothing in it.
class HtmlExport
{
public:
    HtmlExport(const Album &album, const QString &workFolder, const QString &desktopFolder);

    // Whether a slot's work picture is a PNG file: then the user is asked,
    // after prepare() and before run(), whether the PNG pictures stay PNG.
    bool hasPngPicture() const;

    // Checks the whole title (the folder's name; empty for the desktop itself)
    // and the file name (without ".htm") and makes the folders. Nothing when
    // the pictures and the page can be written; else the report of what stood
    // in the way, and nothing is written.
    std::optional<ExportReport> prepare(const QString &title, const QString &fileName) const;

    // The whole export: prepare(), then the pictures, then the page. The
    // outcome is Exported only when the page and all its pictures were written.
    ExportReport run(const QString &title, const QString &fileName, PngPictures png,
                     BatchProgress *progress = nullptr) const;

private:
    struct PictureJob;
    struct PictureResult;

    QList<PictureJob> planPictures(const QString &picturesFolder, PngPictures png) const;
    static PictureResult writePicture(const PictureJob &job);
    QString workPicture(int slot) const;

    const Album &m_album;
    QString m_workFolder;
    QString m_desktopFolder;
};

} // namespace rumika
