/*
 * Drives the real window through its toolbar, dialogs and album panel, and compares what it asked,
 * prompt by prompt, with an expected Prompt list. Each test builds a WindowFixture and queues the
 * answers the prompts will get before running the action. It then checks asked() and, where shown,
 * that unexpected() is empty. The export test is data-driven. A fault string names what to break
 * on the fake desktop or in the work folder, and DESKTOP/ in the expected texts becomes the
 * fixture's desktop path with native separators. Printing goes to the print dialog's last printer
 * entry, and saving goes through the album panel's name box.
 */
#include "album/workfiles.h"
#include "app/albumpanel.h"
#include "app/slotframe.h"
#include "app/toolbuttons.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

namespace {

// Title used by every message unless another is given.
const QString Caption = QStringLiteral("ルミカ[Pelimoソラネ]");
// Appended after a CRLF to both name refusals, for the title and for the file name.
const QString NameHint =
    QStringLiteral("「\\」「/」や制御文字を含まない名前を入力して下さい（「.」「..」も使えません）。");

// An OK-only message whose default answer is Ok; the title falls back to Caption.
Prompt message(const QString &text, PromptIcon icon, const QString &title = Caption)
{
    return {text, icon, PromptButtons::Ok, PromptAnswer::Ok, title};
}

// The closing message of a successful export naming the typed title; with an empty title the text
// has two spaces where the title would be.
Prompt exported(const QString &title)
{
    return message(QStringLiteral("デスクトップに ") + title
                       + QStringLiteral(" フォルダを作成し、htmファイルを作成しました"),
                   PromptIcon::None);
}

// The Yes/No question asked when the album holds a PNG picture, with Yes as default.
const Prompt PngQuestion{QStringLiteral("このdevaにはpng形式のファイルが含まれています\r\n"
                                        "png形式のままでhtmに組み込みますか？"),
                         PromptIcon::None, PromptButtons::YesNo, PromptAnswer::Yes, Caption};

void click(WindowFixture &f, Command command)
{
    // Finds the toolbar button by the name commandButtonName gives the command and left-clicks it.
    QTest::mouseClick(widget<ToolButton>(f.window(), commandButtonName(command)), Qt::LeftButton);
}

// A picture dropped on a slot, as the user puts one there; its work picture is
// a copy of the file.
void dropPicture(WindowFixture &f, int slot, const char *format)
{
    // The source file is in/<slot>.<format> under the home, e.g. in/2.png for slot 2 and png.
    // QVERIFY here returns only from this helper, so the calling test goes on after a failed drop.
    const QString path = f.home().file(QStringLiteral("in/%1.%2").arg(slot).arg(QLatin1String(format)));
    writePicture(path, twoColourImage(QSize(40, 30)), format);
    QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", slot), {path}));
}

} // namespace

// What the window says after saving, opening, exporting and printing: the
// reports of the store, the export and the print job, turned into messages.
class ReportMessagesTest : public QObject
{
    Q_OBJECT

private:
    QString desktop(WindowFixture &f, const QString &relative = QString()) const
    {
        // With a relative path, e.g. "t/n.htm", the result is <home>/Desktop/t/n.htm; without one
        // it is the desktop folder itself.
        return f.home().file(QStringLiteral("Desktop")) + (relative.isEmpty() ? QString() : '/' + relative);
    }

    // The export as the user runs it: the toolbar button, the two names typed
    // into the dialog, "作成".
    static void exportAs(WindowFixture &f, const QString &title, const QString &name)
    {
        // The first lambda works on the dialog that the second lambda's click opens; both capture
        // by reference.
        whenModalShows(
            [&](QWidget *dialog) {
                widget<QLineEdit>(*dialog, QStringLiteral("titleBox"))->setText(title);
                widget<QLineEdit>(*dialog, QStringLiteral("fileNameBox"))->setText(name);
                QTest::mouseClick(widget<QPushButton>(*dialog, QStringLiteral("acceptButton")),
                                  Qt::LeftButton);
            },
            [&] { click(f, Command::Html); });
    }

    // Printing as the user does: the toolbar button, the options set in the
    // print dialog, "印刷開始". The PDF file entry is chosen, which every
    // machine has whatever printers are installed here, and the file is named
    // when asked.
    static void print(WindowFixture &f, bool allPages, const QString &copies)
    {
        // Earlier prompts are cleared so asked() holds only what printing says, and the PDF file
        // name is queued for when it is asked.
        f.prompts().clear();
        f.prompts().answerFile(f.home().file(QStringLiteral("printed.pdf")));
        whenModalShows(
            [&](QWidget *dialog) {
                auto *printers = widget<QComboBox>(*dialog, QStringLiteral("printerList"));
                printers->setCurrentIndex(printers->count() - 1);
                widget<QCheckBox>(*dialog, QStringLiteral("allPagesCheck"))->setChecked(allPages);
                widget<QLineEdit>(*dialog, QStringLiteral("copiesBox"))->setText(copies);
                QTest::mouseClick(widget<QPushButton>(*dialog, QStringLiteral("acceptButton")),
                                  Qt::LeftButton);
            },
            [&] { click(f, Command::Print); });
    }

private Q_SLOTS:
    // Each row gives the fault to set up, the title and file name typed, the answers queued in
    // order, and the prompts expected in order.
    void exportSaysWhatHappened_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<PromptAnswer>>("answers");
        QTest::addColumn<QList<Prompt>>("said");
        const auto row = [](const char *rowName, const QString &fault, const QString &title,
                            const QString &name, const QList<PromptAnswer> &answers,
                            const QList<Prompt> &said) {
            QTest::newRow(rowName) << fault << title << name << answers << said;
        };

        const QList<PromptAnswer> ok{PromptAnswer::Ok};
        const QList<PromptAnswer> twoOks{PromptAnswer::Ok, PromptAnswer::Ok};
        // 300 characters, too long for the folder named after it to be made.
        const QString aTooLongTitle(300, QLatin1Char('a'));
        const Prompt unreadable =
            message(QStringLiteral("次の画像は読み込めなかったため、画像なしでhtmファイルを作成しました。\r\n"
                                   "1ページ 中段、2ページ 下段"),
                    PromptIcon::Warning);
        const Prompt replaced =
            message(QStringLiteral("htmファイルに書けない文字があったため、「?」に置き換えました。"),
                    PromptIcon::Information);

        row("written", "none", "t", "n", ok, {exported("t")});
        row("empty title: on the desktop itself", "none", "", "n", ok,
            {message(QStringLiteral("デスクトップに  フォルダを作成し、htmファイルを作成しました"),
                     PromptIcon::None)});
        // Yes keeps the PNG as it is; the second answer dismisses the closing message.
        row("a PNG picture: asked first, kept", "png", "t", "n", {PromptAnswer::Yes, PromptAnswer::Ok},
            {PngQuestion, exported("t")});
        // A PNG is present, yet only the refusal is expected: the title is checked before the PNG
        // question is asked.
        row("title refused before any PNG question", "png", "a/b", "n", ok,
            {message(QStringLiteral("この全体タイトルはフォルダ名に使えません。\r\n") + NameHint,
                     PromptIcon::Warning)});
        row("file name refused", "none", "t", "..", ok,
            {message(QStringLiteral("このファイル名は使えません。\r\n") + NameHint, PromptIcon::Warning)});
        // The fault writes a file named t on the desktop, where folder t would go.
        row("a file where the folder goes", "file t", "t", "n", ok,
            {message(QStringLiteral(
                         "デスクトップに「t」という名前のファイルがあるため、フォルダを作成できません。"),
                     PromptIcon::Warning)});
        row("folder cannot be made", "none", aTooLongTitle, "n", ok,
            {message(QStringLiteral("フォルダを作成できませんでした。\r\nDESKTOP/") + aTooLongTitle,
                     PromptIcon::Warning)});
        // A file already at t/n.files stops the pictures folder from being made, though folder t
        // is made.
        row("pictures folder cannot be made", "file t/n.files", "t", "n", ok,
            {message(QStringLiteral("画像を入れるフォルダを作成できませんでした。\r\nDESKTOP/t/n.files"),
                     PromptIcon::Warning)});
        // A folder named n.htm, with a folder inside, takes the page's path; this failure is
        // reported as Critical, not Warning.
        row("page not written", "folder t/n.htm", "t", "n", ok,
            {message(QStringLiteral("htmファイルを作成できませんでした。\r\nDESKTOP/t/n.htm"),
                     PromptIcon::Critical)});
        row("unreadable pictures, then the closing message", "unreadable", "t", "n", twoOks,
            {unreadable, exported("t")});
        row("characters replaced, then the closing message", "emoji", "t", "n", twoOks,
            {replaced, exported("t")});
        // Every fault at once: unreadable pictures, a character that must be replaced, and a
        // folder at the first picture file's path. Three OKs are queued, and no closing message
        // follows the write failure.
        row("all that went wrong with a written page, in order, and no closing message",
            "unreadable emoji folder t/n.files/000.jpg", "t", "n",
            {PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok},
            {unreadable, replaced,
             message(QStringLiteral("次の画像ファイルを書き込めませんでした。\r\nDESKTOP/t/n.files/000.jpg"),
                     PromptIcon::Critical)});
    }

    void exportSaysWhatHappened()
    {
        QFETCH(QString, fault);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QFETCH(QList<PromptAnswer>, answers);
        QFETCH(QList<Prompt>, said);

        WindowFixture f;
        QVERIFY(QDir().mkpath(desktop(f)));
        // Every export has a BMP in slot 0, so each run has at least one picture to write.
        dropPicture(f, 0, "bmp");
        if (fault.contains("png"))
            dropPicture(f, 2, "png");
        // Slot 1's work picture is removed and slot 5's is overwritten with text; these two are
        // the pictures the expected warning lists.
        if (fault.contains("unreadable")) {
            dropPicture(f, 1, "bmp");
            dropPicture(f, 5, "bmp");
            QVERIFY(QFile::remove(workPicturePath(f.workFolder(), 1)));
            writeFile(workPicturePath(f.workFolder(), 5), "not a picture any more");
        }
        if (fault.contains("emoji"))
            f.album().setComment(2, QStringLiteral("寿司🍣"));
        if (fault.startsWith("file "))
            writeFile(desktop(f, fault.mid(5)), "in the way");
        // The path runs from after "folder " (7 characters) to the end of the fault, e.g.
        // t/n.files/000.jpg in the last row; a folder inside it is made too, so it is not empty.
        if (fault.contains("folder "))
            QVERIFY(QDir().mkpath(desktop(f, fault.mid(fault.indexOf("folder ") + 7)) + "/inside"));
        // said is this run's copy from QFETCH, so only its expected texts change.
        for (Prompt &prompt : said)
            prompt.text.replace(QStringLiteral("DESKTOP/"), QDir::toNativeSeparators(desktop(f) + '/'));
        for (PromptAnswer answer : answers)
            f.prompts().answer(answer);

        exportAs(f, title, name);
        QCOMPARE(f.prompts().asked(), said);
        // On failure, every asked text is printed, joined by " | ".
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().askedTexts().join(" | ")));
    }

    void printSaysWhatHappened_data()
    {
        QTest::addColumn<bool>("allPages");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<bool>("pictureGone");
        QTest::addColumn<QList<Prompt>>("said");

        // The message expected when the page has nothing to print.
        const Prompt empty =
            message(QStringLiteral("このページは何も印刷するものがありません"), PromptIcon::Information);
        // A file is written once: copies do not apply to it.
        QTest::newRow("empty current page, 2 copies asked: told once for the file")
            << false << "2" << false << QList<Prompt>{empty};
        // Unlike the current-page row, printing all pages with nothing on them asks nothing.
        QTest::newRow("all pages, nothing on them: nothing said") << true << "2" << false << QList<Prompt>{};
        QTest::newRow("a work picture gone: printed from the screen, told once")
            << true << "2" << true
            << QList<Prompt>{message(QStringLiteral("次の写真は元の画像ファイルが読めなかったため、"
                                                    "画面の画像で印刷しました：\n1ページ 上段"),
                                     PromptIcon::Warning)};
    }
    void printSaysWhatHappened()
    {
        QFETCH(bool, allPages);
        QFETCH(QString, copies);
        QFETCH(bool, pictureGone);
        QFETCH(QList<Prompt>, said);

        WindowFixture f;
        // The work picture is removed after the drop, so printing cannot read it and must use the
        // image on screen.
        if (pictureGone) {
            dropPicture(f, 0, "bmp");
            QVERIFY(QFile::remove(workPicturePath(f.workFolder(), 0)));
        }
        print(f, allPages, copies);
        QCOMPARE(f.prompts().asked(), said);
    }

    // Saves twice under one typed name holding "/". The first save reports the name with a
    // full-width slash and says a character was replaced. The second save asks to overwrite and,
    // answered Yes, leaves the album unedited.
    void saveSaysWhatHappened()
    {
        WindowFixture f;
        AlbumPanel *panel = widget<AlbumPanel>(f.window(), "albumPanel");
        // Save puts the focus on the album panel's name box; Return there runs the save under the
        // typed name.
        const auto saveAs = [&](const QString &name) {
            click(f, Command::Save);
            panel->nameBox()->setText(name);
            QTest::keyClick(panel->nameBox(), Qt::Key_Return);
        };
        // A character the album file cannot hold.
        f.album().setComment(0, QStringLiteral("波🌊"));
        // One OK for the message that closes the first save.
        f.prompts().answer(PromptAnswer::Ok);
        saveAs(QStringLiteral("旅/夏"));
        QCOMPARE(f.prompts().asked(),
                 QList<Prompt>{message(QStringLiteral("アルバム「旅／夏」を保存しました。\n"
                                                      "保存できない文字は「?」に置き換えました。"),
                                       PromptIcon::Information, QStringLiteral("保存"))});

        // Saved again under the name as typed: the question names it widened.
        f.prompts().clear();
        // A plain comment, so the second save has no character to replace and only the overwrite
        // question is expected.
        f.album().setComment(0, QStringLiteral("波"));
        f.prompts().answer(PromptAnswer::Yes);
        saveAs(QStringLiteral("旅/夏"));
        QCOMPARE(f.prompts().asked(),
                 (QList<Prompt>{{QStringLiteral("旅／夏 は既に存在します。上書き保存しますか？"),
                                 PromptIcon::Warning, PromptButtons::YesNo, PromptAnswer::Yes,
                                 QStringLiteral("保存")}}));
        // The overwrite went through, so the edited flag is clear.
        QVERIFY(!f.album().isEdited());
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().askedTexts().join(" | ")));
    }
};

QTEST_MAIN(ReportMessagesTest)
#include "tst_reportmessages.moc"
