// Edits an album in the real main window, one edit after another at random
// moments, until it is killed. After each edit it appends "number msecs" to the
// log, so the test knows which album was on screen when.
//
//   editchild SEED LOG
//
// The home folder comes from the environment, as the test set it up.

#include "app/environment.h"
#include "app/mainwindow.h"
#include "app/slotframe.h"
#include "editsteps.h"
#include "findwidget.h"
#include "recordinglauncher.h"
#include "scriptedprompts.h"
#include "testpictures.h"
#include "userinput.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

using namespace rumika;
using namespace rumika::test;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const quint64 seed = QByteArray(argv[1]).toULongLong();
    const int log = ::open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        return 2;
    const QString home = QDir::homePath();

    ScriptedPrompts prompts;
    RecordingLauncher launcher;
    Environment env;
    env.programFolder = home + QStringLiteral("/programs/rumika");
    QDir().mkpath(env.programFolder);
    env.prompts = &prompts;
    env.launcher = &launcher;
    MainWindow window(env);
    window.resize(1000, 800);
    window.show();

    QRandomGenerator pause{quint32(seed)};
    int number = 0;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++number;
        const EditStep step = editStep(seed, number);
        Album &album = window.album();
        switch (step.kind) {
        case EditStep::Kind::SlotTitle:
            album.setSlotTitle(step.index, step.text);
            break;
        case EditStep::Kind::Comment:
            album.setComment(step.index, step.text);
            break;
        case EditStep::Kind::PageTitle:
            album.setPageTitle(step.index, step.text);
            break;
        case EditStep::Kind::FontSize:
            album.setFontSize(step.size);
            break;
        case EditStep::Kind::Picture: {
            const QString path = editPicturePath(home, number);
            writePicture(path, twoColourImage(QSize(40, 30), step.colour, step.colour), "png");
            if (!dropFiles(widget<SlotFrame>(window, "slotFrame", step.index), {path}))
                return QCoreApplication::exit(3);
            break;
        }
        }
        const QByteArray line =
            QByteArray::number(number) + ' ' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n';
        if (::write(log, line.constData(), size_t(line.size())) != line.size())
            return QCoreApplication::exit(4);
        timer.start(int(pause.bounded(20, 250)));
    });
    timer.start(0);
    return app.exec();
}
