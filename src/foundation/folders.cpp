#include "foundation/folders.h"

std::u16string ProgramFolder;
std::u16string DataFolder;
