#include "platform/files.h"

#include <QFile>
#include <QSaveFile>

namespace rumika {

namespace {

// Finishes a file written through QSaveFile. Its buffered bytes are flushed and
// checked first: Qt 6.4's commit() reports success after a buffered write failed
// (a full disk shows only at that flush) and renames the short file over the
// target. On failure the temporary file is dropped and the target stays as it was.
bool commitWholeFile(QSaveFile &file)
{
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        file.cancelWriting(); // the temporary file goes with the QSaveFile
        return false;
    }
    return file.commit();
}

} // namespace

bool writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return commitWholeFile(file);
}

bool copyFileReplacing(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 || target.write(buffer, n) != n) {
            target.cancelWriting();
            return false;
        }
    }
    return commitWholeFile(target);
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace rumika
