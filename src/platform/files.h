#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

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

// Renames a file over another in one step (rename(2)); QFile::rename refuses to
// replace a target. False on failure, when both stand as they were.
bool renameReplacing(const QString &from, const QString &to);

// Makes the names a folder holds (files linked, renamed or removed in it) reach
// the disk. writeFileReplacing syncs a file's bytes but not its name in the
// folder, and without this the order in which names reach the disk after a
// power cut is the file system's choice. False when that is not sure.
bool syncFolder(const QString &folder);

// Gives an existing file a second name (a hard link). Both names then stand
// for the same bytes: the program's own files are only ever replaced by new
// files, never written into, so the two never part and the second costs no
// space. False where the file system cannot (another disk, no links).
bool addSecondName(const QString &existing, const QString &secondName);

// The file a path names, as the disk knows it: the same while any name holds
// it, whatever it is renamed to.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &) const = default;
};
std::optional<FileIdentity> fileIdentity(const QString &path);
std::optional<FileIdentity> fileIdentity(int openDescriptor);

// A file's last modification in whole seconds since the epoch, as the
// desktop's thumbnails record it; nothing when the file cannot be looked at.
std::optional<qint64> modifiedSeconds(const QString &path);

// Whether two paths hold the same bytes: the same file, or two files of equal
// content, compared as far as the first difference. False when either cannot
// be read.
bool sameContents(const QString &a, const QString &b);

// Whether a name can stand for one file inside a folder: not empty, not "." or
// "..", no path separator and no control character. Names that fail this would
// reach outside the folder they are meant for.
bool isPlainFileName(const QString &name);

} // namespace rumika
