#pragma once

#include <QString>

class QCoreApplication;

namespace rumika {

// The Windows font of the program's own texts (page titles, dialogs), shown
// through the substitution installJapanese sets up.
inline const QString WindowsUiFontName = QStringLiteral("ＭＳ Ｐゴシック");

// Loads Qt's own Japanese translation, so standard buttons read はい / いいえ /
// OK / キャンセル, and maps the album's Windows font names to installed Japanese
// fonts (fontconfig knows no alias for them and would give a Latin font).
void installJapanese(QCoreApplication &app);

} // namespace rumika
