#pragma once

#include <QString>

namespace rumika {

// The numeric value of a text: the number the text begins with (blanks before it
// skipped, an optional sign, digits, a decimal point and an exponent), 0 when it
// begins with none. "12ab" is 12, "1.5" is 1.5, "abc" is 0.
double numericValue(const QString &text);

// The whole-number value of a text: its numeric value rounded to the nearest
// whole number, a half going to the even neighbour (2.5 gives 2, 3.5 gives 4).
long long wholeNumberValue(const QString &text);

// A number rounded half to even, the rounding every "nearest whole number" of the
// program uses. std::round and qRound take halves away from zero instead.
long long roundHalfEven(double value);

} // namespace rumika
