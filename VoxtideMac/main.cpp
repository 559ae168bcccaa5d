/*
 * Hands the command line to VoxtideMacApp::run() and returns its result as the exit status.
 */
#include "VoxtideMacApp.h"

int main(int argc, char **argv)
{
    return VoxtideMacApp::run(argc, argv);
}
