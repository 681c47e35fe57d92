/*
 * Holds the album's page titles and thirty slots in fixed arrays, and gives each value a getter
 * and a setter. A setter that compares first returns without a signal when the value is unchanged;
 * otherwise it stores the value and emits the matching signal. Only slot titles, comments and
 * swaps mark the album edited here. The picture, font, name and page-title setters leave that to
 * callers such as AlbumEditor. Indexes go through std::array::at, so a page or slot out of range
 * throws std::out_of_range.
 */
#include "album/album.h"

#include <utility>

namespace rumika {

QString slotPlaceName(int slot)
{
    // Indexed by positionOfSlot, top to bottom: slot 4 is page 1, position 1, and is shown as
    // "2ページ 中段".
    static const char16_t *const positions[] = {u"上段", u"中段", u"下段"};
    return QStringLiteral("%1ページ %2")
        .arg(pageOfSlot(slot) + 1)
        .arg(QString::fromUtf16(positions[positionOfSlot(slot)]));
}

Album::Album(QObject *parent)
    : QObject(parent)
{
}

QString Album::pageTitle(int page) const
{
    return m_pageTitles.at(page);
}

void Album::setPageTitle(int page, const QString &title)
{
    // Page titles are never stored, so a change emits a signal but never marks the album edited.
    if (m_pageTitles.at(page) == title)
        return;
    m_pageTitles.at(page) = title;
    Q_EMIT pageTitleChanged(page);
}

QString Album::slotTitle(int slot) const
{
    return m_slots.at(slot).title;
}
QString Album::comment(int slot) const
{
    return m_slots.at(slot).comment;
}

void Album::setSlotTitle(int slot, const QString &title)
{
    if (m_slots.at(slot).title == title)
        return;
    m_slots.at(slot).title = title;
    Q_EMIT slotTitleChanged(slot);
    setEdited(true);
}

void Album::setComment(int slot, const QString &comment)
{
    if (m_slots.at(slot).comment == comment)
        return;
    m_slots.at(slot).comment = comment;
    Q_EMIT commentChanged(slot);
    setEdited(true);
}

bool Album::hasPicture(int slot) const
{
    return m_slots.at(slot).hasPicture;
}
QImage Album::picture(int slot) const
{
    return m_slots.at(slot).picture;
}
QSize Album::naturalSize(int slot) const
{
    return m_slots.at(slot).naturalSize;
}

void Album::setPicture(int slot, const QImage &image, QSize naturalSize)
{
    // There is no equality check here, so setting the same image again still emits pictureChanged.
    Slot &s = m_slots.at(slot);
    s.hasPicture = true;
    s.unreadable = false;
    s.unreadableKind.clear();
    s.picture = image;
    s.naturalSize = naturalSize;
    Q_EMIT pictureChanged(slot);
}

void Album::setUnreadablePicture(int slot, const QString &kind)
{
    Slot &s = m_slots.at(slot);
    s.hasPicture = true;
    s.unreadable = true;
    s.unreadableKind = kind;
    s.picture = QImage();
    s.naturalSize = QSize();
    Q_EMIT pictureChanged(slot);
}

bool Album::pictureUnreadable(int slot) const
{
    return m_slots.at(slot).unreadable;
}

QString Album::unreadableKind(int slot) const
{
    return m_slots.at(slot).unreadableKind;
}

void Album::clearPicture(int slot)
{
    Slot &s = m_slots.at(slot);
    // There is nothing to do when the slot is already empty; an unreadable picture still counts as
    // held, because its hasPicture is true.
    if (!s.hasPicture && s.picture.isNull())
        return;
    // An empty slot keeps no decoded image.
    s.hasPicture = false;
    s.unreadable = false;
    s.unreadableKind.clear();
    s.picture = QImage();
    s.naturalSize = QSize();
    Q_EMIT pictureChanged(slot);
}

void Album::swapSlots(int a, int b)
{
    if (a == b)
        return;
    // The whole Slot moves, unreadable state included, and all three signals fire for both slots
    // because any field may differ.
    std::swap(m_slots.at(a), m_slots.at(b));
    for (int s : {a, b}) {
        Q_EMIT pictureChanged(s);
        Q_EMIT slotTitleChanged(s);
        Q_EMIT commentChanged(s);
    }
    setEdited(true);
}

QString Album::fontName() const
{
    return m_fontName;
}

void Album::setFontName(const QString &name)
{
    if (m_fontName == name)
        return;
    // A font change never marks the album edited here; FontStep does that on undo and redo.
    m_fontName = name;
    Q_EMIT fontChanged();
}

int Album::fontSize() const
{
    return m_fontSize;
}

void Album::setFontSize(int points)
{
    if (m_fontSize == points)
        return;
    m_fontSize = points;
    Q_EMIT fontChanged();
}

QString Album::name() const
{
    return m_name;
}

void Album::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

bool Album::isEdited() const
{
    return m_edited;
}

void Album::setEdited(bool edited)
{
    if (m_edited == edited)
        return;
    m_edited = edited;
    Q_EMIT editedChanged(edited);
}

bool Album::pageHasContent(int page) const
{
    if (!m_pageTitles.at(page).isEmpty())
        return true;
    for (int k = 0; k < SlotsPerPage; ++k) {
        const Slot &s = m_slots.at(slotOf(page, k));
        if (!s.title.isEmpty() || !s.comment.isEmpty() || s.hasPicture)
            return true;
    }
    return false;
}

} // namespace rumika
