#include "album/recovery.h"

#include "album/album.h"
#include "album/albumstore.h"
#include "album/workfiles.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rumika {

const QString RecoveryFileName = QStringLiteral("recovery.json");

namespace {

// The copy is the program's own file: UTF-8 JSON holding the album text in its
// own format (every character kept, unlike the album file's code page), the page
// titles and the name.
const QString NameKey = QStringLiteral("name");
const QString WhenKey = QStringLiteral("when");
const QString PicturesKey = QStringLiteral("pictures");
const QString AlbumKey = QStringLiteral("album");
const QString PageTitlesKey = QStringLiteral("pageTitles");

const QString KeptKey = QStringLiteral("kept");
const QString KeptPrefix = QStringLiteral("kept-");

QString fileIn(const QString &folder)
{
    return folder + u'/' + RecoveryFileName;
}

// The kept name of a work picture: its file's number on the disk, which stays
// the file's own while any name holds it.
QString keptName(const QString &path)
{
    const std::optional<FileIdentity> file = fileIdentity(path);
    return file ? KeptPrefix + QString::number(file->inode, 16) : QString();
}

void removeKeptPictures(const QString &folder, const QStringList &keep)
{
    const QStringList names = QDir(folder).entryList({KeptPrefix + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        if (!keep.contains(name))
            QFile::remove(folder + u'/' + name);
}

} // namespace

bool writeRecoveryCopy(const QString &folder, const Album &album, const QDateTime &when)
{
    QJsonArray pictures;
    QJsonObject kept;
    QStringList keptNames;
    for (int s = 0; s < SlotCount; ++s) {
        if (!album.hasPicture(s))
            continue;
        pictures.append(s);
        // The work picture's second name; one made for an earlier copy serves
        // as long as the picture is the same file.
        const QString work = workPicturePath(folder, s);
        const QString name = keptName(work);
        if (name.isEmpty())
            continue; // a picture the work folder lacks keeps nothing
        if (!QFileInfo::exists(folder + u'/' + name) && !addSecondName(work, folder + u'/' + name))
            return false;
        kept.insert(QString::number(s), name);
        keptNames.append(name);
    }
    QJsonArray pageTitles;
    for (int p = 0; p < PageCount; ++p)
        pageTitles.append(album.pageTitle(p));
    const QJsonObject copy{{NameKey, album.name()},
                           {WhenKey, when.toString(Qt::ISODateWithMs)},
                           {PicturesKey, pictures},
                           {AlbumKey, albumFileLines(fileDataOf(album)).join(QStringLiteral("\r\n"))},
                           {PageTitlesKey, pageTitles},
                           {KeptKey, kept}};
    if (!writeFileReplacing(fileIn(folder), QJsonDocument(copy).toJson()))
        return false;
    // Pictures only the copy before named go once this one stands.
    removeKeptPictures(folder, keptNames);
    return true;
}

std::optional<RecoveryCopy> readRecoveryCopy(const QString &folder)
{
    QFile file(fileIn(folder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    if (!object.contains(AlbumKey))
        return std::nullopt;
    RecoveryCopy copy;
    copy.folder = folder;
    copy.name = object.value(NameKey).toString();
    copy.when = QDateTime::fromString(object.value(WhenKey).toString(), Qt::ISODateWithMs);
    for (const QJsonValue &slot : object.value(PicturesKey).toArray()) {
        const int s = slot.toInt(-1);
        if (s >= 0 && s < SlotCount && !copy.pictures.contains(s))
            copy.pictures.append(s);
    }
    const QJsonObject kept = object.value(KeptKey).toObject();
    for (int s : std::as_const(copy.pictures)) {
        const QString name = kept.value(QString::number(s)).toString();
        // Only a kept name, never a path elsewhere.
        if (name.startsWith(KeptPrefix) && isPlainFileName(name))
            copy.keptPictures[s] = name;
    }
    copy.data = readAlbumText(object.value(AlbumKey).toString()).data;
    const QJsonArray pageTitles = object.value(PageTitlesKey).toArray();
    for (int p = 0; p < PageCount && p < pageTitles.size(); ++p)
        copy.pageTitles[p] = pageTitles.at(p).toString();
    return copy;
}

void takeRecoveredPictures(const RecoveryCopy &copy, const QString &workFolder)
{
    for (int slot : copy.pictures) {
        const QString kept = copy.folder + u'/' + copy.keptPictures[slot];
        const QString target = workPicturePath(workFolder, slot);
        if (!copy.keptPictures[slot].isEmpty() && QFileInfo::exists(kept))
            renameReplacing(kept, target);
        else if (copy.folder != workFolder)
            renameReplacing(workPicturePath(copy.folder, slot), target);
    }
}

void removeRecoveryCopy(const QString &folder)
{
    // The copy goes first: without it the kept pictures are mere leftovers.
    QFile::remove(fileIn(folder));
    removeKeptPictures(folder, {});
}

void restoreRecoveredTexts(const RecoveryCopy &copy, Album &album)
{
    album.setName(copy.name);
    if (!copy.data.fontName.isEmpty())
        album.setFontName(copy.data.fontName);
    const int size = copy.data.fontSize.toInt();
    if (size >= 8 && size <= 12)
        album.setFontSize(size);
    for (int s = 0; s < SlotCount; ++s) {
        album.setSlotTitle(s, copy.data.titles[s]);
        album.setComment(s, copy.data.comments[s]);
    }
    for (int p = 0; p < PageCount; ++p)
        album.setPageTitle(p, copy.pageTitles[p]);
}

} // namespace rumika
