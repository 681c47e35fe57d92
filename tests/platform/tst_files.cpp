#include "platform/files.h"
#include "platform/textcodec.h"
#include "fulldisk.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

using namespace rumika;
using namespace rumika::test;

// Files written in place of others, on a disk that is full: the write fails and
// says so, the old file stays whole and nothing half written is left beside it.
class FilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("writer");
        QTest::newRow("bytes replacing a file") << 0;
        QTest::newRow("text file") << 1;
        QTest::newRow("copy replacing a file") << 2;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, writer);
        TestHome home;
        const QString folder = home.file(QStringLiteral("disk"));
        FullDisk disk(folder);
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system can be mounted here: ") + disk.whyNot()));
        const QString target = folder + QStringLiteral("/target");
        const QByteArray old = "the old content\r\n";
        writeFile(target, old);
        // A few bytes only: they sit in the file's buffer until it is flushed.
        const QString source = home.file(QStringLiteral("source"));
        writeFile(source, "new");
        disk.fill();

        bool written = true;
        switch (writer) {
        case 0:
            written = writeFileReplacing(target, "new");
            break;
        case 1:
            written = writeTextFile(target, {QStringLiteral("new")});
            break;
        case 2:
            written = copyFileReplacing(source, target);
            break;
        }
        QVERIFY(!written);
        QCOMPARE(readFile(target), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral(".filler"), QStringLiteral("target")}));
    }
};

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_files.moc"
