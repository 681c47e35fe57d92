// The floor of the start-up figure: a bare Qt Widgets window, shown and
// painted, in a program that links Qt Widgets alone. Like the program under
// RUMIKA_EXIT_WHEN_SHOWN, it writes a line once its window is on screen (it is
// painted as it is exposed), then ends.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 800);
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
