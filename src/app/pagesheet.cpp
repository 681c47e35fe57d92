#include "app/pagesheet.h"

#include "album/album.h"
#include "app/commentbox.h"
#include "app/sheetlayout.h"
#include "pictures/slotframe.h"
#include "platform/units.h"

#include <QLabel>
#include <QLineEdit>

namespace rumika {

namespace {

void makeWhite(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
}

} // namespace

PageSheet::PageSheet(int page, QWidget *parent)
    : QFrame(parent)
    , m_page(page)
{
    using namespace sheetlayout;
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    makeWhite(this);
    units::setGeometryMm(this, QRectF(0, 0, SheetWidth, SheetHeight));

    m_inner = new QWidget(this);
    m_inner->setGeometry(contentsRect());

    m_title = new QLineEdit(m_inner);
    m_title->setObjectName(QStringLiteral("pageTitle%1").arg(page));
    m_title->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    makeWhite(m_title);
    units::setGeometryMm(m_title, PageTitleRect);

    m_badge = new QLabel(QStringLiteral(" %1 ").arg(page + 1), m_inner);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setAutoFillBackground(true);
    QPalette badge = m_badge->palette();
    badge.setColor(QPalette::Window, QColor(0x80, 0xFF, 0x80));
    badge.setColor(QPalette::WindowText, Qt::white);
    m_badge->setPalette(badge);
    m_badge->adjustSize();
    m_badge->move(int(units::mmToPx(BadgeLeft)), 0);

    for (int k = 0; k < SlotsPerPage; ++k) {
        const int slot = slotOf(page, k);
        m_frames[k] = new SlotFrame(slot, m_inner);
        m_frames[k]->setObjectName(QStringLiteral("slotFrame%1").arg(slot));
        units::setGeometryMm(m_frames[k], sheetlayout::frameRect(k));
        makeWhite(m_frames[k]);

        m_slotTitles[k] = new QLineEdit(m_inner);
        m_slotTitles[k]->setObjectName(QStringLiteral("slotTitle%1").arg(slot));
        makeWhite(m_slotTitles[k]);
        units::setGeometryMm(m_slotTitles[k], titleRect(k));

        m_comments[k] = new CommentBox(m_inner);
        m_comments[k]->setObjectName(QStringLiteral("comment%1").arg(slot));
        makeWhite(m_comments[k]);
        units::setGeometryMm(m_comments[k], commentRect(k));
    }
}

QSizeF PageSheet::innerSizeMm() const
{
    const int border = 2 * lineWidth();
    return QSizeF(sheetlayout::SheetWidth - units::pxToMm(border),
                  sheetlayout::SheetHeight - units::pxToMm(border));
}

void PageSheet::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_inner->setGeometry(contentsRect());
}

} // namespace rumika
