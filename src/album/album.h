#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <array>

namespace rumika {

constexpr int PageCount = 10;
constexpr int SlotsPerPage = 3;
constexpr int SlotCount = PageCount * SlotsPerPage;

// Slot s lies on page s / 3, at position s % 3 from the top.
constexpr int pageOfSlot(int slot)
{
    return slot / SlotsPerPage;
}
constexpr int positionOfSlot(int slot)
{
    return slot % SlotsPerPage;
}
constexpr int slotOf(int page, int position)
{
    return page * SlotsPerPage + position;
}

// How the user finds a slot in a message: "2ページ 中段".
QString slotPlaceName(int slot);

// The one document the program edits: ten pages of three slots, one font, a name
// and whether there are unsaved edits. It is a plain object owned by the main
// window; the widgets show it and write the user's edits into it, so a change the
// program makes has exactly the effects of one the user makes. Every signal is
// emitted synchronously from inside the setter that changed the value.
class Album : public QObject
{
    Q_OBJECT
public:
    explicit Album(QObject *parent = nullptr);

    // Page titles live only while the program runs; they are never stored.
    QString pageTitle(int page) const;
    void setPageTitle(int page, const QString &title);

    QString slotTitle(int slot) const;
    QString comment(int slot) const; // lines separated by "\n"
    // A title or comment that really changes marks the album edited; setting the
    // same text again changes nothing.
    void setSlotTitle(int slot, const QString &title);
    void setComment(int slot, const QString &comment);

    // A slot has a picture exactly when hasPicture() says so. The image is the
    // copy shown in the slot, decoded at the size the slot needs, upright; the
    // natural size is the picture's own pixel size as shown (upright). Full
    // resolution is read again from the slot's work picture where it is needed.
    bool hasPicture(int slot) const;
    QImage picture(int slot) const;
    QSize naturalSize(int slot) const;
    void setPicture(int slot, const QImage &image, QSize naturalSize);
    // Takes the picture away; title and comment stay.
    void clearPicture(int slot);

    // A slot may hold a picture that this program cannot show: a format it does
    // not read, or a damaged file, such as an album from a newer version or
    // another computer brings. The slot has its picture all the same: the file
    // stays the slot's work picture, is saved back as it is and goes along in an
    // exchange; only the user's own change to the slot replaces it. It has no
    // pixels, and the print and the export pass over it. `kind` names the file's
    // format as the user knows it ("HEIC"), empty where it is not known.
    void setUnreadablePicture(int slot, const QString &kind);
    bool pictureUnreadable(int slot) const;
    QString unreadableKind(int slot) const;

    // Exchanges picture, title and comment of two slots (the files are the
    // caller's business).
    void swapSlots(int a, int b);

    QString fontName() const;
    void setFontName(const QString &name);
    int fontSize() const; // points, 8 to 12; slot titles use 1.2 ×
    void setFontSize(int points);

    QString name() const;
    void setName(const QString &name);

    bool isEdited() const;
    void setEdited(bool edited);

    // Whether the page has a title, or any slot of it a title, a comment or a picture.
    bool pageHasContent(int page) const;

Q_SIGNALS:
    void pageTitleChanged(int page);
    void slotTitleChanged(int slot);
    void commentChanged(int slot);
    void pictureChanged(int slot);
    void fontChanged();
    void nameChanged();
    void editedChanged(bool edited);

private:
    struct Slot
    {
        QString title;
        QString comment;
        bool hasPicture = false;
        bool unreadable = false;
        QString unreadableKind;
        QImage picture;
        QSize naturalSize;
    };

    std::array<QString, PageCount> m_pageTitles;
    std::array<Slot, SlotCount> m_slots;
    QString m_fontName;
    int m_fontSize = 8;
    QString m_name;
    bool m_edited = false;
};

} // namespace rumika
