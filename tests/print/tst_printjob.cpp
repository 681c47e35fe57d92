#include "album/album.h"
#include "platform/units.h"
#include "print/printjob.h"
#include "recordingcanvas.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <exiv2/exiv2.hpp>

using namespace rumika;

namespace {

const QString Font = QStringLiteral("IPAPGothic");
using Outcome = PrintReport::Outcome;
constexpr double W = 200; // printable width of the recording canvas
constexpr double H = 287;

QList<int> pageList(std::initializer_list<int> pages)
{
    return QList<int>(pages);
}

// Which page each sheet shows: every content page of these tests has the page
// title "page N", the first text drawn on its sheet.
QList<int> sheetPages(const RecordingCanvas &canvas)
{
    QList<int> pages;
    for (const RecordingCanvas::Sheet &sheet : canvas.sheets()) {
        const QString first = sheet.texts.isEmpty() ? QString() : sheet.texts.first().text;
        pages.append(first.startsWith(QLatin1String("page ")) ? first.mid(5).toInt() : -1);
    }
    return pages;
}

// The extent a text measures at a size in the album font, on a fresh canvas.
QSizeF extentAt(const QString &text, double points)
{
    RecordingCanvas probe(QSizeF(W, H));
    probe.setFontName(Font);
    probe.setFontSize(points);
    return probe.textExtent(text);
}

double lineHeightAt(double points)
{
    RecordingCanvas probe(QSizeF(W, H));
    probe.setFontName(Font);
    probe.setFontSize(points);
    return probe.lineHeight();
}

// Pictures are placed in single precision, as on screen: compare to a micrometre.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-3;
}
bool near(const QRectF &a, const QRectF &b)
{
    return near(a.left(), b.left()) && near(a.top(), b.top()) && near(a.width(), b.width())
        && near(a.height(), b.height());
}

void writePng(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QImageWriter writer(path, "png");
    QVERIFY2(writer.write(image), qPrintable(writer.errorString()));
}

} // namespace

class TestPrintJob : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void sheets_data();
    void sheets();
    void frame_data();
    void frame();
    void startSizes();
    void tooWideTextsShrink();
    void tooTallCommentShrinks();
    void commentLines_data();
    void commentLines();
    void commentWithoutWorkFolderFile();
    void picturePlacedAndDecodedAtPrintSize_data();
    void picturePlacedAndDecodedAtPrintSize();
    void pictureTurnedUpright();
    void picturesComeInDrawingOrderOnce();
    void pictureThatCannotBeShownIsPassedOver();
    void progressCountsPagesAndCancelEndsNothing_data();
    void progressCountsPagesAndCancelEndsNothing();
    void missingWorkPictureFallsBackToSlotCopy();
    void brokenPrinterPrintsNothing();

private:
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<Album> m_album;

    // Runs the job and returns its report.
    PrintReport print(RecordingCanvas &canvas, const PrintOptions &options, int currentPage = 0);
};

void TestPrintJob::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_album = std::make_unique<Album>();
    m_album->setFontName(Font);
    m_album->setFontSize(10);
}

PrintReport TestPrintJob::print(RecordingCanvas &canvas, const PrintOptions &options, int currentPage)
{
    PrintJob job(*m_album, canvas);
    job.setWorkFolder(m_work->path());
    job.setCurrentPage(currentPage);
    return job.printAlbum(options);
}

void TestPrintJob::sheets_data()
{
    QTest::addColumn<bool>("allPages");
    QTest::addColumn<long long>("copies");
    QTest::addColumn<int>("currentPage");
    QTest::addColumn<QList<int>>("contentPages");
    QTest::addColumn<QList<int>>("expectedSheets");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<long long>("copiesGone");

    // The pages are drawn once, whatever the copies: the print server makes them.
    QTest::newRow("all pages, 2 copies, drawn once")
        << true << 2LL << 0 << pageList({0, 3}) << pageList({0, 3}) << Outcome::PagesDrawn << 2LL;
    QTest::newRow("all pages, empty page 0: no blank first sheet")
        << true << 1LL << 0 << pageList({2}) << pageList({2}) << Outcome::PagesDrawn << 1LL;
    QTest::newRow("all pages, none with content: nothing, no message")
        << true << 3LL << 0 << pageList({}) << pageList({}) << Outcome::NothingToPrint << 3LL;
    QTest::newRow("current page only, 3 copies")
        << false << 3LL << 5 << pageList({1, 5, 7}) << pageList({5}) << Outcome::PagesDrawn << 3LL;
    QTest::newRow("empty current page, 2 copies: told for each pass")
        << false << 2LL << 4 << pageList({0, 9}) << pageList({}) << Outcome::CurrentPageEmpty << 2LL;
}

void TestPrintJob::sheets()
{
    QFETCH(bool, allPages);
    QFETCH(long long, copies);
    QFETCH(int, currentPage);
    QFETCH(QList<int>, contentPages);
    QFETCH(QList<int>, expectedSheets);
    QFETCH(Outcome, outcome);
    QFETCH(long long, copiesGone);

    for (int page : contentPages)
        m_album->setPageTitle(page, QStringLiteral("page %1").arg(page));

    RecordingCanvas canvas(QSizeF(W, H));
    PrintOptions options;
    options.allPages = allPages;
    options.copies = copies;
    const PrintReport report = print(canvas, options, currentPage);

    QCOMPARE(sheetPages(canvas), expectedSheets);
    // No sheet at all unless a page was drawn: the document is never started.
    QCOMPARE(canvas.hasEnded(), !expectedSheets.isEmpty());
    QCOMPARE(report.outcome, outcome);
    QCOMPARE(report.copies, copiesGone);
    QVERIFY(report.picturesPrintedFromScreen.isEmpty());
}

void TestPrintJob::frame_data()
{
    QTest::addColumn<bool>("frame");
    QTest::newRow("frame on") << true;
    QTest::newRow("frame off") << false;
}

void TestPrintJob::frame()
{
    QFETCH(bool, frame);
    // A page with a title only, one with a comment only, one with a picture only.
    m_album->setPageTitle(0, QStringLiteral("page 0"));
    m_album->setComment(slotOf(4, 2), QStringLiteral("コメントだけ"));
    writePng(m_work->filePath(QStringLiteral("021")), QSize(40, 30), Qt::blue);
    m_album->setPicture(21, QImage(40, 30, QImage::Format_RGB32), QSize(40, 30));

    RecordingCanvas canvas(QSizeF(W, H));
    PrintOptions options;
    options.frame = frame;
    options.copies = 2;
    print(canvas, options);

    QCOMPARE(canvas.sheets().size(), 3);
    for (const RecordingCanvas::Sheet &sheet : canvas.sheets()) {
        if (frame) {
            // 1 mm inside every edge of the printable area.
            QCOMPARE(sheet.rects, QList<QRectF>{QRectF(1, 1, W - 2, H - 2)});
        } else {
            QVERIFY(sheet.rects.isEmpty());
        }
    }
    // The comment-only page prints that comment and nothing else.
    QCOMPARE(canvas.sheets().at(1).texts.size(), 1);
    QCOMPARE(canvas.sheets().at(1).texts.first().text, QStringLiteral("コメントだけ"));
    QCOMPARE(canvas.sheets().at(2).images.size(), 1);
    QVERIFY(canvas.sheets().at(2).texts.isEmpty());
}

void TestPrintJob::startSizes()
{
    m_album->setPageTitle(0, QStringLiteral("夏"));
    m_album->setPageTitle(1, QStringLiteral("秋"));
    for (int k = 0; k < 3; ++k) {
        m_album->setSlotTitle(slotOf(1, k), QStringLiteral("題%1").arg(k));
        m_album->setComment(slotOf(1, k), QStringLiteral("文%1").arg(k));
    }

    RecordingCanvas canvas(QSizeF(W, H));
    print(canvas, PrintOptions());
    QCOMPARE(canvas.sheets().size(), 2);

    // Page titles in the album font on every sheet, the first one included.
    for (int sheet = 0; sheet < 2; ++sheet) {
        const RecordingCanvas::Text &title = canvas.sheets().at(sheet).texts.first();
        QCOMPARE(title.fontName, Font);
        QCOMPARE(title.fontSize, 15.0);
        QCOMPARE(title.position, QPointF(10, 10));
    }
    const double titleTops[3] = {28, 115, 202};
    const double commentTops[3] = {40.7, 127.7, 214.7};
    for (int k = 0; k < 3; ++k) {
        const auto *title = canvas.findText(1, QStringLiteral("題%1").arg(k));
        QVERIFY(title);
        QCOMPARE(title->fontSize, 12.0);
        QCOMPARE(title->fontName, Font);
        QCOMPARE(title->position, QPointF(142, titleTops[k]));
        const auto *comment = canvas.findText(1, QStringLiteral("文%1").arg(k));
        QVERIFY(comment);
        QCOMPARE(comment->fontSize, 10.0);
        QCOMPARE(comment->position, QPointF(142, commentTops[k]));
    }
}

void TestPrintJob::tooWideTextsShrink()
{
    const QString pageTitle = QString(60, QChar(u'頁'));
    const QString title = QString(20, QChar(u'題'));
    m_album->setPageTitle(0, pageTitle);
    m_album->setSlotTitle(0, title);
    // The next text starts again from its own size.
    m_album->setComment(0, QStringLiteral("短い"));

    const double titleWidth = extentAt(title, 12).width();
    const double pageTitleWidth = extentAt(pageTitle, 15).width();
    QVERIFY(titleWidth > W - 142);
    QVERIFY(pageTitleWidth > W - 20);

    RecordingCanvas canvas(QSizeF(W, H));
    print(canvas, PrintOptions());

    QCOMPARE(canvas.findText(0, pageTitle)->fontSize, 15 * (W - 20) / pageTitleWidth);
    QCOMPARE(canvas.findText(0, title)->fontSize, 12 * (W - 142) / titleWidth);
    QCOMPARE(canvas.findText(0, QStringLiteral("短い"))->fontSize, 10.0);
}

void TestPrintJob::tooTallCommentShrinks()
{
    QStringList lines;
    for (int i = 0; i < 24; ++i)
        lines.append(QStringLiteral("行%1").arg(i));
    const QString comment = lines.join(u'\n');
    m_album->setComment(1, comment);
    m_album->setSlotTitle(2, QStringLiteral("次の題"));

    const QSizeF extent = extentAt(comment, 10);
    QVERIFY(extent.width() < W - 142);
    QVERIFY(extent.height() > 69.3);
    const double expected = 10 * 69.3 / extent.height();

    RecordingCanvas canvas(QSizeF(W, H));
    print(canvas, PrintOptions());

    const QList<RecordingCanvas::Text> &texts = canvas.sheets().first().texts;
    QCOMPARE(texts.size(), 25);
    // Lines one fitted line height apart, from the comment box's top on paper.
    const double step = lineHeightAt(expected);
    for (int i = 0; i < 24; ++i) {
        QCOMPARE(texts.at(i).text, lines.at(i));
        QCOMPARE(texts.at(i).fontSize, expected);
        QCOMPARE(texts.at(i).position, QPointF(142, 127.7 + i * step));
    }
    QCOMPARE(texts.at(24).fontSize, 12.0);
}

void TestPrintJob::commentLines_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("commas printed unchanged")
        << QStringLiteral("朝,晴れ，海へ") << QStringList{QStringLiteral("朝,晴れ，海へ")};
    QTest::newRow("blanks kept on later lines only")
        << QStringLiteral("  一行目\n  二行目\n\n四行目")
        << QStringList{QStringLiteral("一行目"), QStringLiteral("  二行目"), QString(),
                       QStringLiteral("四行目")};
    QTest::newRow("markers and escapes typed by the user come back as the reader gives them")
        << QStringLiteral("a#$%&b%#$#$%c") << QStringList{QStringLiteral("a,bc")};
    // Neither ends reading early nor runs it past the end of the comment.
    QTest::newRow("first line [End]")
        << QStringLiteral("[End]\n続き") << QStringList{QStringLiteral("[End]"), QStringLiteral("続き")};
    QTest::newRow("first line opens a double quote")
        << QStringLiteral("\"引用\n次") << QStringList{QStringLiteral("\"引用"), QStringLiteral("次")};
}

void TestPrintJob::commentLines()
{
    QFETCH(QString, comment);
    QFETCH(QStringList, printed);
    m_album->setComment(0, comment);
    m_album->setSlotTitle(1, QStringLiteral("後の題"));

    RecordingCanvas canvas(QSizeF(W, H));
    print(canvas, PrintOptions());

    QStringList texts;
    for (const RecordingCanvas::Text &t : canvas.sheets().first().texts)
        texts.append(t.text);
    // The slot after it still prints: reading the comment ended where it should.
    QCOMPARE(texts, printed + QStringList{QStringLiteral("後の題")});
    QVERIFY(QFile::exists(m_work->filePath(QStringLiteral("alb.tmp"))));
}

void TestPrintJob::commentWithoutWorkFolderFile()
{
    // "alb.tmp" cannot be written (a folder stands in its place): the comment still
    // prints as the file would have given it, not whatever an old file holds.
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("alb.tmp")));
    m_album->setComment(0, QStringLiteral("一,二\n  三"));
    m_album->setComment(3, QStringLiteral("次のページ"));

    RecordingCanvas canvas(QSizeF(W, H));
    print(canvas, PrintOptions());

    QCOMPARE(canvas.sheets().size(), 2);
    QCOMPARE(canvas.sheets().at(0).texts.size(), 2);
    QCOMPARE(canvas.sheets().at(0).texts.at(0).text, QStringLiteral("一,二"));
    QCOMPARE(canvas.sheets().at(0).texts.at(1).text, QStringLiteral("  三"));
    QCOMPARE(canvas.sheets().at(1).texts.first().text, QStringLiteral("次のページ"));
}

void TestPrintJob::picturePlacedAndDecodedAtPrintSize_data()
{
    // Pictures are decoded for the paper: at the device's resolution up to 360
    // pixels an inch, never finer; texts keep the device's resolution.
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("pictureDpi");
    QTest::newRow("150 dpi device: 150") << 150.0 << 150.0;
    QTest::newRow("600 dpi device: 360") << 600.0 << 360.0;
    QTest::newRow("1200 dpi device: 360") << 1200.0 << 360.0;
}

void TestPrintJob::picturePlacedAndDecodedAtPrintSize()
{
    QFETCH(double, dpi);
    QFETCH(double, pictureDpi);
    // A wide picture fills the frame's inner width and is centred from top to
    // bottom; a large one is decoded only as large as the paper needs.
    const QSize wide(400, 100);
    const QSize large(3000, 2000);
    writePng(m_work->filePath(QStringLiteral("004")), wide, Qt::red);
    writePng(m_work->filePath(QStringLiteral("005")), large, Qt::green);
    m_album->setPicture(4, QImage(40, 10, QImage::Format_RGB32), wide);
    m_album->setPicture(5, QImage(30, 20, QImage::Format_RGB32), large);

    RecordingCanvas canvas(QSizeF(W, H), dpi);
    print(canvas, PrintOptions());
    QCOMPARE(canvas.sheets().size(), 1);
    const QList<RecordingCanvas::Image> &images = canvas.sheets().first().images;
    QCOMPARE(images.size(), 2);

    const double border = units::pxToMm(4);
    const double innerW = 63.5 - border;
    const double innerH = 41 - border;
    // Slot 4: page 1, middle frame at top 57.5.
    const double w = 2 * innerW;
    const double h = w * 100 / 400;
    const QRectF expectedWide(10, 2 * (57.5 + (innerH - innerW / 4) / 2), w, h);
    QVERIFY(near(images.at(0).rect, expectedWide));
    // Smaller than the paper needs at this resolution: decoded at its own size.
    QCOMPARE(images.at(0).size, wide);

    // Slot 5: bottom frame at top 101, fills the inner height.
    const double h5 = 2 * innerH;
    const double w5 = h5 * 3000 / 2000;
    QVERIFY(near(images.at(1).rect, QRectF(2 * (5 + (innerW - w5 / 2) / 2), 202, w5, h5)));
    const QSize needed(int(std::ceil(w5 * pictureDpi / 25.4)), int(std::ceil(h5 * pictureDpi / 25.4)));
    // As large as the paper shows, and no larger: not the full 3000 × 2000.
    const QSize decoded = images.at(1).size;
    QVERIFY2(decoded.width() <= needed.width() && decoded.height() <= needed.height(),
             qPrintable(QStringLiteral("decoded %1x%2").arg(decoded.width()).arg(decoded.height())));
    QVERIFY(decoded.width() >= needed.width() - 1 || decoded.height() >= needed.height() - 1);
}

void TestPrintJob::pictureTurnedUpright()
{
    // A camera's portrait photo: stored 300 × 100, marked to be turned a quarter.
    const QString path = m_work->filePath(QStringLiteral("000"));
    QImage stored(300, 100, QImage::Format_RGB32);
    stored.fill(Qt::gray);
    QVERIFY(QImageWriter(path, "jpeg").write(stored));
    auto file = Exiv2::ImageFactory::open(path.toStdString());
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(6);
    file->setExifData(exif);
    file->writeMetadata();
    m_album->setPicture(0, QImage(10, 30, QImage::Format_RGB32), QSize(100, 300));

    RecordingCanvas canvas(QSizeF(W, H), 600);
    print(canvas, PrintOptions());
    const RecordingCanvas::Image &image = canvas.sheets().first().images.first();
    QCOMPARE(image.size, QSize(100, 300));
    QVERIFY(image.rect.height() > image.rect.width());
}

void TestPrintJob::picturesComeInDrawingOrderOnce()
{
    // Pictures of different sizes on two pages, three copies: each sheet gets
    // its own pictures, decoded ahead in the order the sheets draw them, and
    // the sheets are drawn once.
    const QList<std::pair<int, QSize>> pictures = {
        {0, QSize(31, 20)}, {2, QSize(32, 20)}, {7, QSize(33, 20)}, {8, QSize(34, 20)}};
    for (const auto &[slot, size] : pictures) {
        writePng(m_work->filePath(QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0'))), size, Qt::red);
        m_album->setPicture(slot, QImage(size, QImage::Format_RGB32), size);
    }
    RecordingCanvas canvas(QSizeF(W, H), 600);
    PrintOptions options;
    options.copies = 3;
    const PrintReport report = print(canvas, options);

    QCOMPARE(report.outcome, Outcome::PagesDrawn);
    QCOMPARE(report.copies, 3LL);
    QVERIFY(report.picturesPrintedFromScreen.isEmpty());
    QCOMPARE(canvas.sheets().size(), 2);
    for (int sheet = 0; sheet < 2; ++sheet) {
        QList<QSize> sizes;
        for (const RecordingCanvas::Image &image : canvas.sheets().at(sheet).images)
            sizes.append(image.size);
        const QList<QSize> expected = sheet == 0 ? QList<QSize>{QSize(31, 20), QSize(32, 20)}
                                                 : QList<QSize>{QSize(33, 20), QSize(34, 20)};
        QCOMPARE(sizes, expected);
    }
}

void TestPrintJob::pictureThatCannotBeShownIsPassedOver()
{
    // A picture the program cannot show is printed neither from its file nor
    // from a screen copy it does not have: its slot is passed over and named,
    // the rest of the page is printed.
    writePng(m_work->filePath(QStringLiteral("000")), QSize(30, 20), Qt::red);
    m_album->setPicture(0, QImage(QSize(30, 20), QImage::Format_RGB32), QSize(30, 20));
    QFile heic(m_work->filePath(QStringLiteral("001")));
    QVERIFY(heic.open(QIODevice::WriteOnly));
    heic.write(QByteArray("\0\0\0\x18"
                          "ftypheic\0\0\0\0mif1heic",
                          24)
               + QByteArray(200, 'x'));
    heic.close();
    m_album->setUnreadablePicture(1, QStringLiteral("HEIC"));
    m_album->setSlotTitle(1, QStringLiteral("iPhone"));
    RecordingCanvas canvas(QSizeF(W, H), 600);
    const PrintReport report = print(canvas, PrintOptions());
    QCOMPARE(report.outcome, Outcome::PagesDrawn);
    QCOMPARE(report.picturesPassedOver, QList<int>{1});
    QVERIFY(report.picturesPrintedFromScreen.isEmpty());
    QCOMPARE(canvas.sheets().size(), 1);
    QCOMPARE(canvas.sheets().first().images.size(), 1);
    QCOMPARE(canvas.sheets().first().images.first().size, QSize(30, 20));
    bool titlePrinted = false;
    for (const RecordingCanvas::Text &text : canvas.sheets().first().texts)
        titlePrinted = titlePrinted || text.text == QStringLiteral("iPhone");
    QVERIFY(titlePrinted);
}

namespace {

// Counts what the job shows and cancels once `cancelAfter` pages were taken
// (never when negative).
class CountingProgress : public BatchProgress
{
public:
    explicit CountingProgress(qsizetype cancelAfter)
        : m_cancelAfter(cancelAfter)
    {
    }
    void start(qsizetype total) override { this->total = total; }
    void advance(qsizetype done) override { steps.append(done); }
    bool cancelRequested() const override
    {
        return m_cancelAfter >= 0 && !steps.isEmpty() && steps.last() >= m_cancelAfter;
    }
    void finish() override { finished = true; }

    qsizetype total = -1;
    QList<qsizetype> steps;
    bool finished = false;

private:
    qsizetype m_cancelAfter;
};

} // namespace

void TestPrintJob::progressCountsPagesAndCancelEndsNothing_data()
{
    QTest::addColumn<int>("cancelAfter");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("not cancelled: three pages, ended") << -1 << 3 << Outcome::PagesDrawn;
    QTest::newRow("cancelled at page 2: document never ended") << 1 << 1 << Outcome::Cancelled;
}

void TestPrintJob::progressCountsPagesAndCancelEndsNothing()
{
    QFETCH(int, cancelAfter);
    QFETCH(int, sheets);
    QFETCH(Outcome, outcome);
    for (int page : {1, 4, 6})
        m_album->setPageTitle(page, QStringLiteral("page %1").arg(page));

    RecordingCanvas canvas(QSizeF(W, H));
    CountingProgress progress(cancelAfter);
    PrintJob job(*m_album, canvas);
    job.setWorkFolder(m_work->path());
    job.setProgress(&progress);
    PrintOptions options;
    options.copies = 2;
    const PrintReport report = job.printAlbum(options);

    QCOMPARE(progress.total, 3);
    QCOMPARE(report.outcome, outcome);
    QCOMPARE(canvas.sheets().size(), sheets);
    QCOMPARE(canvas.hasEnded(), outcome == Outcome::PagesDrawn);
    QVERIFY(progress.finished);
}

void TestPrintJob::missingWorkPictureFallsBackToSlotCopy()
{
    m_album->setPicture(0, QImage(64, 48, QImage::Format_RGB32), QSize(640, 480));
    RecordingCanvas canvas(QSizeF(W, H));
    PrintOptions twoCopies;
    twoCopies.copies = 2;
    // Reported once, however many copies print it.
    QCOMPARE(print(canvas, twoCopies).picturesPrintedFromScreen, QList<int>{0});
    canvas = RecordingCanvas(QSizeF(W, H));
    print(canvas, PrintOptions());
    QCOMPARE(canvas.sheets().size(), 1);
    QCOMPARE(canvas.sheets().first().images.size(), 1);
    QCOMPARE(canvas.sheets().first().images.first().size, QSize(64, 48));
}

void TestPrintJob::brokenPrinterPrintsNothing()
{
    m_album->setPageTitle(0, QStringLiteral("page 0"));
    m_album->setComment(3, QStringLiteral("文"));
    RecordingCanvas canvas(QSizeF(W, H));
    canvas.setBroken(true);
    PrintOptions options;
    options.blackAndWhite = true;
    const PrintReport report = print(canvas, options);
    QVERIFY(canvas.isSetUp());
    QVERIFY(canvas.monochrome());
    QVERIFY(canvas.sheets().isEmpty());
    QVERIFY(report.picturesPrintedFromScreen.isEmpty());
}

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
