#pragma once

#include <QString>

namespace rumika {

// Every per-slot file is named by its slot number in three digits, 000 to 029,
// without extension: the work pictures, the pictures of a saved album, and (with
// an extension) the exported pictures.
QString slotFileName(int slot);

// The work picture of a slot: a byte copy of the file the user put into it.
QString workPicturePath(const QString &workFolder, int slot);
// Its temporary name while two slots exchange their pictures.
QString swapTemporaryPath(const QString &workFolder, int slot);

// Its temporary name while it is copied from a stored picture on another disk.
QString copyTemporaryPath(const QString &workFolder, int slot);

// Deletes every work picture, every temporary swap file, every copy that
// never took its place and every picture the history kept. Nothing is
// reported: a file that cannot be deleted is passed over.
void clearWorkFiles(const QString &workFolder);

} // namespace rumika
