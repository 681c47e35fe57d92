#include "app/commentbox.h"

#include <QKeyEvent>

namespace rumika {

CommentBox::CommentBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Tab moves on to the next box, as in every other text box of the sheet.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void CommentBox::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT focusEntered();
}

void CommentBox::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT focusLeft();
}

void CommentBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace rumika
