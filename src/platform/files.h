#pragma once

#include <QString>

namespace rumika {

// Copies a file byte for byte, replacing the target. The copy is written beside
// the target and renamed over it only when it is complete, so a failure (a full
// disk, a missing source) leaves the old target as it was. False on failure.
bool copyFileReplacing(const QString &from, const QString &to);

// Whether a name can stand for one file inside a folder: not empty, not "." or
// "..", no path separator and no control character. Names that fail this would
// reach outside the folder they are meant for.
bool isPlainFileName(const QString &name);

} // namespace rumika
