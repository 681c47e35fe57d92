#pragma once

#include <QFrame>
#include <array>

class QLabel;
class QLineEdit;

namespace rumika {

class CommentBox;
class SlotFrame;

// One page of the album as a white sheet at its real size: the page title, the
// page badge, and three slots, each a frame with the picture, a title box and a
// comment box. Its children are placed in millimetres inside the sheet's border.
class PageSheet : public QFrame
{
    Q_OBJECT
public:
    PageSheet(int page, QWidget *parent = nullptr);

    int page() const { return m_page; }
    QWidget *inner() const { return m_inner; }
    QSizeF innerSizeMm() const;

    QLineEdit *titleBox() const { return m_title; }
    QLabel *badge() const { return m_badge; }
    SlotFrame *frame(int position) const { return m_frames.at(position); }
    QLineEdit *slotTitleBox(int position) const { return m_slotTitles.at(position); }
    CommentBox *commentBox(int position) const { return m_comments.at(position); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_page;
    QWidget *m_inner;
    QLineEdit *m_title;
    QLabel *m_badge;
    std::array<SlotFrame *, 3> m_frames{};
    std::array<QLineEdit *, 3> m_slotTitles{};
    std::array<CommentBox *, 3> m_comments{};
};

} // namespace rumika
