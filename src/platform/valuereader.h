#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace rumika {

// Reads a text as a sequence of values, the way album files, the printer choice,
// "pmpath.txt" and the temporary print file are read back:
// - a value ends at a comma or at the end of a line;
// - blanks (spaces and tabs) at its start are skipped;
// - an empty line is one empty value;
// - a value that starts with a double quote runs to the next double quote and is
//   taken without the quotes; what follows it up to the next comma or line end is
//   skipped.
class ValueReader
{
public:
    explicit ValueReader(QString text);

    // The next value, or nothing once the text is used up.
    std::optional<QString> next();
    bool atEnd() const;

private:
    QString m_text;
    qsizetype m_pos = 0;
    bool m_afterComma = false; // a value follows a comma even at the end of the text
};

} // namespace rumika
