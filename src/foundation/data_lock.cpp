/*
 * Keeps other processes out of the data folder with an exclusive flock on a file, tried again and
 * again until it succeeds or waiting has no more use. LockFd holds the open descriptor while the
 * lock is held and is the one state behind taking, releasing and querying it. The text in the file
 * only tells a refused process who the holder is, which decides whether it goes on waiting and
 * what its message says.
 */
#include "foundation/data_lock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

namespace {

// -1 while the lock is not held; otherwise it owns the descriptor, and closing that gives up the
// lock.
int LockFd = -1;

struct THolder {
    TDataHolder Kind = dhTool; // a holder that has not written its name yet is taken for a tool: it is waited for
    long Pid = 0;
};

THolder ReadHolder(int Fd) {
    char Buf[64] = {};
    const ssize_t N = pread(Fd, Buf, sizeof Buf - 1, 0);
    THolder H;
    if (N <= 0) return H;
    const std::string Text(Buf, static_cast<size_t>(N));
    if (Text.rfind("desktop ", 0) == 0) H.Kind = dhDesktop;
    const size_t Space = Text.find(' ');
    // In "desktop 123\n" the space is at 7; strtol reads 123 from there and stops at the line end.
    if (Space != std::string::npos) H.Pid = std::strtol(Text.c_str() + Space + 1, nullptr, 10);
    return H;
}

// The old text is cut off first, since a shorter note would leave the tail of a longer one behind.
void WriteHolder(int Fd, TDataHolder As) {
    const std::string Text = std::string(As == dhDesktop ? "desktop " : "tool ") + std::to_string(getpid()) + "\n";
    // Only a note for waiting processes: the flock is the lock, so a failed write changes nothing that matters.
    if (ftruncate(Fd, 0) == 0) [[maybe_unused]]
        const ssize_t N = pwrite(Fd, Text.data(), Text.size(), 0);
}

std::u16string BusyMessage(TDataHolder As, const THolder &H) {
    const std::u16string Pid = H.Pid > 0 ? IntStrNZ(static_cast<int64_t>(H.Pid)) : u"?";
    if (As == dhDesktop)
        return u"De gegevensmap " + DataFolder + u" is in gebruik door " +
               (H.Kind == dhDesktop ? u"een ander Mandolo-venster" : u"mandolo-cli") + u" (proces " + Pid + u").";
    if (H.Kind == dhDesktop)
        return u"de gegevensmap " + DataFolder + u" is in gebruik door het programma Mandolo (proces " + Pid +
               u"): wijzig het daar, of sluit het eerst";
    return u"de gegevensmap " + DataFolder + u" is nog in gebruik door een andere mandolo-cli (proces " + Pid + u")";
}

} // namespace

bool LockDataFolder(TDataHolder As, int32_t WaitMs) {
    if (LockFd >= 0) return true;
    if (!ForceDir(DataFolder)) return false;
    const std::string Name = TextToUtf8(DataFolder + u".mandolo.lock");
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
    // the lock after this process has closed its own.
    const int Fd = open(Name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (Fd < 0) {
        SetError(LastErrorCode, u"kan de gegevensmap " + DataFolder + u" niet vastzetten: " + SystemErrorText(errno));
        return false;
    }
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    for (;;) {
        if (flock(Fd, LOCK_EX | LOCK_NB) == 0) {
            WriteHolder(Fd, As);
            LockFd = Fd;
            return true;
        }
        // Saved at once, because the pread in ReadHolder can overwrite errno.
        const int Error = errno;
        const THolder H = ReadHolder(Fd);
        // The deadline is tested after an attempt, so a WaitMs of 0 still tries once.
        if (Error != EWOULDBLOCK || H.Kind == dhDesktop || std::chrono::steady_clock::now() >= Deadline) {
            SetError(LastErrorCode, BusyMessage(As, H));
            close(Fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void UnlockDataFolder() {
    if (LockFd < 0) return;
    // The file stays on disk: if it were deleted, one process could hold the removed file while
    // another locks a new one of the same name.
    close(LockFd);
    LockFd = -1;
}

bool DataFolderLocked() {
    return LockFd >= 0;
}
