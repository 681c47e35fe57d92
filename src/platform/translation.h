#pragma once

#include <QFont>
#include <QString>

class QCoreApplication;

namespace rumika {

// The Windows font of the program's own texts (page titles, dialogs), shown
// through the substitution installJapanese sets up.
inline const QString WindowsUiFontName = QStringLiteral("ＭＳ Ｐゴシック");

// The Windows font of the program's own texts as a font to draw with: its
// installed stand-ins (the substitutions installJapanese sets up) first, then
// the Windows name itself. The font database takes the first installed one at
// once; asked for the missing Windows font first, it would look up that
// font's fallbacks for every script before it took a substitute.
QFont designFont();

// Loads Qt's own Japanese translation, so standard buttons read はい / いいえ /
// OK / キャンセル, and maps the album's Windows font names to installed Japanese
// fonts (fontconfig knows no alias for them and would give a Latin font).
void installJapanese(QCoreApplication &app);

} // namespace rumika
