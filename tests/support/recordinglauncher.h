#pragma once

#include "platform/launcher.h"

namespace rumika {

// Remembers what it was asked to open or start.
class RecordingLauncher : public Launcher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    bool openUrl(const QUrl &url) override;
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingFolder) override;

    QList<QUrl> opened;
    QList<Start> started;
    bool succeed = true;
};

} // namespace rumika
