#pragma once

#include <QString>

namespace rumika {

class Launcher;
class Prompts;
class TerminationSignals;

// What the main window is given from outside: where the program lives, how it
// asks the user and starts other programs, and its command line.
struct Environment
{
    QString programFolder;
    Prompts *prompts = nullptr;
    Launcher *launcher = nullptr;
    // The album name of the command line; not empty means the program works on
    // that album only for the whole run.
    QString albumNameArgument;
    // SIGTERM and SIGHUP as a signal (the real program; tests call endSession
    // themselves). The window follows it from the moment it is made, questions
    // of its start included.
    TerminationSignals *termination = nullptr;
};

} // namespace rumika
