/*
 * Runs a program to its end and gives its standard output as UTF-8, or an empty string on timeout,
 * crash or a nonzero exit.
 */
#include "programoutput.h"

#include <QProcess>

namespace rumika::test {

QString programOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace rumika::test
