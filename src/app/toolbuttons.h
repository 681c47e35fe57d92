#pragma once

#include <QIcon>
#include <QWidget>

namespace rumika {

// The toolbar's commands. Each keeps the number it has always had, which names
// its button ("command9" is Save).
enum class Command {
    New = 1,
    Print = 2,
    Pictures = 3,
    HomePage = 4,
    Manual = 5,
    Html = 6,
    ClosePanel = 8,
    Save = 9,
    Open = 10,
};

// The object name of the command's button: "command" and the command's number.
QString commandButtonName(Command command);

// A picture button of the toolbar: an icon with a tooltip. It says when the
// pointer comes over it, so the hover highlight can follow. Tab reaches it,
// Space and Enter press it, and a screen reader reads it as a push button
// named by its tooltip.
class ToolButton : public QWidget
{
    Q_OBJECT
public:
    ToolButton(Command command, const QIcon &icon, const QString &toolTip, QWidget *parent);
    Command command() const { return m_command; }
    // Presses the button, as a click does.
    void click();

Q_SIGNALS:
    void clicked(Command command);
    void hovered(Command command);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Command m_command;
    QIcon m_icon;
};

// The hover highlight: a light-yellow rectangle combined with what lies beneath
// by a bitwise AND, so the button under it is tinted, not covered.
class HoverMask : public QWidget
{
    Q_OBJECT
public:
    explicit HoverMask(QWidget *parent);
    static QColor colour() { return QColor(255, 255, 128); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The toolbar's pictures, drawn here so they read well at their size on any
// desktop; the desktop's icon theme is asked first.
QIcon commandIcon(Command command);
// Draws the pictures of every command ahead, at the size the toolbar paints
// them on a screen of that pixel ratio, for commandIcon to take; any thread
// may call it (the start does it beside the window's building).
void drawCommandPictures(qreal devicePixelRatio);

} // namespace rumika
