#include "album/workfiles.h"

#include "album/album.h"

#include <QDir>
#include <QFile>

#include <algorithm>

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

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLowerHex(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return isAsciiDigit(c) || (c >= u'a' && c <= u'f');
    });
}

// Whether a file of the work folder is one clearWorkFiles takes.
bool isWorkFileName(const QString &name)
{
    const QStringView view(name);
    if (view.size() >= 3 && std::all_of(view.begin(), view.begin() + 3, isAsciiDigit)
        && view.left(3).toInt() < SlotCount) {
        // A work picture, its swap file, a copy under way: "007", "007Z", "007C".
        if (view.size() == 3 || (view.size() == 4 && (view[3] == u'Z' || view[3] == u'C')))
            return true;
        // A copy that a failing disk kept from taking its place, and from
        // being removed: "007.XXXXXX".
        return view.size() == 10 && view[3] == u'.' && std::all_of(view.begin() + 4, view.end(), [](QChar c) {
                   return c.unicode() < 128 && (c.isLetter() || isAsciiDigit(c));
               });
    }
    // A picture the history kept for undo and redo: "undo-<device>-<inode>".
    if (!view.startsWith(u"undo-"))
        return false;
    const QStringView numbers = view.sliced(5);
    const qsizetype dash = numbers.indexOf(u'-');
    return dash > 0 && isLowerHex(numbers.left(dash)) && isLowerHex(numbers.sliced(dash + 1));
}

} // namespace

void clearWorkFiles(const QString &workFolder)
{
    // One look at the folder, rather than a removal tried for every name a
    // work file may have: most of them are not there.
    const QStringList files = QDir(workFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : files) {
        if (isWorkFileName(file))
            QFile::remove(workFolder + '/' + file);
    }
}

} // namespace rumika
