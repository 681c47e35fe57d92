#include "platform/lazylibrary.h"

#include <QtGlobal>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace rumika {

namespace {

// The folder of the program's file, links resolved (the launcher on the PATH
// is a link to the program in a folder of its own); empty when unknown.
std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string file(path, size_t(length));
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

} // namespace

LazyLibrary::LazyLibrary(const char *fileName, Place place)
    : m_fileName(fileName)
    , m_place(place)
{
}

// The library stays open to the end: pointers into it may be held anywhere.
LazyLibrary::~LazyLibrary() = default;

bool LazyLibrary::open()
{
    // Its own symbols stay its own (RTLD_LOCAL), bound at once (RTLD_NOW) so
    // that a missing one is known here, not at a call.
    constexpr int mode = RTLD_NOW | RTLD_LOCAL;
    if (m_place == ProgramModule) {
        // By its whole path, so that no other folder's library of the name
        // is taken for the program's own. A program whose folder lacks it (a
        // test, linked with it) finds it where the loader looks.
        if (const std::string folder = programFolder(); !folder.empty()) {
            const std::string path = folder + "/modules/" + m_fileName;
            if (access(path.c_str(), F_OK) == 0)
                m_handle = dlopen(path.c_str(), mode);
        }
    }
    if (!m_handle)
        m_handle = dlopen(m_fileName, mode);
    if (!m_handle)
        qWarning("%s", dlerror());
    return m_handle != nullptr;
}

void *LazyLibrary::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

} // namespace rumika
