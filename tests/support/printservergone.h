#pragma once

#include <QTemporaryDir>

namespace rumika::test {

// Makes the print server unreachable for the calling thread while the object
// lives: its print-server address becomes a socket that nothing listens on, as
// the program finds it once the server has stopped. The machine's server goes
// on running for the other tests. The print library keeps the address per
// thread, so this holds for the thread that made the object.
class PrintServerGone
{
public:
    PrintServerGone();
    ~PrintServerGone();
    PrintServerGone(const PrintServerGone &) = delete;
    PrintServerGone &operator=(const PrintServerGone &) = delete;

private:
    QTemporaryDir m_dir;
};

} // namespace rumika::test
