// "pmpath.txt" lies in the home folder where anything may have written it. Its
// first value names the data root; whatever the file holds, the data root found
// is the drive root or a folder that exists, named by that first value.

#include "platform/valuereader.h"
#include "fuzzsupport.h"
#include "platform/folders.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace rumika;
    static const QString root = [] {
        const QString folder = fuzz::scratchFolder() + QStringLiteral("drive/");
        QDir().mkpath(folder);
        return folder;
    }();
    fuzz::writeInputFile(root + QStringLiteral("pmpath.txt"), fuzz::bytesOf(data, size));

    const QString dataRoot = findDataRoot(root);
    if (dataRoot == root)
        return 0;
    RUMIKA_FUZZ_CHECK(!dataRoot.isEmpty() && QFileInfo(dataRoot).isDir());
    const std::optional<QString> first = ValueReader(cp932::decode(fuzz::bytesOf(data, size))).next();
    RUMIKA_FUZZ_CHECK(first && *first == dataRoot);
    return 0;
}
