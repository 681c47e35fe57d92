/*
 * Builds the real main window in a private test home, passing the program folder, scripted prompts
 * and recording launcher through an Environment. When shown, it waits until the window is exposed
 * and the last page exists. restart destroys the window and deletes recovery copies before
 * starting again, while restartAfterKill keeps them for the new run.
 */
#include "windowfixture.h"

#include "album/recovery.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace rumika::test {

WindowFixture::WindowFixture(const QString &albumNameArgument, bool show)
{
    start(albumNameArgument, show);
}

WindowFixture::~WindowFixture() = default;

void WindowFixture::start(const QString &albumNameArgument, bool show)
{
    Environment env;
    env.programFolder = m_home.file(QStringLiteral("programs/rumika"));
    QDir().mkpath(env.programFolder);
    env.prompts = &m_prompts;
    env.launcher = &m_launcher;
    env.albumNameArgument = albumNameArgument;
    m_window = std::make_unique<MainWindow>(env);
    if (show) {
        m_window->resize(1000, 800);
        m_window->show();
        // On failure QVERIFY returns from start, so the page check below is skipped.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The pages out of view come right after the first paint.
        QTRY_VERIFY(m_window->findChild<QWidget *>(QStringLiteral("sheet%1").arg(PageCount - 1)));
    }
}

void WindowFixture::restart(const QString &albumNameArgument, bool show)
{
    // The old window is destroyed first, so anything it writes as it ends exists before the
    // recovery copies are removed.
    m_window.reset();
    // Every file named RecoveryFileName anywhere below the work data folder is deleted.
    QDirIterator copies(m_home.file(QStringLiteral(".local/share/rumika")), {RecoveryFileName}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (copies.hasNext())
        QFile::remove(copies.next());
    start(albumNameArgument, show);
}

void WindowFixture::restartAfterKill(const QString &albumNameArgument)
{
    m_window.reset();
    start(albumNameArgument, true);
}

bool WindowFixture::close()
{
    QCloseEvent event;
    QCoreApplication::sendEvent(m_window.get(), &event);
    // Accepted means the window agreed to close, not that it was destroyed; m_window still holds
    // it.
    return event.isAccepted();
}

} // namespace rumika::test
