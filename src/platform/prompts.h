#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace rumika {

enum class PromptIcon { None, Information, Warning, Critical, Question };
enum class PromptButtons { Ok, YesNo, OkCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

// One message box: the text, its icon, its buttons, the button Enter presses and
// the title, exactly as the user sees them.
struct Prompt
{
    QString text;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    PromptAnswer defaultAnswer = PromptAnswer::Ok;
    QString title;

    bool operator==(const Prompt &) const = default;
};

// Every question and message of the program, and the open-file dialog, go through
// this one service, so tests can answer them from a script.
class Prompts
{
public:
    virtual ~Prompts() = default;
    // Shows the message modally and returns the button pressed.
    virtual PromptAnswer ask(const Prompt &prompt) = 0;
    // The open-file dialog; an empty text when the user cancels. The filter is
    // "text (patterns)": the text as the user reads it, with the patterns that
    // Qt matches in the last brackets, separated by blanks.
    virtual QString openFileName(const QString &title, const QString &folder, const QString &filter) = 0;
};

// The real thing: QMessageBox and QFileDialog, parented to the given window.
class QtPrompts : public Prompts
{
public:
    explicit QtPrompts(QWidget *parent = nullptr);
    void setParent(QWidget *parent) { m_parent = parent; }
    PromptAnswer ask(const Prompt &prompt) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;

private:
    QWidget *m_parent;
};

// For tests: records every prompt and answers from a script. A prompt with no
// scripted answer left is recorded as unexpected and answered with its default
// button; a test checks unexpected() is empty.
class ScriptedPrompts : public Prompts
{
public:
    PromptAnswer ask(const Prompt &prompt) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;

    void answer(PromptAnswer a) { m_answers.append(a); }
    void answerFile(const QString &path) { m_files.append(path); }

    const QList<Prompt> &asked() const { return m_asked; }
    QStringList askedTexts() const;
    const QList<Prompt> &unexpected() const { return m_unexpected; }
    int fileDialogs() const { return m_fileDialogs; }
    QString lastFilter() const { return m_lastFilter; }
    void clear();

private:
    QList<PromptAnswer> m_answers;
    QStringList m_files;
    QList<Prompt> m_asked;
    QList<Prompt> m_unexpected;
    int m_fileDialogs = 0;
    QString m_lastFilter;
};

} // namespace rumika
