// Any program of the same user may send the main window a text, meant to be a
// key code and a shift state ("13_0"). The text arrives as CP932 bytes; whatever
// they are, reading them must not fail, and a key read from them is one that
// reads back the same when written in the expected form.

#include "app/windowmessages.h"
#include "fuzzsupport.h"
#include "platform/textcodec.h"

#include <limits>

namespace {

bool isSixteenBit(int value)
{
    return value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace rumika;
    const QString text = cp932::decode(rumika::fuzz::bytesOf(data, size));
    const std::optional<std::pair<int, int>> key = parseKeyMessage(text);
    if (!key)
        return 0;
    RUMIKA_FUZZ_CHECK(text.contains(u'_'));
    RUMIKA_FUZZ_CHECK(isSixteenBit(key->first) && isSixteenBit(key->second));
    RUMIKA_FUZZ_CHECK(parseKeyMessage(QStringLiteral("%1_%2").arg(key->first).arg(key->second)) == key);
    return 0;
}
