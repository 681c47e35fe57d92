#pragma once

#include <QString>
#include <QStringList>

namespace rumika {

// The printers the print dialog offers: their names in the system's order and the
// system's default printer. Tests give a list of their own.
struct InstalledPrinters
{
    QStringList names;
    QString defaultName; // empty when the system has no default printer

    // The print system's printers (CUPS here); none when it is not running.
    static InstalledPrinters fromSystem();
};

} // namespace rumika
