/*
 * Shows notices in a frame coloured like a tooltip, one row per notice stacked in a vertical
 * layout, and hidden while that layout is empty. add builds a row with an icon, a wrapped text and
 * a Tab-reachable close button. It stores the text on the row, shows the bar, emits changed and
 * raises an accessibility alert. Closing a row removes it from the layout and hides the bar with
 * the last one. notices reads the stored texts back in layout order. NoticePrompts sends each
 * prompt to the bar and answers it at once.
 */
#include "app/noticebar.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace rumika {

namespace {

const char *const NoticeTextProperty = "noticeText";

} // namespace

NoticeBar::NoticeBar(QWidget *parent)
    : QFrame(parent)
    , m_rows(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("noticeBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The colours of a tooltip: a notice, in the desktop's own palette (a
    // high-contrast theme keeps its contrast).
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    m_rows->setContentsMargins(8, 4, 8, 4);
    m_rows->setSpacing(4);
    setAccessibleName(QStringLiteral("お知らせ"));
    hide();
}

void NoticeBar::add(const QString &text, PromptIcon icon)
{
    // Windows line ends become single breaks, so the label, the stored property and the accessible
    // texts all carry the same text; a lone carriage return is left as it is.
    const QString shown = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    auto *row = new QWidget(this);
    // notices() reads the text from this property on the row, not from the label.
    row->setProperty(NoticeTextProperty, shown);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    QStyle::StandardPixmap standard = QStyle::SP_MessageBoxInformation;
    if (icon == PromptIcon::Warning)
        standard = QStyle::SP_MessageBoxWarning;
    else if (icon == PromptIcon::Critical)
        standard = QStyle::SP_MessageBoxCritical;
    auto *symbol = new QLabel(row);
    // The icon side follows the style's small-icon size for this widget, so it grows with the
    // desktop's icon size.
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    symbol->setPixmap(style()->standardIcon(standard, nullptr, this).pixmap(side, side));
    // Warning and Critical are both read as 警告; None reads like Information, and it also keeps the
    // information icon chosen above.
    symbol->setAccessibleName(icon == PromptIcon::Information || icon == PromptIcon::None
                                  ? QStringLiteral("お知らせ")
                                  : QStringLiteral("警告"));
    layout->addWidget(symbol, 0, Qt::AlignTop);

    auto *label = new QLabel(shown, row);
    label->setObjectName(QStringLiteral("noticeText"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAccessibleName(shown);
    layout->addWidget(label, 1);

    auto *close = new QPushButton(QStringLiteral("閉じる"), row);
    close->setObjectName(QStringLiteral("noticeClose"));
    // Reached by Tab, never taken by a click or by appearing: the focus stays
    // where the user is typing.
    close->setFocusPolicy(Qt::TabFocus);
    close->setAccessibleName(QStringLiteral("お知らせを閉じる"));
    close->setAccessibleDescription(shown);
    layout->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QPushButton::clicked, this, [this, row] {
        row->hide();
        // Removed from the layout before the check below, so count() no longer includes this row;
        // deleteLater waits until the click handler has returned.
        m_rows->removeWidget(row);
        row->deleteLater();
        if (m_rows->count() == 0)
            hide();
        adjustSize();
        Q_EMIT changed();
    });

    m_rows->addWidget(row);
    show();
    adjustSize();
    Q_EMIT changed();

    // The alert comes after show(), from the label, so a screen reader reads out the notice's own
    // text.
    QAccessibleEvent alert(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QStringList NoticeBar::notices() const
{
    QStringList texts;
    for (int i = 0; i < m_rows->count(); ++i) {
        // Layout items that are not widgets give null and are skipped.
        if (const QWidget *row = m_rows->itemAt(i)->widget())
            texts.append(row->property(NoticeTextProperty).toString());
    }
    return texts;
}

PromptAnswer NoticePrompts::ask(const Prompt &prompt)
{
    m_bar.add(prompt.text, prompt.icon);
    return prompt.defaultAnswer;
}

} // namespace rumika
