#pragma once

#include <QString>

namespace rumika {

// The format of a picture file as a user knows it ("HEIC", "WebP", "JPEG"),
// found from its first bytes, whether or not this program can show it; empty
// when the bytes name no picture format known here. It names the file in a slot
// that holds a picture the program cannot show.
QString pictureKindName(const QString &path);

} // namespace rumika
