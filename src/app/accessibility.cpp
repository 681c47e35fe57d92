#include "app/accessibility.h"

#include "album/album.h"
#include "app/slotframe.h"
#include "app/toolbuttons.h"

#include <QAccessibleWidget>

namespace rumika {

namespace {

// A toolbar button is a push button: read by its tooltip, pressed by the
// screen reader's "press" as by a click.
class ToolButtonAccessible : public QAccessibleWidget
{
public:
    explicit ToolButtonAccessible(ToolButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? widget()->toolTip() : name;
        }
        if (t == QAccessible::Description)
            return widget()->accessibleDescription(); // the tooltip is the name already
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && widget()->isEnabled())
            static_cast<ToolButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// A slot frame is a picture place with a menu: "press" shows its picture full
// screen, "show menu" opens the slot menu, as the keys Enter and Menu do.
class SlotFrameAccessible : public QAccessibleWidget
{
public:
    explicit SlotFrameAccessible(SlotFrame *frame)
        : QAccessibleWidget(frame, QAccessible::Graphic)
    {
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        names.prepend(showMenuAction());
        if (frame()->showsPicture())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction())
            frame()->requestMenu();
        else if (action == pressAction())
            frame()->requestOpen();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    SlotFrame *frame() const { return static_cast<SlotFrame *>(widget()); }
};

// The main window is a plain widget, which Qt reads as a nameless filler
// rather than as the window a reader names when the focus comes to it.
class MainWindowAccessible : public QAccessibleWidget
{
public:
    explicit MainWindowAccessible(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }
};

QAccessibleInterface *programInterfaces(const QString &className, QObject *object)
{
    if (className == QLatin1String("rumika::MainWindow") && object->isWidgetType())
        return new MainWindowAccessible(static_cast<QWidget *>(object));
    if (auto *button = qobject_cast<ToolButton *>(object))
        return new ToolButtonAccessible(button);
    if (auto *frame = qobject_cast<SlotFrame *>(object))
        return new SlotFrameAccessible(frame);
    return nullptr;
}

QString positionName(int position)
{
    switch (position) {
    case 0:
        return QStringLiteral("上");
    case 1:
        return QStringLiteral("中");
    default:
        return QStringLiteral("下");
    }
}

} // namespace

void installAccessibleInterfaces()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(programInterfaces);
}

QString slotShortName(int slot)
{
    return QStringLiteral("写真 %1").arg(slot + 1);
}

QString slotAccessibleName(int slot)
{
    return QStringLiteral("%1（%2ページ %3）")
        .arg(slotShortName(slot))
        .arg(pageOfSlot(slot) + 1)
        .arg(positionName(positionOfSlot(slot)));
}

QString slotAccessibleDescription(const Album &album, int slot)
{
    QString text;
    if (!album.hasPicture(slot))
        text = QStringLiteral("写真はありません");
    else if (album.pictureUnreadable(slot))
        text = QStringLiteral("表示できない写真があります");
    else
        text = QStringLiteral("写真があります");
    const QString title = album.slotTitle(slot).trimmed();
    if (!title.isEmpty())
        text += QStringLiteral("。題：%1").arg(title);
    const QString firstLine = album.comment(slot).section(u'\n', 0, 0).trimmed();
    if (!firstLine.isEmpty())
        text += QStringLiteral("。%1").arg(firstLine);
    return text;
}

} // namespace rumika
