#pragma once

#include "platform/prompts.h"

#include <QDateTime>
#include <QList>

namespace rumika {

// The prompts of the running window. They reach the user through the service
// given until the session ends (a logout, SIGTERM, SIGHUP); from then on nobody
// may be there to answer and nothing may wait, so every prompt takes its default
// answer and the messages among them are held, for the next start to show.
class SessionPrompts : public Prompts
{
public:
    explicit SessionPrompts(Prompts &user);

    PromptAnswer ask(const Prompt &prompt) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &suggested, const QString &filter) override;

    // Asks like ask(), but a message that the session's end cuts short is not
    // held again: it is one the caller holds already.
    PromptAnswer askUnheld(const Prompt &prompt);

    // From now on nothing is asked; the box on screen, if any, is closed, and
    // the question it asked takes the answer that keeps data (its caller sees
    // holding() and acts on that, whatever the answer).
    void holdFromNowOn();
    bool holding() const { return m_holding; }
    // The messages (prompts with an OK button only) held since then.
    const QList<Prompt> &held() const { return m_held; }

private:
    Prompts &m_user;
    bool m_holding = false;
    QList<Prompt> m_held;
};

// The messages held at the end of a session, kept in a file until the next start.
// Writing adds to what the file already holds; reading gives each message a
// first line that says when it was held, and leaves the file until the caller
// has shown them all and forgets them.
bool keepHeldMessages(const QString &file, const QList<Prompt> &messages, const QDateTime &when);
QList<Prompt> readHeldMessages(const QString &file);
void forgetHeldMessages(const QString &file);

} // namespace rumika
