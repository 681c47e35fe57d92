#pragma once

#include <QIcon>

namespace rumika {

// The program's icon, the same picture as the installed rumika.svg, drawn here so
// the windows have it without an SVG reader.
QIcon applicationIcon();

// Gives the program's windows their icon, once. The start leaves it until the
// window's first paint (or the first question asked before then): drawing it
// and handing its four sizes to the window system is work the first sight of
// the window does not need.
void giveApplicationIcon();

} // namespace rumika
