// The program's command line: the folder parameters that every Mandolo program accepts anywhere among its words.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
    std::u16string XPath;              // program folder override, empty when not given
    std::u16string XDataPath;          // data folder override, empty when not given
    std::vector<std::u16string> Words; // everything else, in order
};

// Takes "/XPath=DIR", "/XDataPath=DIR" (name in any case), "--xpath=DIR", "--xdatapath=DIR", "--xpath DIR" and
// "--xdatapath DIR" out of Args (without the program name) and keeps the rest as Words. False, with LastError set,
// when a parameter has no folder.
bool ParseCommandLine(const std::vector<std::u16string> &Args, TCommandLine &Line);
