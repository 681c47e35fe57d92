#include "platform/valuereader.h"

#include <algorithm>

namespace rumika {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

ValueReader::ValueReader(QString text)
    : m_text(std::move(text))
{
}

bool ValueReader::atEnd() const
{
    return m_pos >= m_text.size() && !m_afterComma;
}

std::optional<QString> ValueReader::next()
{
    if (atEnd())
        return std::nullopt;
    m_afterComma = false;

    const qsizetype n = m_text.size();
    while (m_pos < n && isBlank(m_text.at(m_pos)))
        ++m_pos;

    QString value;
    if (m_pos < n && m_text.at(m_pos) == u'"') {
        // A quoted value may hold commas and line ends; an unclosed quote runs
        // to the end of the text.
        const qsizetype open = m_pos + 1;
        qsizetype close = m_text.indexOf(u'"', open);
        if (close < 0)
            close = n;
        value = m_text.mid(open, close - open);
        m_pos = std::min(close + 1, n);
        while (m_pos < n && m_text.at(m_pos) != u',' && !isLineEnd(m_text.at(m_pos)))
            ++m_pos;
    } else {
        const qsizetype start = m_pos;
        while (m_pos < n && m_text.at(m_pos) != u',' && !isLineEnd(m_text.at(m_pos)))
            ++m_pos;
        value = m_text.mid(start, m_pos - start);
    }

    // Pass over the delimiter: a comma, or a line end of CR LF, CR or LF.
    if (m_pos < n) {
        const QChar c = m_text.at(m_pos++);
        if (c == u',')
            m_afterComma = true;
        else if (c == u'\r' && m_pos < n && m_text.at(m_pos) == u'\n')
            ++m_pos;
    }
    return value;
}

} // namespace rumika
