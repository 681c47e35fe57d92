#pragma once

#include "album/album.h"

#include <QColor>
#include <QString>
#include <array>

namespace rumika::test {

// One edit of the kill test, made from a seed and its number alone, so the
// editing child and the checking test agree on every album along the way.
struct EditStep
{
    enum class Kind { SlotTitle, Comment, PageTitle, FontSize, Picture };
    Kind kind = Kind::SlotTitle;
    int index = 0; // the slot or the page
    QString text;  // the title or comment
    int size = 0;  // the font size
    QColor colour; // the picture's colour
};

EditStep editStep(quint64 seed, int number);

// The album after a number of edits, as the test expects to find it.
struct EditedAlbum
{
    std::array<QString, SlotCount> slotTitles;
    std::array<QString, SlotCount> comments;
    std::array<QString, PageCount> pageTitles;
    int fontSize = Album().fontSize();
    std::array<int, SlotCount> pictureStep{}; // the edit that dropped the slot's picture; 0 for none
    // A picture dropped on a slot with no comment puts its date there.
    std::array<bool, SlotCount> datedComment{};

    void apply(const EditStep &step, int number);
};

// Where the child writes the picture an edit drops.
QString editPicturePath(const QString &home, int number);

} // namespace rumika::test
