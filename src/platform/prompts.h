#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace rumika {

enum class PromptIcon { None, Information, Warning, Critical, Question };
enum class PromptButtons { Ok, YesNo, OkCancel, YesNoCancel };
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
    // The save-file dialog, opening on `suggested` (a folder and a file name);
    // the path chosen, or an empty text when the user cancels. The filter is
    // spelled as for openFileName.
    virtual QString saveFileName(const QString &title, const QString &suggested, const QString &filter) = 0;
    // Closes the box or dialog on screen, if any, as its close box would (the
    // session is ending and nobody may be there to answer): ask() then returns
    // Cancel, a file dialog an empty text.
    virtual void dismiss() { }
};

// The real thing: QMessageBox and QFileDialog, parented to the given window.
class QtPrompts : public Prompts
{
public:
    explicit QtPrompts(QWidget *parent = nullptr);
    void setParent(QWidget *parent) { m_parent = parent; }
    // Run before each box or dialog is shown (the program's icon is given to
    // its windows only when one first needs it).
    void setBeforeShowing(std::function<void()> prepare) { m_prepare = std::move(prepare); }
    PromptAnswer ask(const Prompt &prompt) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &suggested, const QString &filter) override;
    void dismiss() override;

private:
    QWidget *m_parent;
    std::function<void()> m_prepare;
    // The box or dialog on screen, for dismiss().
    QPointer<QDialog> m_open;
    bool m_dismissed = false;
};

} // namespace rumika
