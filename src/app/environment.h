#pragma once

#include <QString>

namespace rumika {

class Launcher;
class Prompts;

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
};

} // namespace rumika
