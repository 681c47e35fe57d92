#include "app/pagesheet.h"
#include "app/toolbuttons.h"
#include "app/slotframe.h"
#include "platform/folders.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace rumika;
using namespace rumika::test;

// The exported page as a browser shows it: the album is exported through the
// main window's HTML command, then the page is opened from disk in headless
// Chromium, which must load every picture through the page's "name.files\nnn"
// links and read the CP932 texts back as they were typed.
namespace {

// One browser run at most; Chromium usually needs a second or two.
constexpr int BrowserTimeoutMs = 120'000;

QString chromium()
{
    for (const char *name : {"chromium", "chromium-browser"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

struct BrowserRun
{
    bool started = false;
    bool finished = false;
    QByteArray output;
    QByteArray errors;
};

// Runs headless Chromium once with a fresh profile and nothing that goes to the
// network. --allow-file-access-from-files lets the check page read the DOM of
// the exported page, which Chromium otherwise keeps apart as another origin.
BrowserRun runChromium(const QString &program, const QStringList &arguments)
{
    QTemporaryDir profile;
    QProcess process;
    process.setProgram(program);
    process.setArguments(QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                     QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                     QStringLiteral("--disable-background-networking"),
                                     QStringLiteral("--disable-component-update"),
                                     QStringLiteral("--disable-sync"),
                                     QStringLiteral("--user-data-dir=") + profile.path()}
                         + arguments);
    BrowserRun run;
    process.start();
    run.started = process.waitForStarted(30'000);
    if (!run.started)
        return run;
    run.finished = process.waitForFinished(BrowserTimeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(10'000);
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Loads the page in a frame and, once it and its pictures have loaded, writes
// what the browser made of it into its own DOM as percent-encoded JSON, which
// --dump-dom then prints.
QByteArray checkPage(const QString &pageName)
{
    return QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n"
                             "<pre id=\"result\">pending</pre>\n"
                             "<iframe id=\"page\" width=\"1000\" height=\"800\" src=\"")
        + pageName.toUtf8()
        + QByteArrayLiteral(
               "\"></iframe>\n"
               "<script>\n"
               "const frame = document.getElementById('page');\n"
               "frame.addEventListener('load', () => {\n"
               "  let r;\n"
               "  try {\n"
               "    const d = frame.contentDocument;\n"
               "    r = {title: d.title, charset: d.characterSet, text: d.body.innerText,\n"
               "         images: [], cells: []};\n"
               "    for (const i of d.images)\n"
               "      r.images.push({src: i.src, complete: i.complete, naturalWidth: i.naturalWidth,\n"
               "                     naturalHeight: i.naturalHeight});\n"
               "    for (const t of d.querySelectorAll('table'))\n"
               "      r.cells.push(t.rows[0].cells[1].innerText);\n"
               "  } catch (e) {\n"
               "    r = {error: String(e)};\n"
               "  }\n"
               "  document.getElementById('result').textContent = encodeURIComponent(JSON.stringify(r));\n"
               "});\n"
               "</script></body></html>\n");
}

QJsonObject resultOf(const QByteArray &dom)
{
    const QByteArray open = QByteArrayLiteral("<pre id=\"result\">");
    const qsizetype start = dom.indexOf(open);
    const qsizetype end = dom.indexOf("</pre>", start);
    if (start < 0 || end < 0)
        return {};
    const QByteArray encoded = dom.mid(start + open.size(), end - start - open.size());
    return QJsonDocument::fromJson(QUrl::fromPercentEncoding(encoded).toUtf8()).object();
}

struct DroppedPicture
{
    int slot;
    const char *format;
    QSize size;
    QString exportedFile; // as the page links it
};

} // namespace

class ExportBrowserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportedPageShowsInChromium();
};

void ExportBrowserTest::exportedPageShowsInChromium()
{
    const QString browser = chromium();
    if (browser.isEmpty())
        QSKIP("chromium is not installed (Debian package \"chromium\")");

    WindowFixture f;
    // ソ, 表 and 能 end in the byte 0x5C ("\") in CP932: a page written or read
    // as anything but Shift_JIS breaks them.
    const QString title = QStringLiteral("ソラネ表の夏休み");
    const QString name = QStringLiteral("natsu");
    const QList<DroppedPicture> pictures = {
        {0, "jpg", QSize(640, 480), QStringLiteral("000.jpg")},
        {1, "png", QSize(300, 400), QStringLiteral("001.png")}, // kept as PNG
        {2, "gif", QSize(200, 150), QStringLiteral("002.gif")}, // copied as it is
        {4, "bmp", QSize(320, 240), QStringLiteral("004.jpg")}, // saved anew as JPEG
    };
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::magenta, Qt::darkYellow};
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const DroppedPicture &p = pictures.at(i);
        const QString path =
            f.home().file(QStringLiteral("photos/%1.%2").arg(p.slot).arg(QLatin1String(p.format)));
        writePicture(path, twoColourImage(p.size, colours[i], Qt::blue), p.format);
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", p.slot), {path}));
        QVERIFY(f.album().hasPicture(p.slot));
    }

    const QString pageTitle = QStringLiteral("一日目　能登の海へ");
    const QString slotTitles[] = {QStringLiteral("砂浜の写真"), QStringLiteral("夕焼け"),
                                  QStringLiteral("花火（動く）"), QStringLiteral("宿の部屋")};
    const QString comment = QStringLiteral("朝早く出発した\n波が高かった\n能登の海は青い");
    const QString oneLine = QStringLiteral("ソフトクリームを食べた");
    f.album().setPageTitle(0, pageTitle);
    for (qsizetype i = 0; i < pictures.size(); ++i)
        f.album().setSlotTitle(pictures.at(i).slot, slotTitles[i]);
    f.album().setComment(0, comment);
    for (const int slot : {1, 2, 4})
        f.album().setComment(slot, oneLine);

    // Keep the PNG as it is, then acknowledge the closing message.
    f.prompts().answer(PromptAnswer::Yes);
    f.prompts().answer(PromptAnswer::Ok);
    whenModalShows(
        [&](QWidget *dialog) {
            auto *titleBox = dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"));
            auto *nameBox = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameBox"));
            auto *create = dialog->findChild<QPushButton *>(QStringLiteral("acceptButton"));
            QVERIFY(titleBox && nameBox && create);
            QCOMPARE(create->text(), QStringLiteral("作\u3000\u3000成"));
            titleBox->clear();
            typeText(titleBox, title);
            nameBox->clear();
            typeText(nameBox, name);
            QTest::mouseClick(create, Qt::LeftButton);
        },
        [&] { f.window().runCommand(Command::Html); });
    QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().askedTexts().join(" | ")));
    QCOMPARE(f.prompts().asked().size(), 2);
    QVERIFY(f.prompts().asked().last().text.contains(QStringLiteral("htmファイルを作成しました")));

    const QString folder = specialFolder(SpecialFolder::Desktop) + QLatin1Char('/') + title;
    const QString page = folder + QLatin1Char('/') + name + QStringLiteral(".htm");
    QVERIFY2(QFile::exists(page), qPrintable(page));
    // The links keep the backslash the page format has always had.
    QVERIFY(readFile(page).contains(QByteArrayLiteral("natsu.files\\000.jpg")));

    const QString checker = folder + QStringLiteral("/browser-check.html");
    writeFile(checker, checkPage(name + QStringLiteral(".htm")));
    const BrowserRun run = runChromium(browser,
                                       {QStringLiteral("--allow-file-access-from-files"),
                                        QStringLiteral("--run-all-compositor-stages-before-draw"),
                                        QStringLiteral("--virtual-time-budget=5000"),
                                        QStringLiteral("--dump-dom"), fileUrl(checker)});
    if (!run.started)
        QSKIP("chromium could not be started");
    QVERIFY2(run.finished, "chromium did not finish in time");
    const QJsonObject result = resultOf(run.output);
    QVERIFY2(!result.isEmpty() && !result.contains(QStringLiteral("error")),
             qPrintable(QString::fromUtf8(run.output.left(2000) + "\n" + run.errors.right(2000))));

    // Read back as typed: the page declares x-sjis, which browsers take for Shift_JIS.
    QCOMPARE(result.value(QStringLiteral("charset")).toString(), QStringLiteral("Shift_JIS"));
    QCOMPARE(result.value(QStringLiteral("title")).toString(), title);
    const QString text = result.value(QStringLiteral("text")).toString();
    QVERIFY2(text.contains(title), qPrintable(text));
    QVERIFY2(text.contains(pageTitle), qPrintable(text));

    const QJsonArray cells = result.value(QStringLiteral("cells")).toArray();
    QCOMPARE(cells.size(), SlotCount);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QString cell = cells.at(pictures.at(i).slot).toString();
        QVERIFY2(cell.contains(slotTitles[i]), qPrintable(cell));
        // The comment's lines come back as separate lines.
        QVERIFY2(cell.contains(i == 0 ? comment : oneLine), qPrintable(cell));
    }

    // Every picture loaded through its backslash link, from the pictures folder.
    const QJsonArray images = result.value(QStringLiteral("images")).toArray();
    QCOMPARE(images.size(), pictures.size());
    const QString picturesUrl = fileUrl(folder + QLatin1Char('/') + name + QStringLiteral(".files/"));
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QJsonObject image = images.at(i).toObject();
        const QString src = image.value(QStringLiteral("src")).toString();
        qInfo("Chromium resolved %s to %s", qPrintable(name + ".files\\" + pictures.at(i).exportedFile),
              qPrintable(src));
        QCOMPARE(src, picturesUrl + pictures.at(i).exportedFile);
        QVERIFY(image.value(QStringLiteral("complete")).toBool());
        QVERIFY2(image.value(QStringLiteral("naturalWidth")).toInt() != 0, qPrintable(src));
        QCOMPARE(QSize(image.value(QStringLiteral("naturalWidth")).toInt(),
                       image.value(QStringLiteral("naturalHeight")).toInt()),
                 pictures.at(i).size);
    }

    // A picture of the page for a person to look at; it stays in the build folder.
    const QString screenshot =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tst_exportbrowser.png");
    QFile::remove(screenshot);
    const BrowserRun shot =
        runChromium(browser,
                    {QStringLiteral("--hide-scrollbars"), QStringLiteral("--window-size=1000,1800"),
                     QStringLiteral("--screenshot=") + screenshot, fileUrl(page)});
    QVERIFY2(shot.finished, "chromium did not finish the screenshot in time");
    QVERIFY2(!QImage(screenshot).isNull(), qPrintable(QString::fromUtf8(shot.errors.right(2000))));
    qInfo("Screenshot of the exported page: %s", qPrintable(screenshot));
}

QTEST_MAIN(ExportBrowserTest)
#include "tst_exportbrowser.moc"
