#pragma once

#include "app/mainwindow.h"
#include "recordinglauncher.h"
#include "scriptedprompts.h"
#include "testhome.h"

#include <memory>

namespace rumika::test {

// The real main window in a private home, with scripted prompts and a launcher
// that only records. The program folder is named "rumika", like the installed
// program's, so the work folder is ~/.local/share/rumika.
class WindowFixture
{
public:
    explicit WindowFixture(const QString &albumNameArgument = QString(), bool show = true);
    ~WindowFixture();

    MainWindow &window() { return *m_window; }
    Album &album() { return m_window->album(); }
    ScriptedPrompts &prompts() { return m_prompts; }
    RecordingLauncher &launcher() { return m_launcher; }
    TestHome &home() { return m_home; }
    // Where the window keeps its work pictures.
    QString workFolder() const { return m_window->folders().pictureFolder; }
    QString dataFolder() const { return m_window->folders().dataFolder; }

    // Starts the window again (a new run of the program) in the same home, as
    // after an end that left no recovery copy behind; shown and exposed, or
    // only built.
    void restart(const QString &albumNameArgument = QString(), bool show = true);
    // The same after the program was killed where it stood: its recovery copy,
    // if it kept one, is there for the new run.
    void restartAfterKill(const QString &albumNameArgument = QString());
    // Asks the window to close as the close box does; true when it closed.
    bool close();
    // Ends the window as a kill would, leaving its home and work folder, so
    // that another process can run the program in that home meanwhile.
    void stop() { m_window.reset(); }

private:
    void start(const QString &albumNameArgument, bool show);

    TestHome m_home;
    ScriptedPrompts m_prompts;
    RecordingLauncher m_launcher;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace rumika::test
