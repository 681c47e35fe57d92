#include "platform/textcodec.h"

#include "platform/files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace rumika {

namespace {

struct IconvCloser
{
    void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// A conversion state is opened per call: iconv_t may not be shared between
// threads, and opening one is cheap once glibc has loaded its CP932 module.
IconvHandle openIconv(const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return IconvHandle(cd);
}

// The length of the UTF-8 sequence that starts with this byte, so that an
// unencodable character is skipped whole and replaced by one "?".
int utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Runs iconv over the whole input. Where a sequence cannot be converted,
// `replacement` is written instead and `skip(bytes)` input bytes are passed over.
// Returns false when the conversion could not be opened at all.
template <typename Skip>
bool convert(const char *to, const char *from, const QByteArray &input, const QByteArray &replacement,
             Skip skip, QByteArray *output, bool *replaced)
{
    const IconvHandle cd = openIconv(to, from);
    if (!cd)
        return false;

    // CP932 takes at most two bytes for a character that UTF-8 writes in one or
    // more, and UTF-8 at most three for one CP932 byte; the buffer grows if not.
    QByteArray out(input.size() * 3 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());

    auto ensureRoom = [&](qsizetype needed) {
        if (outLeft >= size_t(needed))
            return;
        const qsizetype used = outPtr - out.data();
        out.resize(out.size() * 2 + needed);
        outPtr = out.data() + used;
        outLeft = size_t(out.size() - used);
    };

    while (inLeft > 0) {
        if (iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            ensureRoom(qsizetype(outLeft) + 64); // always grows, so this cannot spin
            continue;
        }
        // EILSEQ: a sequence the target lacks or the source does not allow;
        // EINVAL: a sequence cut short at the end of the input.
        ensureRoom(replacement.size());
        memcpy(outPtr, replacement.constData(), size_t(replacement.size()));
        outPtr += replacement.size();
        outLeft -= size_t(replacement.size());
        const size_t n = std::min(inLeft, size_t(skip(static_cast<unsigned char>(*in))));
        in += n;
        inLeft -= n;
        if (replaced)
            *replaced = true;
    }
    out.truncate(outPtr - out.data());
    *output = out;
    return true;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Qt writes a lone surrogate as "?" in UTF-8 without telling; as U+FFFD it
// reaches iconv, which cannot encode it, so it is counted as replaced. glibc's
// iconv drops the tag characters U+E0000 to U+E007F without a word, so they are
// turned into U+FFFD too.
QByteArray toUtf8Marked(const QString &text)
{
    QString checked = text;
    for (qsizetype i = 0; i < checked.size(); ++i) {
        const QChar c = checked.at(i);
        if (c.isHighSurrogate() && i + 1 < checked.size() && checked.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, checked.at(i + 1));
            if (code >= 0xE0000 && code <= 0xE007F)
                checked.replace(i, 2, QChar::ReplacementCharacter);
            else
                ++i;
        } else if (c.isSurrogate()) {
            checked[i] = QChar::ReplacementCharacter;
        }
    }
    return checked.toUtf8();
}

} // namespace

namespace cp932 {

QString decode(const QByteArray &bytes)
{
    QByteArray utf8;
    // U+FFFD in UTF-8. One byte is passed over at a time, so a stray lead byte
    // before a line end does not swallow the line end.
    if (!convert(
            "UTF-8", "CP932", bytes, QByteArrayLiteral("\xEF\xBF\xBD"), [](unsigned char) { return 1; },
            &utf8, nullptr)) {
        // Without the CP932 module only ASCII can be trusted.
        QString text;
        for (const char c : bytes)
            text.append(static_cast<unsigned char>(c) < 0x80 ? QChar(c) : QChar(QChar::ReplacementCharacter));
        return text;
    }
    return QString::fromUtf8(utf8);
}

QByteArray encode(const QString &text, bool *replaced)
{
    if (replaced)
        *replaced = false;
    QByteArray bytes;
    if (!convert("CP932", "UTF-8", toUtf8Marked(text), QByteArrayLiteral("?"), utf8SequenceLength, &bytes,
                 replaced)) {
        for (const QChar c : text) {
            const bool ascii = c.unicode() < 0x80;
            bytes.append(ascii ? char(c.unicode()) : '?');
            if (!ascii && replaced)
                *replaced = true;
        }
    }
    return bytes;
}

QByteArray encodeLines(const QStringList &lines, bool *replaced)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return encode(text, replaced);
}

QStringList decodeLines(const QByteArray &bytes)
{
    return splitLines(decode(bytes));
}

} // namespace cp932

bool writeTextFile(const QString &path, const QStringList &lines, bool *replaced)
{
    // Encoded in memory first, so nothing is written for a text that fails.
    const QByteArray bytes = cp932::encodeLines(lines, replaced);
    return writeFileReplacing(path, bytes);
}

bool readTextFile(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (text)
        *text = cp932::decode(bytes);
    return true;
}

} // namespace rumika
