/*
 * Both calls append the request in order and return the shared succeed flag, which lets a test
 * make each launch fail.
 */
#include "recordinglauncher.h"

namespace rumika {

bool RecordingLauncher::openUrl(const QUrl &url)
{
    opened.append(url);
    return succeed;
}

bool RecordingLauncher::startDetached(const QString &program, const QStringList &arguments,
                                      const QString &workingFolder)
{
    started.append({program, arguments, workingFolder});
    return succeed;
}

} // namespace rumika
