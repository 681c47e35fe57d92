/*
 * Turns an export's plain content into the lines of the HTML page, and works out the pieces those
 * lines need: each picture's shown size, the slot's file name and the link to a picture file.
 * htmlPageLines calls htmlPictureLink for each slot that has a picture file, while the picture
 * file names and display sizes arrive already filled in by the caller. The functions share no
 * state.
 */
#include "html/htmlpage.h"

#include "platform/numbers.h"

namespace rumika {

QStringList htmlPageLines(const HtmlPageContent &content)
{
    QStringList lines;
    lines << QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-sjis\">")
          << QStringLiteral("<title>") + content.title + QStringLiteral("</title>")
          << QStringLiteral("</head><body bgcolor=\"#FFFFFF\">") << QString()
          << QStringLiteral("<p align=\"center\"><font size=\"6\">") + content.title
            + QStringLiteral("</font></p><hr>");

    for (int page = 0; page < PageCount; ++page) {
        if (!content.pageTitles.at(page).isEmpty())
            lines << QStringLiteral("<font size=\"5\">") + content.pageTitles.at(page)
                    + QStringLiteral("</font><hr>");
        for (int position = 0; position < SlotsPerPage; ++position) {
            const HtmlSlot &slot = content.photoSlots.at(slotOf(page, position));
            // An empty file name leaves the picture cell empty, but the cell is still written, so
            // the text column stays in place.
            const bool hasPicture = !slot.pictureFile.isEmpty();
            lines << QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr>")
                  << QStringLiteral("<td align=\"center\" width=\"400\">");
            if (hasPicture) {
                const QString link = htmlPictureLink(content.fileName, slot.pictureFile);
                lines << QStringLiteral("<a href=\"") + link + QStringLiteral("\" target=\"_blank\">")
                      << QStringLiteral("<img src=\"") + link + QStringLiteral("\" border=\"0\" width=\"")
                        + QString::number(slot.displaySize.width()) + QStringLiteral("\" height=\"")
                        + QString::number(slot.displaySize.height()) + QStringLiteral("\">")
                      << QStringLiteral("</a>");
            }
            lines << QStringLiteral("</td>") << QStringLiteral("<td valign=\"top\" width=\"400\">")
                  << slot.title << QStringLiteral("<p><font size=\"2\">");
            // Every comment line but the last ends in a line break of its own, so
            // the browser keeps the lines the user typed.
            const QStringList commentLines = slot.comment.split(QLatin1Char('\n'));
            // For the comment "a\nb" this gives "a<BR>" then "b"; an empty comment still gives one
            // empty line.
            for (qsizetype i = 0; i < commentLines.size(); ++i)
                lines << (i + 1 < commentLines.size() ? commentLines.at(i) + QStringLiteral("<BR>")
                                                      : commentLines.at(i));
            lines << QStringLiteral("</font></p></td>") << QStringLiteral("</tr></table>");
            // A slot with no title, no comment and no picture gets no rule, so empty slots add no
            // separators.
            if (!slot.title.isEmpty() || !slot.comment.isEmpty() || hasPicture)
                lines << QStringLiteral("<hr>");
        }
    }
    lines << QStringLiteral("</body></html>");
    return lines;
}

QSize htmlDisplaySize(QSize pictureSize)
{
    // An empty size means a side of zero or less, which is turned away before it could give a
    // factor with zero as divisor.
    if (pictureSize.isEmpty())
        return {};
    const int longer = qMax(pictureSize.width(), pictureSize.height());
    // Kept in float step by step: a double in between moves results at the
    // halves (1200 × 0.21875 is 262.5 and goes to 262).
    const float factor = 350.0f / float(longer);
    const float width = float(pictureSize.width()) * factor;
    const float height = float(pictureSize.height()) * factor;
    // Small pictures grow too: 100 × 50 gives a factor of 3.5 and is shown 350 × 175.
    return QSize(int(roundHalfEven(width)), int(roundHalfEven(height)));
}

QString slotDigits(int slot)
{
    // Padded to three digits with zeros: slot 7 gives "007".
    return QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0'));
}

QString htmlPictureLink(const QString &fileName, const QString &pictureFile)
{
    QString name;
    name.reserve(fileName.size());
    for (const QChar c : fileName) {
        // "#" and "?" would start the fragment or query, "%" an escape, and a
        // double quote would end the attribute.
        if (c == QLatin1Char('%') || c == QLatin1Char('#') || c == QLatin1Char('?') || c == QLatin1Char('"'))
            name += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper();
        else
            name += c;
    }
    // For the name "my#page" and "007.jpg" this gives "my%23page.files\007.jpg"; all other
    // characters, non-ASCII ones too, are left as they are.
    return name + QStringLiteral(".files\\") + pictureFile;
}

} // namespace rumika
