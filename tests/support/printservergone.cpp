#include "printservergone.h"

#include <QFile>

#include <cups/cups.h>

namespace rumika::test {

PrintServerGone::PrintServerGone()
{
    cupsSetServer(QFile::encodeName(m_dir.filePath(QStringLiteral("cups.sock"))).constData());
}

PrintServerGone::~PrintServerGone()
{
    // Back to the address the environment and the client settings give.
    cupsSetServer(nullptr);
}

} // namespace rumika::test
