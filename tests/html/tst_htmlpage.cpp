#include "html/htmlpage.h"

#include <QTest>

using namespace rumika;

class TestHtmlPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void displaySize_data();
    void displaySize();
    void slotRows_data();
    void slotRows();
    void pageTitleComesBeforeItsSlots();
    void everySlotGetsItsTable();
    void pictureLink_data();
    void pictureLink();
};

void TestHtmlPage::displaySize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    // The long side becomes 350 and the short side is 1200*350/1600 = 262.5, which is expected as
    // 262, the even neighbour.
    QTest::newRow("landscape, half goes to even") << QSize(1600, 1200) << QSize(350, 262);
    QTest::newRow("portrait") << QSize(1200, 1600) << QSize(262, 350);
    QTest::newRow("square") << QSize(500, 500) << QSize(350, 350);
    // Pictures smaller than 350 are scaled up too: 50*350/100 = 175.
    QTest::newRow("small is enlarged") << QSize(100, 50) << QSize(350, 175);
    // Rows where the single-precision product differs from arithmetic in double.
    QTest::newRow("float product is exactly 87.5") << QSize(12, 3) << QSize(350, 88);
    // 27*350/36 = 262.5, expected as the even 262, the same as the landscape row.
    QTest::newRow("float product is exactly 262.5") << QSize(27, 36) << QSize(262, 350);
    // 57*350/84 is exactly 237.5 in arithmetic, yet 237 is expected, so this row holds only if the
    // rounding sees a value just under the half.
    QTest::newRow("float product is below 237.5") << QSize(84, 57) << QSize(350, 237);
    // A zero picture size expects a null QSize, not a zero-by-zero one.
    QTest::newRow("no picture size") << QSize(0, 0) << QSize();
}

void TestHtmlPage::displaySize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    QCOMPARE(htmlDisplaySize(picture), shown);
}

// The lines of slot 0: from its table up to the line after it (the "<hr>" or
// the next slot's table).
static QStringList firstSlotBlock(const HtmlPageContent &content)
{
    const QStringList lines = htmlPageLines(content);
    // Only slot 0 has content in slotRows, so the first table end found is slot 0's.
    const qsizetype end = lines.indexOf(QStringLiteral("</tr></table>"));
    // Index 5 is slot 0's table; the length takes the lines through the table end plus one, e.g.
    // an empty slot's table end at 13 gives 10 lines.
    return lines.mid(5, end - 5 + 2);
}

void TestHtmlPage::slotRows_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("pictureFile");
    QTest::addColumn<QSize>("displaySize");
    QTest::addColumn<QStringList>("block");

    const QString table = QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr>");
    const QString left = QStringLiteral("<td align=\"center\" width=\"400\">");
    const QString right = QStringLiteral("<td valign=\"top\" width=\"400\">");
    const QString font = QStringLiteral("<p><font size=\"2\">");
    const QString fontEnd = QStringLiteral("</font></p></td>");
    const QString tableEnd = QStringLiteral("</tr></table>");

    // An empty slot's block ends in the next slot's table rather than "<hr>", so a rule line is
    // expected only after a slot with content.
    QTest::newRow("empty slot: empty lines, no rule")
        << QString() << QString() << QString() << QSize()
        << QStringList{table, left, "</td>", right, "", font, "", fontEnd, tableEnd, table};
    // Tags, ampersand and quotes in the title are expected in the output unchanged.
    QTest::newRow("title is not escaped")
        << QStringLiteral("<b>旅 & \"海\"</b>") << QString() << QString() << QSize()
        << QStringList{table, left, "</td>", right,    "<b>旅 & \"海\"</b>",
                       font,  "",   fontEnd, tableEnd, "<hr>"};
    // The comment is split at each line break; every line but the last gets "<BR>", and "<" is
    // kept as is.
    QTest::newRow("three-line comment")
        << QString() << QStringLiteral("一行目\n2 < 3\n三行目") << QString() << QSize()
        << QStringList{table,        left,        "</td>",  right,   "",       font,
                       "一行目<BR>", "2 < 3<BR>", "三行目", fontEnd, tableEnd, "<hr>"};
    // A trailing line break leaves an empty last comment line.
    QTest::newRow("comment ending in a line break")
        << QString() << QStringLiteral("夏\n") << QString() << QSize()
        << QStringList{table, left, "</td>", right, "", font, "夏<BR>", "", fontEnd, tableEnd, "<hr>"};
    // Link and image both use the page's file name plus ".files" and a backslash, and width and
    // height come from displaySize.
    QTest::newRow("picture only")
        << QString() << QString() << QStringLiteral("000.jpg") << QSize(350, 262)
        << QStringList{table,
                       left,
                       "<a href=\"アルバム.files\\000.jpg\" target=\"_blank\">",
                       "<img src=\"アルバム.files\\000.jpg\" border=\"0\" width=\"350\" height=\"262\">",
                       "</a>",
                       "</td>",
                       right,
                       "",
                       font,
                       "",
                       fontEnd,
                       tableEnd,
                       "<hr>"};
}

void TestHtmlPage::slotRows()
{
    QFETCH(QString, title);
    QFETCH(QString, comment);
    QFETCH(QString, pictureFile);
    QFETCH(QSize, displaySize);
    QFETCH(QStringList, block);

    HtmlPageContent content;
    content.title = QStringLiteral("旅行");
    content.fileName = QStringLiteral("アルバム");
    // The slot gets all four fields in one brace list, in the order title, comment, picture file,
    // display size.
    content.photoSlots.at(0) = {title, comment, pictureFile, displaySize};
    QCOMPARE(firstSlotBlock(content), block);
}

void TestHtmlPage::pageTitleComesBeforeItsSlots()
{
    HtmlPageContent content;
    // Only index 1 gets a title; index 0 is left empty so no title line is expected before the
    // first slot.
    content.pageTitles.at(1) = QStringLiteral("二日目 <京都>");
    const QStringList lines = htmlPageLines(content);
    // Page 0 has no title line; page 1's title follows the three tables of page 0.
    QCOMPARE(lines.at(5), QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr>"));
    // 5 + 3*9 = 32: each empty slot is 9 lines with no rule, and page 0 holds three of them.
    QCOMPARE(lines.at(5 + 3 * 9), QStringLiteral("<font size=\"5\">二日目 <京都></font><hr>"));
    QCOMPARE(lines.count(QStringLiteral("<font size=\"5\">二日目 <京都></font><hr>")), 1);
}

void TestHtmlPage::everySlotGetsItsTable()
{
    HtmlPageContent content;
    // Only index 29 gets a picture, so exactly one "<hr>" is expected, right before the closing
    // line.
    content.photoSlots.at(29).pictureFile = QStringLiteral("029.gif");
    content.photoSlots.at(29).displaySize = QSize(350, 175);
    const QStringList lines = htmlPageLines(content);
    QCOMPARE(lines.count(QStringLiteral("</tr></table>")), 30);
    QCOMPARE(lines.count(QStringLiteral("<hr>")), 1);
    QCOMPARE(lines.last(), QStringLiteral("</body></html>"));
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("<hr>"));
    // fileName is left at its default here, so the expected link prefix is just ".files\\".
    QVERIFY(lines.contains(
        QStringLiteral("<img src=\".files\\029.gif\" border=\"0\" width=\"350\" height=\"175\">")));
}

void TestHtmlPage::pictureLink_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("link");
    QTest::newRow("plain") << QStringLiteral("album 1") << QStringLiteral("album 1.files\\007.jpg");
    QTest::newRow("empty") << QString() << QStringLiteral(".files\\007.jpg");
    QTest::newRow("japanese") << QStringLiteral("夏休み") << QStringLiteral("夏休み.files\\007.jpg");
    // Left as they are, these would cut the address short or end the attribute.
    QTest::newRow("address characters")
        << QStringLiteral("a#b?c%d\"e") << QStringLiteral("a%23b%3Fc%25d%22e.files\\007.jpg");
}

void TestHtmlPage::pictureLink()
{
    QFETCH(QString, name);
    QFETCH(QString, link);
    // Every row ends in "007.jpg", so slotDigits(7) is expected to pad to three digits; in the
    // name, # becomes %23, ? %3F, % %25 and a quote %22, while spaces and Japanese stay unchanged.
    QCOMPARE(htmlPictureLink(name, slotDigits(7) + QStringLiteral(".jpg")), link);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestHtmlPage)
#include "tst_htmlpage.moc"
