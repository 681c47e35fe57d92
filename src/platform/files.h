#pragma once

#include <QByteArray>
#include <QString>

namespace rumika {

// Every file the program writes in place of another goes through these two: the
// new content is written beside the target and takes its place only when every
// byte of it reached the file and was synced to the disk.

// Replaces a file's content with `bytes`, whole or not at all. False on failure.
bool writeFileReplacing(const QString &path, const QByteArray &bytes);

// Copies a file byte for byte, replacing the target. The copy is written beside
// the target and renamed over it only when it is complete, so a failure (a full
// disk, a missing source) leaves the old target as it was. False on failure.
bool copyFileReplacing(const QString &from, const QString &to);

// Gives two files in one folder each other's names in a single step, so that
// either both have moved or neither has. On a file system that cannot do that,
// the names go round through `temporary` (which must not exist), every step
// undone when a later one fails. False when they could not be exchanged.
bool exchangeFiles(const QString &a, const QString &b, const QString &temporary);

// Whether a name can stand for one file inside a folder: not empty, not "." or
// "..", no path separator and no control character. Names that fail this would
// reach outside the folder they are meant for.
bool isPlainFileName(const QString &name);

} // namespace rumika
