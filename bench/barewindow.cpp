// The floor of the start-up figure: a bare Qt Widgets window, shown and
// painted, in a program that links Qt Widgets alone. Like the program under
// RUMIKA_EXIT_WHEN_SHOWN, it writes a line once its window is on screen (it is
// painted as it is exposed), then ends.
//
// With --text the window shows one line of Japanese text in a label: the
// least a window with text does (fontconfig's configuration, Qt's font list, a
// font and its fallbacks for the line's scripts), beside which the program's
// own share of its start can be read.
//
// With --hold it shows nothing: it writes a line once it is connected to the
// display and stays until it is ended. The benchmark keeps one running while it
// times starts on an X display, as a desktop's own programs keep their display
// server in use: a server that no program holds starts over when its last
// program leaves, and makes its keyboard map again for the next one, which
// would then wait on that work.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--hold") == 0) {
        std::printf("held\n");
        std::fflush(stdout);
        return QApplication::exec();
    }
    QWidget window;
    window.resize(1000, 800);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("アルバムの写真 Ver. 1"), &window))->move(20, 20);
    window.showMaximized();
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        shown.stop();
        std::printf("shown\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    shown.start(0);
    return QApplication::exec();
}
