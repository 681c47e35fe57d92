#include "platform/folders.h"
#include "platform/textcodec.h"
#include "platform/workfolderlock.h"
#include "testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

// Where the program keeps its albums and work files, found from "pmpath.txt" in
// the home folder and from the program's own folder.
class FoldersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dataRootFromPmPath_data()
    {
        QTest::addColumn<QString>("pmpath");     // content of ~/pmpath.txt; "-" for no file
        QTest::addColumn<bool>("makeFolder");    // whether ~/Photos/ exists
        QTest::addColumn<QString>("dataFolder"); // relative to the home folder
        QTest::newRow("no file") << "-" << true << "deva_Data/";
        QTest::newRow("existing folder") << "%1/Photos/\r\n" << true << "Photos/deva_Data/";
        QTest::newRow("quoted, with more fields") << "\"%1/Photos/\",other\r\nnext line\r\n"
                                                  << true << "Photos/deva_Data/";
        QTest::newRow("leading blanks") << "   %1/Photos/\r\n" << true << "Photos/deva_Data/";
        QTest::newRow("missing folder") << "%1/Photos/\r\n" << false << "deva_Data/";
        QTest::newRow("empty file") << "" << true << "deva_Data/";
        QTest::newRow("empty first line") << "\r\n%1/Photos/\r\n" << true << "deva_Data/";
        QTest::newRow("binary garbage") << QString::fromLatin1("\x81\xff\x00\x01zz") << true << "deva_Data/";
    }
    void dataRootFromPmPath()
    {
        QFETCH(QString, pmpath);
        QFETCH(bool, makeFolder);
        QFETCH(QString, dataFolder);
        TestHome home;
        if (makeFolder)
            QDir().mkpath(home.file("Photos"));
        if (pmpath != "-")
            writeFile(home.file("pmpath.txt"), cp932::encode(pmpath.arg(home.path())));
        const Folders f = findFolders(home.file("programs/rumika"));
        QCOMPARE(f.dataFolder, home.file(dataFolder));
        QVERIFY(QFileInfo(f.dataFolder).isDir());
        QCOMPARE(f.workFolder, home.file(".local/share/rumika"));
        QVERIFY(QFileInfo(f.workFolder).isDir());
    }

    void picturesFolderFallsBackToTheDesktop()
    {
        TestHome home;
        QDir().mkpath(home.file("Desktop"));
        Folders f = findFolders(home.file("programs/rumika"));
        QCOMPARE(f.picturesFolder, home.file("Desktop"));
        QDir().mkpath(home.file("Pictures"));
        f = findFolders(home.file("programs/rumika"));
        QCOMPARE(f.picturesFolder, home.file("Pictures"));
    }

    void programInTheRootWorksInTheDataFolderItself()
    {
        TestHome home;
        QCOMPARE(workFolderFor(QStringLiteral("/")), home.file(".local/share"));
    }

    void workFolderThatCannotBeMadeIsReported()
    {
        TestHome home;
        // A file where the application-data folder should be.
        writeFile(home.file(".local/share"), "not a folder");
        QString error;
        const Folders f = findFolders(home.file("programs/rumika"), &error);
        QCOMPARE(error, f.workFolder);
    }

    // A lock file left by a program that ended without removing it (it died,
    // or the machine went down) holds nothing, whatever process it names:
    // process numbers come round again.
    void leftLockFileIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("left");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("names a process gone") << "999999\nrumika\n" + host + "\n";
        QTest::newRow("names a running process") << QByteArray::number(QCoreApplication::applicationPid())
                + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' + host + '\n';
        QTest::newRow("empty, cut short") << QByteArray();
    }

    void leftLockFileIsTakenOver()
    {
        QFETCH(QByteArray, left);
        TestHome home;
        const QString work = home.file("work");
        writeFile(work + "/rumika.lock", left);
        {
            WorkFolderLock first(work);
            QVERIFY(!first.isPrivate());
            // Held now: a second program keeps to a folder of its own, which
            // the first does not take for abandoned.
            WorkFolderLock second(work);
            QVERIFY(second.isPrivate());
            QVERIFY(QFileInfo(second.pictureFolder()).isDir());
            QVERIFY(first.abandonedFolders().isEmpty());
        }
        QVERIFY(!QFileInfo::exists(work + "/rumika.lock"));
        QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(FoldersTest)
#include "tst_folders.moc"
