// One running copy per installation: an exclusive lock file decides which copy is first, and a local socket carries
// the wake-up from a later copy to the first one. Both live in the user's private runtime folder.
#pragma once

#include <string>
#include <string_view>

// The user's private folder for locks, sockets and temporary pages: $XDG_RUNTIME_DIR/mandolo/ when set, else
// /tmp/mandolo-<uid>/, created with mode 0700. False (LastError set) when it cannot be made, or is a link or belongs
// to someone else: fixed names in a folder others can write would let them plant links.
bool PrivateTempFolder(std::u16string &Folder);

// False for the first copy of instance Name (delimiters "/" removed), which then holds the lock and listens for
// wake-ups until CloseInstance. True for a later copy, after it has sent the first one a wake-up; the caller ends the
// process with exit code 0. When no lock can be made at all this copy runs as the first, unguarded.
bool SingleInstance(std::u16string_view Name);

// Called for each wake-up the first copy receives; without a handler wake-ups are ignored.
using TWakeUpHandler = void (*)();
void SetWakeUpHandler(TWakeUpHandler Handler);
// The listening socket of the first copy, to watch for readability (-1 when there is none).
int InstanceWakeUpFd();
// Accepts the waiting wake-ups of the user's own processes and calls the handler for each; never blocks.
void InstanceHandleWakeUps();
// Stops listening and releases the lock.
void CloseInstance();
