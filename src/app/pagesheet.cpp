#include "app/pagesheet.h"

#include "platform/translation.h"
#include "album/album.h"
#include "app/accessibility.h"
#include "app/commentbox.h"
#include "pictures/sheetlayout.h"
#include "app/slotframe.h"
#include "platform/units.h"

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>

namespace rumika {

namespace {

void makeWhite(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
}

// The sheet's text boxes take text, from another box or another program, and
// nothing else. Qt's boxes would take a photo dragged from the file manager as
// text and type its path (or its file:// address) in; a slot's picture is no text
// either. Such a drag is refused at every step, so the cursor shows that it cannot
// be dropped there.
class TextDropsOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QMimeData *data = drop->mimeData();
            if (data && !data->hasUrls() && !data->hasFormat(SlotFrame::SlotMimeType))
                return false;
            drop->ignore();
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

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
    QFont titleFont = designFont();
    titleFont.setPointSize(12);
    m_title->setFont(titleFont);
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

    // What a screen reader calls them: the page by its number, each slot's
    // boxes by the slot's.
    setAccessibleName(QStringLiteral("%1ページ").arg(page + 1));
    m_title->setAccessibleName(QStringLiteral("%1ページの題").arg(page + 1));
    m_badge->setAccessibleName(QStringLiteral("%1ページ").arg(page + 1));
    for (int k = 0; k < SlotsPerPage; ++k) {
        const int slot = slotOf(page, k);
        m_frames[k]->setAccessibleName(slotAccessibleName(slot));
        m_slotTitles[k]->setAccessibleName(QStringLiteral("%1 の題").arg(slotShortName(slot)));
        m_comments[k]->setAccessibleName(QStringLiteral("%1 のコメント").arg(slotShortName(slot)));
    }

    // A comment box receives drags on its viewport.
    auto *textDrops = new TextDropsOnly(this);
    m_title->installEventFilter(textDrops);
    for (int k = 0; k < SlotsPerPage; ++k) {
        m_slotTitles[k]->installEventFilter(textDrops);
        m_comments[k]->viewport()->installEventFilter(textDrops);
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
