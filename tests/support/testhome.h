#pragma once

#include <QString>
#include <QTemporaryDir>

namespace rumika::test {

// A private home folder for one test: HOME and the XDG folders point into a new
// temporary folder while the object lives, so the program's folders (data, work,
// pictures, desktop) are the test's own. The previous values come back at the end.
class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const;                        // the home folder, without trailing "/"
    QString file(const QString &relative) const; // path() + "/" + relative

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[6];
};

// A file of the committed fixtures (tests/<area>/fixtures).
QString fixture(const QString &name);

// Writes bytes to a file, creating its folder; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace rumika::test
