// Loading and saving all kitchen data at once.
#pragma once

// Setting ids the kitchen data reads and writes.
inline constexpr unsigned kSettingDefaultPersons = 3;
inline constexpr unsigned kSettingShowMemo = 6;

// Products, then every active cookbook, then the planning.
void LoadAllData();
// Products, every book marked modified, the planning and the show-memo choice (setting 6).
void SaveAllData();
// DefaultPersons and ShowMemo from the settings (at start and after the settings window).
void ApplyKitchenSettings();
