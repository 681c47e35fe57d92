#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace rumika {

// The album text file, as pure data and bytes. Comments hold their lines
// separated by "\n"; the file itself uses CR LF.
struct AlbumFileData
{
    QString fontSize; // the size entry's text, "8" to "12"
    QString fontName;
    std::array<QString, 30> comments; // slot 0 to 29
    std::array<QString, 30> titles;   // slot 0 to 29
    int slotCount = 30;               // 3 for a file of the earlier layout
};

struct AlbumFileReadResult
{
    AlbumFileData data;
    bool damaged = false; // the file ended early or held something unreadable
};

// The escapes of the album file, shared with printing's temporary file.
namespace albumescape {
inline const QString Marker = QStringLiteral("%#$#$%");
inline const QString End = QStringLiteral("[End]");
QString escapeCommas(const QString &text); // "," → "#$%&", "，" → "##$$%%&&"
// The reverse: a marker at the head of the value is removed first, then the
// escapes are turned back, then any other marker is removed.
QString unescapeValue(const QString &value);
// The lines of one comment block, "[End]" included.
QStringList commentBlockLines(const QString &comment);
} // namespace albumescape

QByteArray writeAlbumFile(const AlbumFileData &data, bool *replaced = nullptr);
AlbumFileReadResult readAlbumFile(const QByteArray &bytes);
// The same format as text, before it is encoded: every character kept.
QStringList albumFileLines(const AlbumFileData &data);
AlbumFileReadResult readAlbumText(const QString &text);

} // namespace rumika
