#pragma once

#include <QIcon>

namespace rumika {

// The program's icon, the same picture as the installed rumika.svg, drawn here so
// the windows have it without an SVG reader.
QIcon applicationIcon();

} // namespace rumika
