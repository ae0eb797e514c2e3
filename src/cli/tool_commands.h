// The commands of mandolo-cli that need no kitchen: the help, the version, the -lh5- coder, CRC-32, the .rx tools and
// the settings. The front program answers them itself (it links none of the libraries of recipes, pictures and the
// network, so that it starts at once); the program of all commands answers them too.
#pragma once

#include "cli/cli_common.h"

// Runs W when it is one of these commands (Handled set); its exit status.
int ToolCommand(const TArgs &W, bool &Handled);
// Run(argc, argv), where memory that runs out anywhere (a huge file, a memory limit) ends the command with a message
// and status 1, not an abort.
int RunGuarded(int (*Run)(int, char **), int argc, char **argv);
// Reads the command line and the folder parameters as every mandolo-cli command takes them; 0, or the exit status
// of a fault (told).
int StartCommandLine(int argc, char **argv);
