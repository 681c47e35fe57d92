/*
 * Builds the dialog's printer list from Qt's printer info: names in system order, plus the
 * default.
 */
#include "print/installedprinters.h"

#include <QPrinterInfo>

namespace rumika {

InstalledPrinters InstalledPrinters::fromSystem()
{
    return InstalledPrinters{QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

} // namespace rumika
