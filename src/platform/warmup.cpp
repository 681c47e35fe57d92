#include "platform/warmup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace rumika {

WarmUp::WarmUp()
    : m_thread([this] { run(); })
{
}

WarmUp::~WarmUp()
{
    finish();
}

void WarmUp::applicationReady(const QFont &font, std::function<void()> pictures)
{
    release(Work{font, std::move(pictures)});
}

void WarmUp::finish()
{
    release(std::nullopt);
    if (m_thread.joinable())
        m_thread.join();
}

void WarmUp::release(std::optional<Work> work)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_released)
            return;
        m_released = true;
        m_work = std::move(work);
    }
    m_changed.notify_all();
}

void WarmUp::waitForConfiguration()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_configured; });
}

void WarmUp::run()
{
    // fontconfig keeps its configuration for the whole process: Qt's own
    // first call finds it loaded.
    FcInit();
    std::optional<Work> work;
    {
        std::unique_lock lock(m_mutex);
        m_configured = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        work = std::move(m_work);
    }
    if (!work)
        return;
    // Qt's font list and the fallbacks it finds for a family are kept for
    // every thread (the engines themselves are each thread's own). The text
    // holds the scripts the window shows: kana, kanji and Latin.
    QFontDatabase::families();
    QFontMetrics(work->font).horizontalAdvance(QStringLiteral("アルバム写真 Ver. 1"));
    if (work->pictures)
        work->pictures();
}

} // namespace rumika
