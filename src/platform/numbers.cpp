#include "platform/numbers.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

#include <QByteArray>

#include <cmath>
#include <limits>

namespace rumika {

double numericValue(const QString &text)
{
    // The longest leading part that reads as a number: blanks, a sign, digits
    // with at most one decimal point, then an exponent only when digits follow
    // it ("2e" is 2). Parsed in the C locale, so "1.5" is 1.5 in every locale.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto at = [&](qsizetype k) { return k < n ? text.at(k) : QChar(); };
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };

    while (i < n && (at(i) == u' ' || at(i) == u'\t' || at(i) == u'\r' || at(i) == u'\n'))
        ++i;
    const qsizetype start = i;
    if (at(i) == u'+' || at(i) == u'-')
        ++i;
    bool digits = false;
    while (isDigit(at(i))) {
        ++i;
        digits = true;
    }
    if (at(i) == u'.') {
        ++i;
        while (isDigit(at(i))) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (at(i) == u'e' || at(i) == u'E') {
        qsizetype e = i + 1;
        if (at(e) == u'+' || at(e) == u'-')
            ++e;
        if (isDigit(at(e))) {
            while (isDigit(at(e)))
                ++e;
            i = e;
        }
    }
    // strtod in the C locale: the decimal point is "." whatever the user's locale,
    // and an exponent too large gives ±infinity and one too small 0, where
    // QByteArray::toDouble fails alike for both.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray number = text.mid(start, i - start).toLatin1();
    return strtod_l(number.constData(), nullptr, cLocale);
}

long long roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    // nearbyint rounds in the current mode, round-to-nearest-even by default.
    const double rounded = std::nearbyint(value);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit)
        return std::numeric_limits<long long>::max();
    if (rounded < -limit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(rounded);
}

long long wholeNumberValue(const QString &text)
{
    return roundHalfEven(numericValue(text));
}

} // namespace rumika
