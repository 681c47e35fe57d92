#pragma once

#include "platform/prompts.h"

#include <QFrame>
#include <QStringList>

class QVBoxLayout;

namespace rumika {

// News that comes without the user doing anything (a printer that gave a job
// up, a recovery copy that cannot be written) is shown here, in a bar above
// the pages, rather than in a box: a box would take the keyboard focus from
// the text the user is typing, lose the key typed at that moment, and a space
// or Enter would dismiss it unread. Each notice stays until its own 閉じる is
// pressed; nothing in the bar takes the focus when it appears, and a screen
// reader hears it as an alert.
class NoticeBar : public QFrame
{
    Q_OBJECT
public:
    explicit NoticeBar(QWidget *parent = nullptr);

    void add(const QString &text, PromptIcon icon);
    // The notices still shown, oldest first.
    QStringList notices() const;

Q_SIGNALS:
    // A notice came or went: the bar's height changed, or it hid or showed.
    void changed();

private:
    QVBoxLayout *m_rows;
};

// The prompt service that notices go through: a message is added to the bar and
// answered at once with its default button.
class NoticePrompts : public Prompts
{
public:
    explicit NoticePrompts(NoticeBar &bar)
        : m_bar(bar)
    {
    }
    PromptAnswer ask(const Prompt &prompt) override;
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }

private:
    NoticeBar &m_bar;
};

} // namespace rumika
