#pragma once

#include <QString>

namespace rumika {

class Album;

// What a screen reader says of the program's own kinds of controls. Qt knows
// its standard widgets; a toolbar button and a slot frame are drawn here, and
// without an interface of their own they would be read as nameless panes that
// cannot be pressed.

// Gives the toolbar buttons and the slot frames their accessible interfaces.
// Called before the first such widget is made (an interface, once asked for, is
// kept for the widget's life); a second call does nothing.
void installAccessibleInterfaces();

// "写真 4（2ページ 上）": the slot by the number the user counts (1 to 30) and
// its place on its page.
QString slotAccessibleName(int slot);
// "写真 4": the start of the names of the slot's title and comment boxes.
QString slotShortName(int slot);
// Whether the slot holds a picture, and its title and the comment's first line
// (the date an import writes there).
QString slotAccessibleDescription(const Album &album, int slot);

} // namespace rumika
