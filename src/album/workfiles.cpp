#include "album/workfiles.h"

#include "album/album.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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

QString copyTemporaryPath(const QString &workFolder, int slot)
{
    return workPicturePath(workFolder, slot) + 'C';
}

void clearWorkFiles(const QString &workFolder)
{
    for (int s = 0; s < SlotCount; ++s) {
        QFile::remove(workPicturePath(workFolder, s));
        QFile::remove(swapTemporaryPath(workFolder, s));
        QFile::remove(copyTemporaryPath(workFolder, s));
    }
    // A copy into a work picture that a failing disk kept from taking its place,
    // and from being removed: "007.XXXXXX".
    // The pictures the history kept for undo and redo, "undo-…".
    static const QRegularExpression leftover(
        QStringLiteral("^(0[0-2][0-9]\\.[A-Za-z0-9]{6}|undo-[0-9a-f]+-[0-9a-f]+)$"));
    const QStringList files = QDir(workFolder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        if (leftover.match(file).hasMatch())
            QFile::remove(workFolder + '/' + file);
    }
}

} // namespace rumika
