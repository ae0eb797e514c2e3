/*
 * Lets one copy of the program per user and name be the first, and lets later copies wake it.
 * SingleInstance plays both parts: the copy that gets the lock starts listening on a socket, and
 * one that finds it taken sends a short message there and returns true. The first copy watches the
 * descriptor from InstanceWakeUpFd and calls InstanceHandleWakeUps when it becomes readable. The
 * descriptors and the socket path are shared by the whole process until CloseInstance releases
 * them.
 */
#include "foundation/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

namespace {

int LockFd = -1;
int ListenFd = -1;
std::string SocketPath;
TWakeUpHandler WakeUpHandler = nullptr;
// sizeof counts the closing zero, hence the "- 1" wherever this is sent or compared: five bytes
// travel.
const char kWakeUp[] = "wake\n";

bool MakeAddress(const std::string &Path, sockaddr_un &Addr) {
    // The path must fit with its closing zero, so a length equal to the array is already too long.
    // Listen and SendWakeUp then do nothing, but the lock still works.
    if (Path.size() >= sizeof Addr.sun_path) return false;
    std::memset(&Addr, 0, sizeof Addr);
    Addr.sun_family = AF_UNIX;
    std::memcpy(Addr.sun_path, Path.c_str(), Path.size() + 1);
    return true;
}

// On failure ListenFd stays -1: this copy is still the first, but cannot be woken.
void Listen() {
    sockaddr_un Addr;
    if (!MakeAddress(SocketPath, Addr)) return;
    // A socket file left by a copy that was killed: the lock is ours, so nobody else uses it.
    unlink(SocketPath.c_str());
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Fd < 0) return;
    if (bind(Fd, reinterpret_cast<sockaddr *>(&Addr), sizeof Addr) != 0 || listen(Fd, 8) != 0) {
        close(Fd);
        return;
    }
    ListenFd = Fd;
}

void SendWakeUp() {
    sockaddr_un Addr;
    if (!MakeAddress(SocketPath, Addr)) return;
    // Non-blocking: a first copy that hangs with a full backlog must not hang this one too.
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Fd < 0) return;
    if (connect(Fd, reinterpret_cast<sockaddr *>(&Addr), sizeof Addr) == 0) {
        // MSG_NOSIGNAL turns a connection closed at the other end into an error instead of a
        // SIGPIPE that would end this process.
        const ssize_t Sent = send(Fd, kWakeUp, sizeof kWakeUp - 1, MSG_NOSIGNAL);
        (void)Sent; // the first copy may be gone already: nothing more to do either way
    }
    close(Fd);
}

} // namespace

bool PrivateTempFolder(std::u16string &Folder) {
    std::string Runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    // Stops at one character, so "/" stays "/"; that, like an empty or relative path, is refused
    // below and leads to the folder in /tmp.
    while (Runtime.size() > 1 && Runtime.back() == '/')
        Runtime.pop_back();
    const std::string Path =
        Runtime.size() > 1 && Runtime[0] == '/' ? Runtime + "/mandolo" : "/tmp/mandolo-" + std::to_string(getuid());
    // A folder that exists already is accepted here and judged by the test below.
    if (mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST) {
        SetError(LastErrorCode, u"kan " + Utf8ToText(Path) + u" niet maken: " + SystemErrorText(errno));
        return false;
    }
    struct stat St;
    // lstat does not follow links, so a link to a folder fails S_ISDIR. Any right for group or
    // others is refused: 0700 passes, 0750 does not.
    if (lstat(Path.c_str(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != getuid() || (St.st_mode & 077)) {
        SetError(LastErrorCode, u"onveilige eigen map " + Utf8ToText(Path) + u": niet van deze gebruiker alleen");
        return false;
    }
    Folder = Utf8ToText(Path + "/");
    return true;
}

bool SingleInstance(std::u16string_view Name) {
    // A lock this process still held from an earlier call would make the flock below fail for the
    // same name, and the copy would take itself for a later one.
    CloseInstance();
    std::u16string Folder;
    if (!PrivateTempFolder(Folder)) return false;
    std::u16string Instance;
    // Without "/" the name cannot point into another folder; "a/b" becomes "ab".
    for (char16_t C : Name)
        if (C != u'/') Instance.push_back(C);
    const std::string Base = TextToUtf8(Folder + Instance);
    SocketPath = Base + "_Mess";
    const int Fd = open((Base + "_Mutex").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0) return false;
    // A flock dies with its process: a copy that was killed leaves no lock behind.
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        close(Fd);
        SendWakeUp();
        return true;
    }
    LockFd = Fd;
    Listen();
    return false;
}

void SetWakeUpHandler(TWakeUpHandler Handler) {
    WakeUpHandler = Handler;
}

int InstanceWakeUpFd() {
    return ListenFd;
}

void InstanceHandleWakeUps() {
    if (ListenFd < 0) return;
    for (;;) {
        // ListenFd is non-blocking, so this fails once no connection is waiting, which ends the
        // loop.
        const int Fd = accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (Fd < 0) return;
        // Only the user's own processes may raise the window.
        ucred Peer{};
        socklen_t Len = sizeof Peer;
        const bool Own = getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Peer, &Len) == 0 && Peer.uid == getuid();
        char Buf[sizeof kWakeUp] = {};
        // The accepted socket does block, unlike ListenFd; the timeout limits the wait for a peer
        // that connects but sends nothing to one second.
        timeval Wait = {1, 0};
        setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof Wait);
        // MSG_WAITALL gathers the five bytes even when they arrive in pieces. A connection of
        // another user is closed unread.
        const ssize_t N = Own ? recv(Fd, Buf, sizeof Buf - 1, MSG_WAITALL) : -1;
        close(Fd);
        if (N == static_cast<ssize_t>(sizeof kWakeUp - 1) && std::memcmp(Buf, kWakeUp, sizeof kWakeUp - 1) == 0 &&
            WakeUpHandler)
            WakeUpHandler();
    }
}

void CloseInstance() {
    if (ListenFd >= 0) {
        close(ListenFd);
        ListenFd = -1;
        // The socket file goes while the lock is still held. Once the lock is free a new first
        // copy may bind the same path, and a later unlink would delete its socket.
        unlink(SocketPath.c_str());
    }
    if (LockFd >= 0) {
        close(LockFd);
        LockFd = -1;
    }
}
