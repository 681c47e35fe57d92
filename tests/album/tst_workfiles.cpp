/*
 * Checks that clearWorkFiles removes only the names that match the program's work-file patterns.
 * Each data row names one file. The test writes that file empty into a fresh temporary folder next
 * to a subfolder named "005", clears the folder, and then checks two things: the file is present
 * exactly when the row says it stays, and the subfolder survives.
 */
#include "album/workfiles.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rumika;
using rumika::test::writeFile;

// Clearing the work folder takes the program's own files and nothing else.
class WorkFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clearingTakesTheWorkFilesOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        // The rows expect several things. Three-digit names 000 to 029 go, but 030 and other digit
        // counts stay. A trailing Z or C goes, but X stays. A dot suffix goes only with exactly
        // six letters or digits. An undo name needs a lowercase middle part and a non-empty last
        // part.
        const QList<std::pair<const char *, bool>> cases = {
            {"000", true},
            {"029", true},
            {"030", false},
            {"07", false},
            {"0070", false},
            {"007Z", true},
            {"007C", true},
            {"007X", false},
            {"007.a1B2c3", true},
            {"007.a1B2c", false},
            {"007.a1B2c3d", false},
            {"007.a1-2c3", false},
            {"undo-fd00-1a2b", true},
            {"undo-FD00-1a2b", false},
            {"undo--1a2b", false},
            {"undo-fd00-", false},
            {"instance.lock", false},
            {"recovery", false},
            {"photo.jpg", false},
        };
        for (const auto &[name, removed] : cases)
            QTest::newRow(name) << QString::fromLatin1(name) << removed;
    }
    void clearingTakesTheWorkFilesOnly()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        QTemporaryDir folder;
        writeFile(folder.filePath(name), QByteArray());
        // A folder under a work picture's name is no work file.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("005")));
        clearWorkFiles(folder.path());
        QCOMPARE(QFile::exists(folder.filePath(name)), !removed);
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("005"))).isDir());
    }
};

QTEST_GUILESS_MAIN(WorkFilesTest)
#include "tst_workfiles.moc"
