#pragma once

#include <QString>

namespace rumika {

// What the print dialog leaves for the print job: its three check boxes and the
// number of copies, as the dialog's controls hold them when it closes.
struct PrintOptions
{
    bool allPages = true;       // every page with content; otherwise the current page only
    bool frame = false;         // a frame on every printed sheet
    bool blackAndWhite = false; // monochrome instead of colour
    long long copies = 1;       // the copies box's text as a count (copies::toPrint), at least 1
};

} // namespace rumika
