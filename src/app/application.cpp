#include "app/application.h"

#include "app/appicon.h"
#include "app/emptyslotpicture.h"
#include "app/mainwindow.h"
#include "app/textscale.h"
#include "app/toolbuttons.h"
#include "platform/launcher.h"
#include "platform/prompts.h"
#include "platform/terminationsignals.h"
#include "platform/translation.h"
#include "platform/warmup.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSessionManager>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace rumika {

namespace {

// The whole command line after the program's name is one album name.
QString albumNameFrom(const QStringList &arguments)
{
    return arguments.mid(1).join(QLatin1Char(' '));
}

// Milliseconds since the kernel started this process, loading of the libraries
// included (the process's start time counts in clock ticks since boot).
long long millisecondsSinceProcessStart()
{
    FILE *stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return -1;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // Field 22 is the start time; the command name before it may hold blanks,
    // so counting starts after its closing parenthesis (field 2).
    const char *rest = read ? std::strrchr(line, ')') : nullptr;
    unsigned long long startTicks = 0;
    if (!rest
        || std::sscanf(rest + 1,
                       " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d "
                       "%*d %*d %*d %*d %llu",
                       &startTicks)
            != 1)
        return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double started = double(startTicks) / double(sysconf(_SC_CLK_TCK));
    return (long long)((double(now.tv_sec) + now.tv_nsec / 1e9 - started) * 1000);
}

} // namespace

int runApplication(int argc, char *argv[])
{
    // The fonts and the window's pictures are made ready beside the
    // connection to the display.
    WarmUp warmUp;
    QApplication app(argc, argv);
    const auto warmedUp = qScopeGuard([&warmUp] { warmUp.finish(); });
    // SIGTERM / SIGHUP are caught from the very start: one that comes while the
    // window is still being built waits and then runs the exit like the others.
    TerminationSignals termination;
    QApplication::setApplicationName(QStringLiteral("rumika"));
    // The windows carry the menu entry's id: a Wayland desktop finds their name
    // and icon by it (as the application id), so do X11 desktops that read it.
    QGuiApplication::setDesktopFileName(QStringLiteral(RUMIKA_DESKTOP_ID));
    installJapanese(app);
    // The design's typeface at the desktop's text size, never below the
    // design's: a desktop set to larger text makes every plain text larger.
    QFont font = designFont();
    font.setPointSizeF(std::max(DesignTextPoints, QApplication::font().pointSizeF()));
    const qreal pixelRatio = app.devicePixelRatio();
    warmUp.applicationReady(font, [pixelRatio] {
        emptySlotPicture(pixelRatio);
        drawCommandPictures(pixelRatio);
    });
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(font);

    QtPrompts prompts;
    prompts.setBeforeShowing(giveApplicationIcon);
    DesktopLauncher launcher;
    Environment environment;
    environment.programFolder = QCoreApplication::applicationDirPath();
    environment.prompts = &prompts;
    environment.launcher = &launcher;
    environment.albumNameArgument = albumNameFrom(QCoreApplication::arguments());
    // The session ending and SIGTERM / SIGHUP run the same exit as the close
    // box, without waiting for anyone: the session manager kills what does not
    // end. The window follows them from its first question on.
    environment.termination = &termination;

    warmUp.waitForConfiguration();
    MainWindow window(environment);
    prompts.setParent(&window);
    if (window.ended())
        return 0;
    if (window.refusedAlbumName())
        return 1;
    // Closing the main window is the program's only way out.
    app.setQuitOnLastWindowClosed(false);

    window.showMaximized();

    // For the start-up benchmark: RUMIKA_EXIT_WHEN_SHOWN=1 ends the program as
    // soon as its window is on screen and painted, after printing how long that
    // took since the process started.
    if (qEnvironmentVariableIsSet("RUMIKA_EXIT_WHEN_SHOWN")) {
        QObject::connect(&window, &MainWindow::firstPainted, &window, [] {
            std::printf("%lld\n", millisecondsSinceProcessStart());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    return app.exec();
}

} // namespace rumika
