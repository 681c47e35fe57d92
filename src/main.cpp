/*
 * Starts the program by passing the command line to runApplication, whose result becomes the
 * process's exit status.
 */
#include "app/application.h"

int main(int argc, char *argv[])
{
    return rumika::runApplication(argc, argv);
}
