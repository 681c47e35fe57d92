#pragma once

#include "platform/prompts.h"

#include <QList>
#include <QStringList>

namespace rumika {

// Records every prompt and answers from a script. A prompt with no
// scripted answer left is recorded as unexpected and answered with its default
// button; a test checks unexpected() is empty.
class ScriptedPrompts : public Prompts
{
public:
    PromptAnswer ask(const Prompt &prompt) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;
    // Answers from the same script of paths as openFileName; the suggestion is kept.
    QString saveFileName(const QString &title, const QString &suggested, const QString &filter) override;

    void answer(PromptAnswer a) { m_answers.append(a); }
    void answerFile(const QString &path) { m_files.append(path); }

    const QList<Prompt> &asked() const { return m_asked; }
    QStringList askedTexts() const;
    const QList<Prompt> &unexpected() const { return m_unexpected; }
    int fileDialogs() const { return m_fileDialogs; }
    QString lastFilter() const { return m_lastFilter; }
    int saveDialogs() const { return m_saveDialogs; }
    QString lastSuggested() const { return m_lastSuggested; }
    void clear();

private:
    QList<PromptAnswer> m_answers;
    QStringList m_files;
    QList<Prompt> m_asked;
    QList<Prompt> m_unexpected;
    int m_fileDialogs = 0;
    QString m_lastFilter;
    int m_saveDialogs = 0;
    QString m_lastSuggested;
};

} // namespace rumika
