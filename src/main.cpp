/*
 * Passes the command line to ApplicationMain, whose result becomes the process exit code.
 */
#include "ApplicationMain.h"

int main(int argc, char** argv)
{
    return tesmora::ApplicationMain::main(argc, argv);
}
