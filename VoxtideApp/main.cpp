/*
 * Passes the command line to VoxtideApp::run and returns its result.
 */
#include "VoxtideApp.h"

int main(int argc, char **argv)
{
    return VoxtideApp::run(argc, argv);
}
