// The value reader splits every text file the program reads (album files, the
// printer choice, "pmpath.txt", the temporary print file). Any text must come to
// an end in a bounded number of values, each made of the text's own characters.

#include "platform/valuereader.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace rumika;
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    ValueReader reader(text);

    // Every value but the one after a final comma takes at least one character.
    const qsizetype maxValues = text.size() + 1;
    qsizetype values = 0;
    qsizetype characters = 0;
    for (;;) {
        const bool atEnd = reader.atEnd();
        const std::optional<QString> value = reader.next();
        RUMIKA_FUZZ_CHECK(atEnd == !value.has_value());
        if (!value)
            break;
        RUMIKA_FUZZ_CHECK(++values <= maxValues);
        characters += value->size();
        RUMIKA_FUZZ_CHECK(characters <= text.size());
        // A value holds a delimiter only when it was quoted, and then no quote.
        const bool delimiters = value->contains(u',') || value->contains(u'\r') || value->contains(u'\n');
        RUMIKA_FUZZ_CHECK(!delimiters || !value->contains(u'"'));
    }
    RUMIKA_FUZZ_CHECK(reader.atEnd() && !reader.next());
    return 0;
}
