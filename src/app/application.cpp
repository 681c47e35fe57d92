#include "app/application.h"

#include "app/mainwindow.h"
#include "platform/launcher.h"
#include "platform/prompts.h"
#include "platform/terminationsignals.h"
#include "platform/translation.h"

#include <QApplication>
#include <QSessionManager>
#include <QStyleFactory>

namespace rumika {

namespace {

// The whole command line after the program's name is one album name.
QString albumNameFrom(const QStringList &arguments)
{
    return arguments.mid(1).join(QLatin1Char(' '));
}

} // namespace

int runApplication(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rumika"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installJapanese(app);
    QApplication::setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));

    QtPrompts prompts;
    DesktopLauncher launcher;
    Environment environment;
    environment.programFolder = QCoreApplication::applicationDirPath();
    environment.prompts = &prompts;
    environment.launcher = &launcher;
    environment.albumNameArgument = albumNameFrom(QCoreApplication::arguments());

    MainWindow window(environment);
    prompts.setParent(&window);
    if (window.refusedAlbumName())
        return 1;

    // The session ending and SIGTERM / SIGHUP run the same exit as the close box.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     [&window] { window.close(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &manager) {
                         if (manager.allowsInteraction() && !window.close())
                             manager.cancel();
                     });
    // Closing the main window is the program's only way out.
    app.setQuitOnLastWindowClosed(false);

    window.showMaximized();
    return app.exec();
}

} // namespace rumika
