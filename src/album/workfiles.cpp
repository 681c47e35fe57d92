#include "album/workfiles.h"

#include "album/album.h"

#include <QFile>

namespace rumika {

QString slotFileName(int slot)
{
    return QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0'));
}

QString workPicturePath(const QString &workFolder, int slot)
{
    return workFolder + '/' + slotFileName(slot);
}

QString swapTemporaryPath(const QString &workFolder, int slot)
{
    return workPicturePath(workFolder, slot) + 'Z';
}

void clearWorkFiles(const QString &workFolder)
{
    for (int s = 0; s < SlotCount; ++s) {
        QFile::remove(workPicturePath(workFolder, s));
        QFile::remove(swapTemporaryPath(workFolder, s));
    }
}

} // namespace rumika
