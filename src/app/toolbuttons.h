#pragma once

#include <QIcon>
#include <QWidget>

namespace rumika {

// The toolbar's command numbers. The album panel takes Save and Open as its modes.
enum Command {
    NewCommand = 1,
    PrintCommand = 2,
    PicturesCommand = 3,
    HomePageCommand = 4,
    ManualCommand = 5,
    HtmlCommand = 6,
    ClosePanelCommand = 8,
    SaveCommand = 9,
    OpenCommand = 10,
};

// A picture button of the toolbar: an icon with a tooltip. It says when the
// pointer comes over it, so the hover highlight can follow.
class ToolButton : public QWidget
{
    Q_OBJECT
public:
    ToolButton(int command, const QIcon &icon, const QString &toolTip, QWidget *parent);
    int command() const { return m_command; }

Q_SIGNALS:
    void clicked(int command);
    void hovered(int command);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_command;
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
QIcon commandIcon(int command);

} // namespace rumika
