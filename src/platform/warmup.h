#pragma once

#include <QFont>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace rumika {

// What the window's first paint needs and no window has to make, made on a
// second thread while the application connects to the display and the window
// is built, so the window comes up sooner on a machine of two cores or more.
//
// The first text a program measures costs it more than anything else in its
// start: fontconfig reads its whole configuration, Qt lists every installed
// font, and a typeface that is not installed under its own name (the design's
// Windows font) gets its substitutes and their fallbacks looked up. Then come
// the pictures the caller names (drawn into QImages, which any thread may
// paint); they wait in caches of their own for the window's thread.
//
// Made before the QApplication; `finish` before the application ends.
class WarmUp
{
public:
    // Starts with fontconfig's configuration, which needs no application.
    WarmUp();
    ~WarmUp();
    WarmUp(const WarmUp &) = delete;
    WarmUp &operator=(const WarmUp &) = delete;

    // The application exists and its font substitutions are in place: Qt's
    // font list and the fallbacks of `font` come next, then `pictures`.
    void applicationReady(const QFont &font, std::function<void()> pictures);
    // Waits until fontconfig's configuration is loaded. Called before the
    // window's thread measures its first text: a configuration loaded there
    // while this thread loads it would be loaded twice.
    void waitForConfiguration();
    // Waits for the thread (once; the destructor does it too): nothing of it
    // may outlive the application.
    void finish();

private:
    struct Work
    {
        QFont font;
        std::function<void()> pictures;
    };
    void run();
    void release(std::optional<Work> work);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_configured = false;
    bool m_released = false;
    std::optional<Work> m_work;
    std::thread m_thread;
};

} // namespace rumika
