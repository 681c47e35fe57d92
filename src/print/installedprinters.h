#pragma once

#include "print/printqueue.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace rumika {

// The printers the print dialog offers: their names in the system's order and the
// system's default printer, and where their own options come from. Tests give
// lists of their own.
struct InstalledPrinters
{
    QStringList names;
    QString defaultName; // empty when the system has no default printer
    // The options of a printer's own, asked when its properties open.
    std::function<QList<QueueOption>(const QString &printer)> optionsOf = queueOptions;

    // The print system's printers (CUPS here); none when it is not running.
    static InstalledPrinters fromSystem();
};

} // namespace rumika
