#pragma once

namespace rumika {

// The program: the application object, the main window and the exit.
int runApplication(int argc, char *argv[]);

} // namespace rumika
