#include "platform/lazylibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace rumika {

LazyLibrary::LazyLibrary(const char *fileName)
    : m_fileName(fileName)
{
}

// The library stays open to the end: pointers into it may be held anywhere.
LazyLibrary::~LazyLibrary() = default;

bool LazyLibrary::open()
{
    // Its own symbols stay its own (RTLD_LOCAL), bound at once (RTLD_NOW) so
    // that a missing one is known here, not at a call.
    m_handle = dlopen(m_fileName, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        qWarning("%s", dlerror());
    return m_handle != nullptr;
}

void *LazyLibrary::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

} // namespace rumika
