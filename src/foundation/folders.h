// Where the program keeps its files. Both folders end in "/"; a relative data file name is taken in DataFolder.
//   portable:  <program folder>/Data/ exists     -> data there, config file beside the program
//   per user:  otherwise                           -> $XDG_DATA_HOME/<ProductName>/ as the program folder
//   a data folder given alone (XDataPath, no XPath) that exists is used with the per-user program folder.
// Per-user settings lie in $XDG_CONFIG_HOME/Korvane/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/command_line.h"

extern std::u16string ProgramFolder; // default: the folder of the running executable
extern std::u16string DataFolder;    // default: ProgramFolder + "Data/"
extern std::u16string ExecutableFolder; // the folder of the running executable (where "deployz/" lies)
extern std::u16string ProductName;   // "Mandolo", set by the start-up
extern std::u16string ProgramName;   // the executable's name without extension: the settings files are named after it
extern TCommandLine ProgramArgs;     // the command line, folder parameters taken out

// Takes the command line (without the program name) and sets the defaults of the globals above from the running
// executable. False, with LastError, when a folder parameter lacks its folder.
bool InitProgram(const std::vector<std::u16string> &Args);

// The sample data a new data folder starts with: "deployz/" beside the executable (a build, a portable copy), else
// the installed "<prefix>/share/mandolo/deployz/" for an executable in "<prefix>/bin/". The first when neither exists.
std::u16string DeployFolder();

// The per-user data folder $XDG_DATA_HOME/<ProductName>/ (default ~/.local/share/<ProductName>/).
std::u16string ProfileFolder();
// The per-user settings folder $XDG_CONFIG_HOME/Korvane/ (default ~/.config/Korvane/); empty without a home.
std::u16string UserConfigFolder();

// Instance check modes of InitDataFolder.
enum TFolderMode : int32_t {
    fmNoCheck = 0,
    fmProgramFolder = 1, // instance ProgramFolder + ProductName
    fmProduct = 2,       // instance ProductName
    fmAuto = 3,          // portable when DataFolder exists, else per user (the program's mode)
};

// Fixes ProgramFolder and DataFolder from the folder parameters and Mode, and returns the instance name ("" for no
// check). BaseDir replaces the profile folder in the per-user case.
std::u16string ResolveFolders(int32_t Mode, std::u16string_view BaseDir);
// ResolveFolders, then the single-instance check (a later copy wakes the first one and exits with code 0), then
// OpenSettings(0, "").
void InitDataFolder(int32_t Mode, std::u16string_view BaseDir);
// The end of every run, however it ends (normal exit, end of the session, SIGTERM): saves the changed settings and
// releases the instance. Safe to call more than once.
void FinalizeFoundation();
