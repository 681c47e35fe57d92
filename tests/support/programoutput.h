#pragma once

#include <QString>
#include <QStringList>

namespace rumika::test {

// What a program (pdfinfo, pdftotext...) writes to its standard output; empty
// when it cannot run, fails, or takes over 30 seconds.
QString programOutput(const QString &program, const QStringList &arguments);

} // namespace rumika::test
