// Data folders for the benchmarks: books of dishes with 8 to 12 ingredient lines from a catalogue of thousands of
// product names with mixed units, preparation texts of a few hundred characters, a planning of 50 dishes.
#pragma once

#include <string>

// A new folder for this run's files under /tmp, named after Kind; it goes with all it holds when the run ends. Its path
// ends in "/".
std::string RunFolder(const std::string &Kind);
// Writes the files into Dir (which ends in "/"): Dishes dishes in books of PerBook. Sets DataFolder to Dir.
void WriteDataFolder(const std::string &Dir, int Dishes, int PerBook);
// The memory the process holds (resident), in MB.
double ResidentMB();
