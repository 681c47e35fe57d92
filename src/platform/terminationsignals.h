#pragma once

#include <QObject>

class QSocketNotifier;

namespace rumika {

// Turns SIGTERM and SIGHUP into a signal on the user-interface thread, so the
// program can run its ordinary exit (and save a one-album-mode album) instead of
// dying where it stands.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace rumika
