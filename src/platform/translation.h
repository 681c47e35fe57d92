#pragma once

class QCoreApplication;

namespace rumika {

// Loads Qt's own Japanese translation, so standard buttons read はい / いいえ /
// OK / キャンセル, and maps the album's Windows font names to installed Japanese
// fonts (fontconfig knows no alias for them and would give a Latin font).
void installJapanese(QCoreApplication &app);

} // namespace rumika
