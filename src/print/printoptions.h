#pragma once

#include <QString>

namespace rumika {

// What the print dialog leaves for the print job: its three check boxes and the
// copies text, as the dialog's controls hold them when it closes.
struct PrintOptions
{
    bool allPages = true;                 // every page with content; otherwise the current page only
    bool frame = false;                   // a frame on every printed sheet
    bool blackAndWhite = false;           // monochrome instead of colour
    QString copies = QStringLiteral("1"); // already made a number of at least 1 by the closing
};

} // namespace rumika
