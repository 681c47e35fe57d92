#pragma once

#include "album/album.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <array>

namespace rumika {

// One slot as the exported page shows it.
struct HtmlSlot
{
    QString title;
    QString comment;     // lines separated by "\n"
    QString pictureFile; // "007.jpg" in the pictures folder; empty when the page shows no picture
    QSize displaySize;   // the size the page gives the picture, see htmlDisplaySize()
};

// Everything the exported page is made of, as plain data.
struct HtmlPageContent
{
    QString title;    // the whole title, as typed
    QString fileName; // the page's name without ".htm", as typed
    std::array<QString, PageCount> pageTitles;
    std::array<HtmlSlot, SlotCount> photoSlots;
};

// The lines of the page, without line ends. The page always lists all ten pages
// and all thirty slots; titles and comments are written as typed, unescaped.
QStringList htmlPageLines(const HtmlPageContent &content);

// The size a picture of the given pixel size is shown at: its longer side becomes
// 350 pixels, small pictures being enlarged. The factor 350 / longer side is a
// single-precision number and each side is rounded half to even, so a
// 1600 × 1200 picture is shown 350 × 262. An empty size gives an empty size.
QSize htmlDisplaySize(QSize pictureSize);

// The slot's three digits, "000" to "029": the name of its picture file.
QString slotDigits(int slot);

// The link from the page to a picture: name + ".files\" + picture file, with a
// literal backslash as the page has always had. Characters of the name that a
// browser would read as part of the address rather than of the file name are
// percent-encoded, so the link still finds the file.
QString htmlPictureLink(const QString &fileName, const QString &pictureFile);

} // namespace rumika
