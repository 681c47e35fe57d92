#include "album/albumfile.h"

#include "platform/valuereader.h"
#include "platform/textcodec.h"

#include <QRegularExpression>

#include <cmath>

namespace rumika {

namespace {

const QString Version = QStringLiteral("Ver10");
constexpr int EarlierSlotCount = 3;
constexpr int TrailingEmptyLines = 5;

QStringList splitAtLineBreaks(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

QString withoutLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    return text.mid(i);
}

// The first line of a comment block is the one line a reader sees without the
// marker, so two texts there would break the file: "[End]" would close the block
// at once and every later block and title would land one slot off, and a double
// quote would open a quoted value that runs to the next double quote in the file.
// The marker in front keeps both as plain text; readers remove it only after they
// have looked for "[End]".
//
// A first line whose escaped text itself begins with the marker (a text that
// begins "%#$" and a comma) is marked as well, since readers take a marker at
// the head of a line for the one the writer put there.
bool firstLineNeedsMarker(const QString &line)
{
    const QString value = withoutLeadingBlanks(line);
    return value == albumescape::End || value.startsWith(u'"') || line.startsWith(albumescape::Marker);
}

// A title line is one value: a line break in it would end the value there and
// push every later title one slot down, so it is written as a blank.
QString singleLine(const QString &text)
{
    return splitAtLineBreaks(text).join(u' ');
}

// The size and font name are written without escapes, as every reader of the
// format expects. A value the reader would split at a comma, or take as a quote
// running to the end of the file, is written in double quotes, which the reader
// takes off again; double quotes inside it cannot be kept.
QString plainValueLine(const QString &text)
{
    QString value = singleLine(text);
    if (value.contains(u',') || withoutLeadingBlanks(value).startsWith(u'"'))
        value = u'"' + value.remove(u'"') + u'"';
    return value;
}

bool isNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

namespace albumescape {

QString escapeCommas(const QString &text)
{
    QString escaped = text;
    escaped.replace(u',', QStringLiteral("#$%&"));
    escaped.replace(u'，', QStringLiteral("##$$%%&&"));
    return escaped;
}

QString unescapeValue(const QString &value)
{
    // The marker the writer put at the head of a line goes first: followed by
    // "&" it would otherwise read as the comma escape "#$%&", and a title
    // "&Friends" would come back as "%#$,Friends". Markers elsewhere in the
    // line are removed after the escapes are turned back, as they always were.
    QString text = value.startsWith(Marker) ? value.mid(Marker.size()) : value;
    text.replace(QStringLiteral("#$%&"), QStringLiteral(","));
    text.replace(QStringLiteral("##$$%%&&"), QStringLiteral("，"));
    text.remove(Marker);
    return text;
}

QStringList commentBlockLines(const QString &comment)
{
    QStringList block;
    const QStringList lines = splitAtLineBreaks(comment);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = escapeCommas(lines.at(i));
        // Every later line carries the marker, which keeps its leading blanks
        // from being skipped and keeps it from being read as "[End]".
        const bool marked = i > 0 || firstLineNeedsMarker(line);
        block.append(marked ? Marker + line : line);
    }
    block.append(End);
    return block;
}

} // namespace albumescape

QByteArray writeAlbumFile(const AlbumFileData &data, bool *replaced)
{
    return cp932::encodeLines(albumFileLines(data), replaced);
}

QStringList albumFileLines(const AlbumFileData &data)
{
    QStringList lines;
    lines.append(Version);
    lines.append(plainValueLine(data.fontSize));
    lines.append(plainValueLine(data.fontName));
    for (const QString &comment : data.comments)
        lines.append(albumescape::commentBlockLines(comment));
    // The marker at the head of every title line keeps its leading blanks.
    for (const QString &title : data.titles)
        lines.append(albumescape::Marker + albumescape::escapeCommas(singleLine(title)));
    for (int i = 0; i < TrailingEmptyLines; ++i)
        lines.append(QString());
    return lines;
}

AlbumFileReadResult readAlbumFile(const QByteArray &bytes)
{
    return readAlbumText(cp932::decode(bytes));
}

AlbumFileReadResult readAlbumText(const QString &text)
{
    AlbumFileReadResult result;
    AlbumFileData &data = result.data;

    ValueReader reader(text);
    // Every read below stops at the first value that is missing: what was read
    // stays, the rest stays empty, and the file counts as damaged. A value with
    // U+FFFD held bytes that are not CP932, which this program never writes.
    auto next = [&]() {
        std::optional<QString> value = reader.next();
        if (!value || value->contains(QChar::ReplacementCharacter))
            result.damaged = true;
        return value;
    };

    const std::optional<QString> first = next();
    if (!first)
        return result;
    std::optional<QString> size = first;
    if (*first == Version)
        size = next();
    else
        data.slotCount = EarlierSlotCount;
    if (!size)
        return result;
    data.fontSize = *size;
    if (!isNumber(data.fontSize))
        result.damaged = true;

    const std::optional<QString> font = next();
    if (!font)
        return result;
    data.fontName = *font;

    for (int slot = 0; slot < data.slotCount; ++slot) {
        QString gathered;
        bool closed = false;
        while (const std::optional<QString> value = next()) {
            // Compared before the marker is removed: a marked "[End]" is text.
            if (*value == albumescape::End) {
                closed = true;
                break;
            }
            const QString line = albumescape::unescapeValue(*value);
            // Empty lines and blanks before the first text are lost: a gathered
            // text that is still empty simply takes the next value.
            if (gathered.isEmpty())
                gathered = line;
            else
                gathered += u'\n' + line;
        }
        data.comments[slot] = gathered;
        if (!closed)
            return result;
    }
    if (data.slotCount == EarlierSlotCount)
        return result;

    for (int slot = 0; slot < int(data.titles.size()); ++slot) {
        const std::optional<QString> value = next();
        if (!value)
            return result;
        data.titles[slot] = albumescape::unescapeValue(*value);
    }
    // The writer ends the last title line; a file that stops right after the
    // title text may have lost the end of it.
    if (reader.atEnd() && !text.endsWith(u'\r') && !text.endsWith(u'\n'))
        result.damaged = true;
    return result;
}

} // namespace rumika
