#pragma once

#include <QString>

namespace rumika::copies {

// The arithmetic of the print dialog's copies box, free of widgets. The box holds
// free text while the dialog is open; these rules make it a count.

// The key rule: before a key acts on the box, its text becomes the decimal text
// of its whole-number value plus the step (+1 for Up, -1 for Down, 0 for any other
// key), and "1" when that is below 1. A text that is not a number (empty, say,
// while the user retypes it) is left alone by other keys, so the user can type a
// fresh count; the arrow keys count it from 0.
QString afterKey(const QString &text, int step);

// The arrow buttons: the numeric value of the text (the number it begins with)
// plus the delta, written back with its fraction; "1" when below 1.
QString afterArrow(const QString &text, double delta);

// The closing: full-width characters narrowed, then "1" when the numeric value is
// below 1.
QString atClose(const QString &text);

// Every full-width character that has a half-width form takes it: ASCII forms,
// the ideographic space, the yen sign and the katakana (voiced ones become the
// base letter and a separate mark).
QString narrowed(const QString &text);

// How many copies the job prints: the numeric value rounded half to even.
long long toPrint(const QString &text);

} // namespace rumika::copies
