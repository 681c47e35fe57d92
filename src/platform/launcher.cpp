/*
 * DesktopLauncher passes each request straight to Qt, QDesktopServices for addresses and QProcess
 * for programs, and returns Qt's success flag unchanged.
 */
#include "platform/launcher.h"

#include <QDesktopServices>
#include <QProcess>

namespace rumika {

bool DesktopLauncher::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopLauncher::startDetached(const QString &program, const QStringList &arguments,
                                    const QString &workingFolder)
{
    // The started program is not waited for, and its exit is never reported here.
    return QProcess::startDetached(program, arguments, workingFolder);
}

} // namespace rumika
