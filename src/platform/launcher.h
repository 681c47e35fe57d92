#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace rumika {

// Starts other programs and opens folders, web pages and files in the desktop's
// programs. Never through a shell: a path is an argument, not a command line.
// A failure is reported by the result, never fatal.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // A folder, a local file or a web address, in the program the desktop chooses.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a program without waiting for it.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingFolder) = 0;
};

class DesktopLauncher : public Launcher
{
public:
    bool openUrl(const QUrl &url) override;
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingFolder) override;
};

} // namespace rumika
