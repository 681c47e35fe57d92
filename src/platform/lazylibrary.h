#pragma once

#include <mutex>

namespace rumika {

// A shared library opened the first time one of its functions is wanted,
// rather than by the dynamic loader at the program's start. Libraries the
// window does not need to come up (the HEIF decoders, the print server's
// client) then cost the start nothing: their loading, relocation and start-up
// code come with the first picture or the first print that needs them.
//
// A user of one keeps a table of its function pointers, typed from the
// library's own header, and fills it once through `resolve`.
class LazyLibrary
{
public:
    // Where the library is looked for: where the dynamic loader finds the
    // system's libraries, or first in the folder of the program's own
    // libraries ("modules" in the program's folder), then where the loader
    // looks. The program's own are kept out of the folders the loader's cache
    // covers, so installing them runs no ldconfig.
    enum Place { System, ProgramModule };

    // `fileName` as the dynamic loader finds it, with its ABI version
    // ("libheif.so.1").
    explicit LazyLibrary(const char *fileName, Place place = System);
    ~LazyLibrary();
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    // Opens the library once, from whichever thread comes first, and runs
    // `fill` with it open; later calls wait for the first and give its result.
    // False when the library cannot be opened or `fill` says so.
    template <typename Fill> bool load(Fill &&fill)
    {
        std::call_once(m_once, [&] { m_loaded = open() && fill(*this); });
        return m_loaded;
    }

    // Sets `pointer` to the library's function `name`; false when it has none.
    template <typename Function> bool resolve(Function *&pointer, const char *name) const
    {
        pointer = reinterpret_cast<Function *>(symbol(name));
        return pointer != nullptr;
    }

private:
    bool open();
    void *symbol(const char *name) const;

    const char *m_fileName;
    Place m_place;
    void *m_handle = nullptr;
    std::once_flag m_once;
    bool m_loaded = false;
};

} // namespace rumika
