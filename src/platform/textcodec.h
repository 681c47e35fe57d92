#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rumika {

// Every text file the program reads or writes is CP932 (Windows-31J) with CR LF
// line ends: album files, "pmpath.txt", the printer choice, the temporary print
// file and the exported HTML page. This is the one codec for all of them.
namespace cp932 {

// Decodes CP932 bytes. Bytes that are not valid CP932 become U+FFFD; decoding
// never fails.
QString decode(const QByteArray &bytes);

// Encodes text as CP932. A character CP932 lacks (an emoji, say) becomes "?";
// *replaced (when given) tells whether that happened, so that a caller who cares
// can tell the user rather than pretend the text was kept.
QByteArray encode(const QString &text, bool *replaced = nullptr);

// Each line encoded and followed by CR LF.
QByteArray encodeLines(const QStringList &lines, bool *replaced = nullptr);

// Splits decoded text into lines at CR LF (a lone CR or LF also ends a line).
// A final line end does not start another line.
QStringList decodeLines(const QByteArray &bytes);

} // namespace cp932

// Writes the lines as a CP932 text file with CR LF line ends. The file is
// replaced whole (written beside it, then renamed over it), so a failure leaves
// the old file as it was. Returns false when the file could not be written.
bool writeTextFile(const QString &path, const QStringList &lines, bool *replaced = nullptr);

// Reads a whole CP932 text file; false when it cannot be read.
bool readTextFile(const QString &path, QString *text);

} // namespace rumika
