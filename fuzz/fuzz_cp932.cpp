// Every text file the program reads passes through the CP932 decoder, so it
// must take any bytes. What it decodes must encode back to the same text: an
// album read and saved unchanged must not lose characters. Bytes that are not
// CP932 come out as U+FFFD, which encodes as "?" and is reported as replaced.
// The same input read as UTF-16 text also exercises the encoder on lone
// surrogates and characters CP932 lacks: what it does not report as replaced
// must read back as written, but for glibc's look-alikes.

#include "fuzzsupport.h"
#include "platform/textcodec.h"

#include <QStringList>

#include <utility>

namespace {

// glibc's CP932 writes nine characters it lacks as their CP932 look-alikes,
// which read back as those: ¢ £ ¬ as full-width ￠ ￡ ￢, ¥ as "\" (which
// Japanese Windows shows as a yen sign), — ‖ − 〜 as ― ∥ － ～ and ‾ as "~".
// Every other character either comes back as it was or is replaced and reported.
QString withLookAlikes(QString text)
{
    static const std::pair<char16_t, char16_t> lookAlikes[] = {
        {u'\u00A2', u'\uFFE0'}, {u'\u00A3', u'\uFFE1'}, {u'\u00A5', u'\\'},
        {u'\u00AC', u'\uFFE2'}, {u'\u2014', u'\u2015'}, {u'\u2016', u'\u2225'},
        {u'\u203E', u'~'},      {u'\u2212', u'\uFF0D'}, {u'\u301C', u'\uFF5E'},
    };
    for (const auto &[written, read] : lookAlikes)
        text.replace(QChar(written), QChar(read));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace rumika;
    const QByteArray bytes = fuzz::bytesOf(data, size);

    const QString text = cp932::decode(bytes);
    RUMIKA_FUZZ_CHECK(text.isValidUtf16());
    RUMIKA_FUZZ_CHECK(text.size() <= bytes.size());

    bool replaced = false;
    const QByteArray encoded = cp932::encode(text, &replaced);
    RUMIKA_FUZZ_CHECK(replaced == text.contains(QChar::ReplacementCharacter));
    RUMIKA_FUZZ_CHECK(cp932::decode(encoded) == QString(text).replace(QChar::ReplacementCharacter, u'?'));

    const QStringList lines = cp932::decodeLines(bytes);
    for (const QString &line : lines)
        RUMIKA_FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
    // Lines written back are read as the same lines.
    QStringList kept = lines;
    for (QString &line : kept)
        line.replace(QChar::ReplacementCharacter, u'?');
    RUMIKA_FUZZ_CHECK(cp932::decodeLines(cp932::encodeLines(lines)) == kept);

    const QString wide(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    bool wideReplaced = false;
    const QByteArray wideEncoded = cp932::encode(wide, &wideReplaced);
    if (!wideReplaced)
        RUMIKA_FUZZ_CHECK(cp932::decode(wideEncoded) == withLookAlikes(wide));
    return 0;
}
