#pragma once

#include <QPlainTextEdit>

namespace rumika {

// A slot's comment box. It grows while it has the focus (the page sheet does the
// geometry); Escape hands the focus back to the slot's frame.
class CommentBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit CommentBox(QWidget *parent = nullptr);

Q_SIGNALS:
    void focusEntered();
    void focusLeft();
    void escapePressed();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace rumika
