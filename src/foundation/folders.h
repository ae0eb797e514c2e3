// The program's two folders, each ending in "/". A relative data file name is taken in DataFolder.
#pragma once

#include <string>

extern std::u16string ProgramFolder;
extern std::u16string DataFolder;
