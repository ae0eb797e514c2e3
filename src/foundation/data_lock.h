// One writer per data folder. The desktop program holds the lock for its whole run; a mandolo-cli command that
// changes data holds it around its load, change and save, so that neither ever writes over the other's changes.
//   lock file: DataFolder + ".mandolo.lock", an exclusive flock; its text names the holder: "desktop PID" or "tool PID"
// A tool waits a short while for another tool, but never for a desktop program, which lets go only when it closes.
#pragma once

#include <cstdint>

enum TDataHolder : int32_t { dhDesktop = 1, dhTool = 2 };

// Takes the lock of DataFolder (creating the folder) for a holder of kind As, waiting up to WaitMs while a tool holds
// it. False with LastError at once while a desktop program holds it, after WaitMs for a tool, or when the lock file
// cannot be made (the message says who holds the folder or what failed). True at once when this process holds it.
bool LockDataFolder(TDataHolder As, int32_t WaitMs);
// Lets go of the lock; nothing when it is not held.
void UnlockDataFolder();
// True while this process holds the lock.
bool DataFolderLocked();
