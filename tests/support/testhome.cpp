/*
 * Points HOME and five XDG variables into a temporary folder for the object's life and puts back
 * each old value, or unsets it, afterwards. It also resolves fixture paths and reads and writes
 * whole files.
 */
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace rumika::test {

namespace {
const char *const Variables[6] = {"HOME",           "XDG_DATA_HOME",   "XDG_CONFIG_HOME",
                                  "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS"};
}

TestHome::TestHome()
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the destructor relies on that difference.
    for (int i = 0; i < 6; ++i)
        m_saved[i] = qgetenv(Variables[i]);
    const QString home = m_dir.path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
    QDir().mkpath(home + "/.runtime");
    // The runtime folder gets owner-only permissions, which XDG runtime folders must have before
    // QStandardPaths accepts them.
    QFile::setPermissions(home + "/.runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home + "/.runtime").toUtf8());
    // This folder is not created, so no system-wide configuration is found.
    qputenv("XDG_CONFIG_DIRS", (home + "/.config-dirs").toUtf8());
}

TestHome::~TestHome()
{
    for (int i = 0; i < 6; ++i) {
        if (m_saved[i].isNull())
            qunsetenv(Variables[i]);
        else
            qputenv(Variables[i], m_saved[i]);
    }
}

QString TestHome::path() const
{
    return m_dir.path();
}
QString TestHome::file(const QString &relative) const
{
    return m_dir.path() + "/" + relative;
}

QString fixture(const QString &name)
{
    // With RUMIKA_FIXTURES unset the result is "/" followed by the name.
    return QString::fromLocal8Bit(qgetenv("RUMIKA_FIXTURES")) + "/" + name;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QFAIL returns from this helper only; the calling test goes on unless it checks for the
    // failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        QFAIL(qPrintable("cannot write " + path));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace rumika::test
