#pragma once

#include <QString>

namespace rumika {

// The maker's home page, opened by the toolbar and by the hand-off's install question.
inline QString homePageAddress()
{
    return QStringLiteral("https://www.example.jp/pelimo/");
}

} // namespace rumika
