#include "album/recovery.h"

#include "album/album.h"
#include "album/albumstore.h"
#include "platform/files.h"

#include <QFile>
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

QString fileIn(const QString &folder)
{
    return folder + u'/' + RecoveryFileName;
}

} // namespace

bool writeRecoveryCopy(const QString &folder, const Album &album, const QDateTime &when)
{
    QJsonArray pictures;
    for (int s = 0; s < SlotCount; ++s)
        if (album.hasPicture(s))
            pictures.append(s);
    QJsonArray pageTitles;
    for (int p = 0; p < PageCount; ++p)
        pageTitles.append(album.pageTitle(p));
    const QJsonObject copy{{NameKey, album.name()},
                           {WhenKey, when.toString(Qt::ISODateWithMs)},
                           {PicturesKey, pictures},
                           {AlbumKey, albumFileLines(fileDataOf(album)).join(QStringLiteral("\r\n"))},
                           {PageTitlesKey, pageTitles}};
    return writeFileReplacing(fileIn(folder), QJsonDocument(copy).toJson());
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
    copy.data = readAlbumText(object.value(AlbumKey).toString()).data;
    const QJsonArray pageTitles = object.value(PageTitlesKey).toArray();
    for (int p = 0; p < PageCount && p < pageTitles.size(); ++p)
        copy.pageTitles[p] = pageTitles.at(p).toString();
    return copy;
}

void removeRecoveryCopy(const QString &folder)
{
    QFile::remove(fileIn(folder));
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
