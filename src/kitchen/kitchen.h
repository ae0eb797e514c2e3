// Loading and saving all kitchen data at once.
#pragma once

// Setting ids the kitchen data reads and writes.
inline constexpr unsigned kSettingDefaultPersons = 3;
inline constexpr unsigned kSettingShowMemo = 6;
inline constexpr unsigned kSettingWholePieces = 14;    // "Hele stuks op de lijst"
inline constexpr unsigned kSettingCountableUnits = 15; // the person's own countable units, separated by commas

// Products, then every active cookbook, then the planning. Writes nothing; what could not be read is in LoadProblems.
void LoadAllData();
// Products, the book list when the load completed it, every book marked modified, the planning and the show-memo
// choice (setting 6). Tries every file; false when any failed, with their messages in LastError one per line (what
// failed stays marked, so that a later call tries again).
bool SaveAllData();
// DefaultPersons and ShowMemo from the settings (at start and after the settings window).
void ApplyKitchenSettings();
