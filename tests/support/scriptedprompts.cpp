/*
 * Prompts and both file dialogs take answers from the front of their queues. The two file dialogs
 * share one queue of paths and give an empty path once it runs out.
 */
#include "scriptedprompts.h"

namespace rumika {

PromptAnswer ScriptedPrompts::ask(const Prompt &prompt)
{
    m_asked.append(prompt);
    // An unscripted prompt is still counted in asked() as well as in unexpected().
    if (m_answers.isEmpty()) {
        m_unexpected.append(prompt);
        return prompt.defaultAnswer;
    }
    return m_answers.takeFirst();
}

QString ScriptedPrompts::openFileName(const QString &, const QString &, const QString &filter)
{
    ++m_fileDialogs;
    m_lastFilter = filter;
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

QString ScriptedPrompts::saveFileName(const QString &, const QString &suggested, const QString &filter)
{
    ++m_saveDialogs;
    m_lastSuggested = suggested;
    m_lastFilter = filter;
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

QStringList ScriptedPrompts::askedTexts() const
{
    QStringList texts;
    for (const Prompt &p : m_asked)
        texts.append(p.text);
    return texts;
}

void ScriptedPrompts::clear()
{
    m_answers.clear();
    m_files.clear();
    m_asked.clear();
    m_unexpected.clear();
    m_fileDialogs = 0;
    m_saveDialogs = 0;
    // The last filter is left as it was.
    m_lastSuggested.clear();
}

} // namespace rumika
