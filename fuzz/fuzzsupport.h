#pragma once

// Helpers shared by the fuzz targets. Each target is one LLVMFuzzerTestOneInput;
// these keep the per-input work small and the targets free of boilerplate.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// A property the reader must keep. A broken one aborts, which libFuzzer reports
// like a crash and keeps the input for.
#define RUMIKA_FUZZ_CHECK(condition)                                                                         \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace rumika::fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Plugin loading (picture formats) looks at the application's library paths,
// which want an application object; one is made for the whole run.
inline void ensureCoreApplication()
{
    static int argc = 1;
    static char name[] = "rumika-fuzz";
    static char *argv[] = {name, nullptr};
    static const std::unique_ptr<QCoreApplication> app =
        QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
}

// A private folder for the whole run, in TMPDIR (scripts/fuzz.sh points it into
// the build folder). Inputs that must be files are written into it, always under
// the same names, so a long run does not fill the disk.
inline QString scratchFolder()
{
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    return dir.path() + u'/';
}

// Replaces the file with the bytes; aborts when it cannot, since every later
// input would then test nothing.
inline void writeInputFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

} // namespace rumika::fuzz
