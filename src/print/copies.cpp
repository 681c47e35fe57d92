/*
 * Turns the text typed into a copies field into the text that is kept and the number that is
 * printed. Keys step by whole numbers, arrows step by a decimal delta, and closing the field first
 * narrows full-width characters. Each of these sets texts whose numeric value is below one to "1".
 * narrowed maps full-width ASCII, the ideographic space and the full-width yen to their half-width
 * forms. It maps katakana to half-width kana, splitting voiced and semi-voiced ones into a base
 * character plus a mark.
 */
#include "print/copies.h"

#include "platform/numbers.h"

#include <QLocale>
#include <cmath>

namespace rumika::copies {

namespace {

const QString One = QStringLiteral("1");

// Decimal text with the fraction it has and nothing more: 2.5, 3, 1000.
QString decimalText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString raisedToOne(const QString &text)
{
    return numericValue(text) < 1 ? One : text;
}

// A text that is a number as a whole, not just one that begins with one.
bool isNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

// Half-width forms U+FF61..U+FF9F, by the full-width character each stands for.
const QString KanaForms = QStringLiteral("。「」、・ヲァィゥェォャュョッー"
                                         "アイウエオカキクケコサシスセソタチツテトナニヌネノ"
                                         "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜");
const QString Voiced = QStringLiteral("ガギグゲゴザジズゼゾダヂヅデドバビブベボ");
const QString VoicedBase = QStringLiteral("カキクケコサシスセソタチツテトハヒフヘホ");
const QString SemiVoiced = QStringLiteral("パピプペポ");
const QString SemiVoicedBase = QStringLiteral("ハヒフヘホ");
const QChar VoicedMark(0xFF9E);
const QChar SemiVoicedMark(0xFF9F);

QChar halfKana(QChar full)
{
    const qsizetype i = KanaForms.indexOf(full);
    // Index i in KanaForms maps to U+FF61 + i; a character missing from the table gives a null
    // QChar.
    return i < 0 ? QChar() : QChar(char16_t(0xFF61 + i));
}

} // namespace

QString afterKey(const QString &text, int step)
{
    long long value = 0;
    // A text that is not a number as a whole counts as 0, so a step of +1 gives "1". With a step
    // of 0, such a text is kept as typed.
    if (isNumber(text))
        value = wholeNumberValue(text);
    else if (step == 0)
        return text;
    return raisedToOne(QString::number(value + step));
}

QString afterArrow(const QString &text, double delta)
{
    return raisedToOne(decimalText(numericValue(text) + delta));
}

QString atClose(const QString &text)
{
    return raisedToOne(narrowed(text));
}

QString narrowed(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) {
            // Full-width ! to ~ sit 0xFEE0 above ASCII: U+FF11 (１) minus 0xFEE0 is U+0031 (1).
            out.append(QChar(char16_t(u - 0xFEE0)));
        } else if (u == 0x3000) {
            out.append(QLatin1Char(' '));
        } else if (u == 0xFFE5) {
            out.append(QLatin1Char('\\'));
        } else if (const qsizetype v = Voiced.indexOf(c); v >= 0) {
            // ガ becomes half-width カ followed by the voiced mark U+FF9E, so one character turns
            // into two.
            out.append(halfKana(VoicedBase.at(v)));
            out.append(VoicedMark);
        } else if (const qsizetype p = SemiVoiced.indexOf(c); p >= 0) {
            out.append(halfKana(SemiVoicedBase.at(p)));
            out.append(SemiVoicedMark);
        } else if (u == 0x30F4) { // ヴ
            out.append(halfKana(QChar(0x30A6)));
            out.append(VoicedMark);
        } else if (const QChar half = halfKana(c); !half.isNull()) {
            out.append(half);
        } else {
            out.append(c);
        }
    }
    return out;
}

long long toPrint(const QString &text)
{
    return roundHalfEven(numericValue(text));
}

} // namespace rumika::copies
