// The settings store: one container of keyed lines (id 1-255, key, value) kept in two files. Ids 0-127 are shared by
// the users of an installation (ProgramFolder + Name + ".config.rx"), ids 128-255 are per user
// (UserConfigFolder() + Name + stamp + ".local.rx"). Id 127 holds the installation stamp; a number above 0 at id 126
// keeps everything in the config file. Settings are read at start and written at the end; while the program runs the
// config file is locked, so that a second copy never writes settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text.h"

class RxBlock;

enum TSettingsMode : int32_t {
    smTwoFiles = 0,
    smLocalOnly = 1,
    smConfigOnly = 2,
};

inline constexpr uint32_t kSettingSingleFile = 126;
inline constexpr uint32_t kSettingStamp = 127;

// Loads the store; Name empty takes ProgramName. False with LastError when an existing file cannot be read. Ends with
// SaveSettings(false), which writes a new config file at once on a first start and takes the lock.
bool OpenSettings(int32_t Mode, std::u16string_view Name);
// Writes the files whose settings changed (not when saving is off); Final also frees the store and drops the lock,
// otherwise the lock is taken again. False with LastError when a file could not be written (its settings stay marked
// changed until the store is freed).
bool SaveSettings(bool Final);

// The integer at the start of the value; Default when the setting is absent.
int32_t GetSetting(uint32_t Id, int32_t Key, int32_t Default);
// Stores Value in decimal; 0 deletes the setting.
void SetSetting(int32_t Value, uint32_t Id, int32_t Key);
// The value text, nil when absent; valid until the next setting change.
TTextPtr GetSettingText(uint32_t Id, int32_t Key);
// Stores Text (trailing separators dropped); empty deletes. Marks its file changed only when the store changed.
void SetSettingText(std::u16string_view Text, uint32_t Id, int32_t Key);
// The value as a number; 0 when absent.
double GetSettingFloat(uint32_t Id, int32_t Key);

// For showing the store.
const RxBlock &SettingsStore();
int32_t SettingsMode();
std::u16string ConfigFileName();
std::u16string LocalFileName();
// True when this copy does not write settings (read-only config file, or another copy holds the lock).
bool SettingsNoSave();
