// Album files come from the user's disk, damaged or written by anything: the
// reader must take any bytes. Beyond that, an album read and saved must keep what
// it holds. The writer cannot keep everything a file may say (titles of more than
// one line, characters CP932 lacks, the earlier three-slot layout), so the first
// save may change the album; after that, saving and reading again may only lose
// what the format is known to lose (see keptButLeadingBlanks and holdsEscapes),
// and a saved file never reads as damaged unless its size entry is no number.

#include "album/albumfile.h"
#include "fuzzsupport.h"

#include <algorithm>
#include <cmath>

namespace {

using rumika::AlbumFileData;

// The format's known loss in a comment: its first line is written without the
// marker (unless it would read as "[End]" or a quote), so the reader skips the
// blanks at its start, and empty lines before the first text are dropped. So a
// save may take blanks and line breaks off the start of a comment, nothing else;
// it does so anew on every save, so an album need not settle after one save.
bool keptButLeadingBlanks(const QString &earlier, const QString &later)
{
    if (!earlier.endsWith(later))
        return false;
    const QStringView lost = QStringView(earlier).left(earlier.size() - later.size());
    return std::all_of(lost.begin(), lost.end(),
                       [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; });
}

// A text that holds the escapes themselves cannot be kept: the reader takes
// them for escapes. Reading can make such texts out of others ("#$%" + marker
// + "&" reads as "#$%&").
bool holdsEscapes(const QString &text)
{
    return text.contains(rumika::albumescape::Marker) || text.contains(QLatin1String("#$%&"))
        || text.contains(QLatin1String("##$$%%&&"));
}

// Whether `later` is `earlier` saved and read again.
bool keptOnSave(const AlbumFileData &earlier, const AlbumFileData &later)
{
    for (size_t slot = 0; slot < earlier.comments.size(); ++slot) {
        const QString &comment = earlier.comments[slot];
        if (!holdsEscapes(comment) && !keptButLeadingBlanks(comment, later.comments[slot]))
            return false;
        const QString &title = earlier.titles[slot];
        if (!holdsEscapes(title) && title != later.titles[slot])
            return false;
    }
    return earlier.fontSize == later.fontSize && earlier.fontName == later.fontName
        && earlier.slotCount == later.slotCount;
}

// What the reader takes for a readable size entry.
bool isNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace rumika;
    const AlbumFileReadResult read = readAlbumFile(fuzz::bytesOf(data, size));
    RUMIKA_FUZZ_CHECK(read.data.slotCount == 30 || read.data.slotCount == 3);

    const QByteArray saved = writeAlbumFile(read.data);
    const AlbumFileReadResult once = readAlbumFile(saved);
    RUMIKA_FUZZ_CHECK(once.data.slotCount == 30);
    RUMIKA_FUZZ_CHECK(once.damaged == !isNumber(once.data.fontSize));

    // Everything read from CP932 bytes can be written as CP932 again.
    bool replaced = true;
    const QByteArray savedAgain = writeAlbumFile(once.data, &replaced);
    RUMIKA_FUZZ_CHECK(!replaced);
    const AlbumFileReadResult twice = readAlbumFile(savedAgain);
    RUMIKA_FUZZ_CHECK(keptOnSave(once.data, twice.data));
    return 0;
}
