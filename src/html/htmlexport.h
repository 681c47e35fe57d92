#pragma once

#include "platform/prompts.h"

#include <QList>
#include <QString>

class QWidget;

namespace rumika {

class Album;

// Writes the whole album as one HTML page with a folder of pictures in a folder
// on the desktop:
//
//   desktop/title/name.htm          the page (CP932, CR LF)
//   desktop/title/name.files/nnn.x  one picture per slot that has one
//
// GIF pictures, and PNG pictures if the user agrees, are copied as they are;
// every other picture is decoded from the slot's work picture at full size,
// upright, and saved anew as a JPEG file at quality 100. The pictures are
// encoded on all cores while a progress dialog keeps the window painted.
//
// Every message goes through the prompt service, titled with the main window's
// caption. The export reads the album and changes nothing in it.
class HtmlExport
{
public:
    HtmlExport(const Album &album, const QString &workFolder, const QString &desktopFolder,
               Prompts &prompts, const QString &mainCaption, QWidget *progressParent = nullptr);

    // Exports under the given whole title (the folder's name; empty for the
    // desktop itself) and file name (without ".htm"). True when the page and all
    // its pictures were written and the closing message was shown. A title or
    // name that would reach outside its folder, a folder that cannot be made and
    // a failed write are told to the user, and nothing is said to have worked.
    bool run(const QString &title, const QString &fileName);

    // The slots of the last run whose work picture was missing or could not be
    // decoded; the page shows them without a picture.
    QList<int> slotsWithoutPicture() const { return m_slotsWithoutPicture; }

private:
    struct PictureJob;
    struct PictureResult;

    bool checkNames(const QString &title, const QString &fileName) const;
    bool makeFolders(const QString &title, const QString &folder, const QString &picturesFolder) const;
    QList<PictureJob> planPictures(const QString &picturesFolder) const;
    QList<PictureResult> writePictures(const QList<PictureJob> &jobs) const;
    static PictureResult writePicture(const PictureJob &job);
    void tell(const QString &text, PromptIcon icon) const;

    const Album &m_album;
    QString m_workFolder;
    QString m_desktopFolder;
    Prompts &m_prompts;
    QString m_mainCaption;
    QWidget *m_progressParent;
    QList<int> m_slotsWithoutPicture;
};

} // namespace rumika
