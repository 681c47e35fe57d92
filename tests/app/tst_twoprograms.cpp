#include "recordinglauncher.h"
#include "scriptedprompts.h"
#include "album/albumstore.h"
#include "album/workfiles.h"
#include "app/pagesheet.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

// Two programs of the same user at once share the work folder; neither may delete
// or overwrite the other's work pictures.
class TwoProgramsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondProgramKeepsItsPicturesApart()
    {
        WindowFixture first;
        const QString shared = first.window().folders().workFolder;
        QCOMPARE(first.workFolder(), shared);
        const QString a = first.home().file("in/a.png");
        const QByteArray aBytes = writePicture(a, twoColourImage(QSize(30, 20)), "png");
        QVERIFY(dropFiles(widget<PageSheet>(first.window(), "sheet", 0)->frame(0), {a}));

        // A second program, working on one album, in the same home.
        ScriptedPrompts prompts;
        RecordingLauncher launcher;
        Environment env;
        env.programFolder = first.window().folders().programFolder;
        env.prompts = &prompts;
        env.launcher = &launcher;
        env.albumNameArgument = QStringLiteral("固定");
        auto second = std::make_unique<MainWindow>(env);
        const QString own = second->folders().pictureFolder;
        QVERIFY(own != shared);
        QVERIFY(own.startsWith(shared + '/'));
        QCOMPARE(readFile(workPicturePath(shared, 0)), aBytes); // its start-up deleted nothing

        const QString b = first.home().file("in/b.png");
        const QByteArray bBytes = writePicture(b, twoColourImage(QSize(20, 30)), "png");
        QVERIFY(dropFiles(widget<PageSheet>(*second, "sheet", 0)->frame(0), {b}));
        QCOMPARE(readFile(workPicturePath(own, 0)), bBytes);
        QCOMPARE(readFile(workPicturePath(shared, 0)), aBytes);

        // The hand-off file stays where the sibling program looks for it.
        prompts.answer(PromptAnswer::No);
        second->slotActions().handOffPicture(0);
        QCOMPARE(readFile(shared + "/sendAlb.sys"), bBytes);

        // The second program ends: its album is saved, its private folder removed.
        QVERIFY(second->queryExit());
        second.reset();
        QVERIFY(!QFileInfo::exists(own));
        QCOMPARE(readFile(workPicturePath(shared, 0)), aBytes);
        QCOMPARE(readFile(first.dataFolder() + QStringLiteral("固定.files/000")), bBytes);
        QVERIFY(prompts.unexpected().isEmpty());

        // The first program's pictures survive the second one's whole life.
        first.album().setName(QStringLiteral("first"));
        QCOMPARE(first.window().store().save().outcome, SaveReport::Outcome::Saved);
        QCOMPARE(readFile(first.dataFolder() + "first.files/000"), aBytes);
    }

    void privateFolderOfAProgramThatDiedIsRemoved()
    {
        WindowFixture f;
        const QString shared = f.window().folders().workFolder;
        // Left by a program that is gone: its lock names a process that does not run.
        writeFile(shared + "/instance-999999/000", "orphan");
        writeFile(shared + "/instance-999999/rumika.lock",
                  "999999\nrumika\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        f.restart();
        QVERIFY(!QFileInfo::exists(shared + "/instance-999999"));
        QCOMPARE(f.workFolder(), shared);
    }
};

QTEST_MAIN(TwoProgramsTest)
#include "tst_twoprograms.moc"
