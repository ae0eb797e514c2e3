/*
 * Handles paths, whole-file reading and writing, and folder searches through POSIX calls,
 * converting names to UTF-8 just before a call. Operations that fail with a system error leave its
 * message in LastError, and some wrappers add the file name to it. Saving writes a temporary file
 * beside the target and renames it over the target; leftovers of interrupted saves are recognised
 * later by their names. RememberedMode carries old permission bits from ClearReadOnly to its
 * caller. A search keeps its folder, options and current entry in globals for the callback to
 * read, so searches must not be nested or run in parallel.
 */
#include "foundation/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/fields.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/text_utils.h"

namespace {

std::string Native(std::u16string_view Path) {
    return TextToUtf8(Path);
}

std::u16string SystemMessage(int Error) {
    return SystemErrorText(Error);
}

void SetSystemError(int Error) {
    SetError(LastErrorCode, SystemMessage(Error));
}

// The size test keeps the root "/" whole, while "/a//" becomes "/a".
std::u16string WithoutSlash(std::u16string_view Path) {
    std::u16string S(Path);
    while (S.size() > 1 && S.back() == u'/')
        S.pop_back();
    return S;
}

// Permission bits of the file ClearReadOnly last looked at. The next call replaces them, so they
// must be used right after it.
mode_t RememberedMode = 0;

} // namespace

bool ForceDir(std::u16string_view Path) {
    if (Path.empty()) {
        SetError(ecCannotCreateFolder, u"forcedir empty path");
        return false;
    }
    const std::string P = Native(WithoutSlash(Path));
    struct stat St;
    if (stat(P.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) return true;
    // Create each missing level from the top down.
    for (size_t Slash = P.find('/', 1);; Slash = P.find('/', Slash + 1)) {
        // The search for slashes starts at index 1 to pass over a leading one. For "/a/b" the
        // parts are "/a" and then, with npos as the length, the whole path, after which the loop
        // ends.
        const std::string Part = P.substr(0, Slash);
        // EEXIST is also the answer when a plain file has the name, so it does not prove that a
        // folder is there; the stat after the loop decides.
        if (mkdir(Part.c_str(), 0777) != 0 && errno != EEXIST) break;
        if (Slash == std::string::npos) break;
    }
    if (stat(P.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) return true;
    SetError(ecCannotCreateFolder, u"error creating directory " + WithoutSlash(Path));
    return false;
}

std::u16string WithTrailingSlash(std::u16string Folder) {
    if (!Folder.empty() && Folder.back() != u'/') Folder.push_back(u'/');
    return Folder;
}

std::u16string AbsolutePath(std::u16string_view Name) {
    char Cwd[PATH_MAX];
    // When the current folder cannot be found, the relative name comes back unchanged.
    if (IsAbsolutePath(Name) || !getcwd(Cwd, sizeof Cwd)) return std::u16string(Name);
    return ExpandPath(Utf8ToText(Cwd), Name);
}

bool IsAbsolutePath(std::u16string_view Path) {
    return !Path.empty() && Path[0] == u'/';
}

std::u16string ExpandPath(std::u16string_view Folder, std::u16string_view Name) {
    // Joins text only: "." and ".." stay in the result, and an absolute Name ignores Folder.
    if (IsAbsolutePath(Name) || Folder.empty()) return std::u16string(Name);
    std::u16string R(Folder);
    if (R.back() != u'/') R.push_back(u'/');
    R += Name;
    return R;
}

std::u16string ExtractFilePath(std::u16string_view Path) {
    const size_t Slash = Path.rfind(u'/');
    return Slash == std::u16string_view::npos ? std::u16string() : std::u16string(Path.substr(0, Slash + 1));
}

std::u16string ExtractFileName(std::u16string_view Path) {
    const size_t Slash = Path.rfind(u'/');
    return std::u16string(Slash == std::u16string_view::npos ? Path : Path.substr(Slash + 1));
}

std::u16string ExtractFileExt(std::u16string_view Path) {
    const std::u16string Name = ExtractFileName(Path);
    const size_t Dot = Name.rfind(u'.');
    // The last dot counts, so "a.tar.gz" gives ".gz". A dot at index 0 marks a hidden file, so
    // ".profile" has no extension.
    return Dot == std::u16string::npos || Dot == 0 ? std::u16string() : Name.substr(Dot);
}

bool FileExists(std::u16string_view Path) {
    struct stat St;
    // stat follows links, so a link whose target is gone does not exist here. Anything but a
    // folder counts, devices and pipes included.
    return !Path.empty() && stat(Native(Path).c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

uint64_t FileSizeOf(std::u16string_view Path) {
    struct stat St;
    if (Path.empty() || stat(Native(Path).c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return 0;
    return static_cast<uint64_t>(St.st_size);
}

bool FolderExists(std::u16string_view Path) {
    struct stat St;
    return !Path.empty() && stat(Native(Path).c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

std::u16string UniqueFileName(std::u16string_view Folder, std::u16string_view FileName, std::u16string_view DefaultExt,
                              bool AddStamp, bool MustNotExist) {
    const std::u16string Dir = ExtractFilePath(FileName);
    std::u16string Name = ExtractFileName(FileName);
    std::u16string Ext = ExtractFileExt(Name);
    Name.resize(Name.size() - Ext.size());
    // DefaultExt is appended as given, so it must bring its own dot.
    if (Ext.empty()) Ext = DefaultExt;
    if (AddStamp) Name += FormatDateTime(u"(yy-mm-dd hh-nn)", DateTimeNow());
    std::u16string R = ExpandPath(Folder, Dir + Name + Ext);
    // If "a.txt" is taken, the tries are "a(1).txt", "a(2).txt" and so on. Each starts again from
    // the bare Name, so the numbers do not pile up.
    for (int32_t N = 1; MustNotExist && FileExists(R); ++N)
        R = ExpandPath(Folder, Dir + Name + u"(" + IntStrNZ(N) + u")" + Ext);
    return R;
}

bool ClearReadOnly(std::u16string_view FileName) {
    struct stat St;
    const std::string P = Native(FileName);
    if (stat(P.c_str(), &St) != 0) return false;
    RememberedMode = St.st_mode & 07777;
    // False for a file its owner may already write tells the caller that a retry would gain
    // nothing. True means that the mode was really changed and RememberedMode holds the old one.
    if (St.st_mode & S_IWUSR) return false;
    return chmod(P.c_str(), RememberedMode | S_IWUSR) == 0;
}

bool DeleteFileForce(std::u16string_view FileName) {
    const std::string P = Native(FileName);
    if (unlink(P.c_str()) == 0) return true;
    return ClearReadOnly(FileName) && unlink(P.c_str()) == 0;
}

bool RenameFileSafe(std::u16string_view OldName, std::u16string_view NewName, bool Overwrite) {
    // Names differing only in case are different files here.
    if (OldName == NewName) return true;
    const std::string Old = Native(OldName), New = Native(NewName);
    struct stat St;
    if (!Overwrite && lstat(New.c_str(), &St) == 0) {
        SetError(LastErrorCode, u"Error renaming file.\r\n" + std::u16string(NewName) + u" already exists!");
        return false;
    }
    // rename replaces an existing file in one step, so there is no moment without either file.
    if (rename(Old.c_str(), New.c_str()) == 0) return true;
    // The added write bit serves the retry alone: afterwards the old mode goes back, on the new
    // name after success and on the old name after failure.
    if (ClearReadOnly(OldName)) {
        if (rename(Old.c_str(), New.c_str()) == 0) {
            chmod(New.c_str(), RememberedMode);
            return true;
        }
        chmod(Old.c_str(), RememberedMode);
    }
    SetError(LastErrorCode, u"Error renaming file " + std::u16string(OldName) + u" to " + std::u16string(NewName));
    return false;
}

static bool WriteAll(int Fd, const void *Data, size_t Size) {
    const auto *P = static_cast<const unsigned char *>(Data);
    while (Size > 0) {
        // write may take fewer bytes than asked for, so P and Size move on by N until nothing is
        // left. After a failure errno still belongs to write, and callers must read it before
        // another call changes it.
        const ssize_t N = write(Fd, P, Size);
        if (N < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        P += N;
        Size -= static_cast<size_t>(N);
    }
    return true;
}

// Holds the names exactly as passed to NoteDamagedFile. SaveFileSafe looks up its own FileName
// argument, not the resolved target, so both must spell the path alike.
static std::set<std::u16string> DamagedFiles;

void NoteDamagedFile(std::u16string_view FileName) {
    DamagedFiles.emplace(FileName);
}

int32_t RemoveStaleSaveFiles(std::u16string_view Folder, std::u16string_view Mask) {
    const std::string Dir = Native(WithTrailingSlash(std::u16string(Folder)));
    DIR *D = opendir(Dir.c_str());
    if (!D) return 0;
    int32_t Removed = 0;
    while (const dirent *E = readdir(D)) {
        // ".NAME.PID.XXXXXX", mkostemp's "XXXXXX" made six letters and digits; older saves left ".NAME.XXXXXX".
        const std::string Name = E->d_name;
        const size_t N = Name.size();
        // Nine is the shortest fit: a leading dot, one character of name, a dot and the six random
        // characters.
        if (N < 9 || Name[0] != '.' || Name[N - 7] != '.') continue;
        if (!std::all_of(Name.end() - 6, Name.end(),
                         [](char C) { return std::isalnum(static_cast<unsigned char>(C)); }))
            continue;
        // Drops the leading dot and the last seven characters: ".a.txt.123.Ab12Cd" has 17, and the
        // 9 from index 1 are "a.txt.123". The digits after its last dot give process 123, and the
        // resize leaves "a.txt" for the mask. In ".a.txt.Ab12Cd" the tail "txt" is no number, so
        // nothing more is cut.
        std::string Saved = Name.substr(1, N - 8);
        const size_t Dot = Saved.rfind('.');
        if (Dot != std::string::npos && Dot + 1 < Saved.size() &&
            std::all_of(Saved.begin() + static_cast<ptrdiff_t>(Dot) + 1, Saved.end(),
                        [](char C) { return C >= '0' && C <= '9'; })) {
            const long Pid = std::strtol(Saved.c_str() + Dot + 1, nullptr, 10);
            // Signal 0 sends nothing and only tests whether the process exists; EPERM means that
            // it does, under another user. Pid must be positive because kill treats 0 and negative
            // values as process groups.
            if (Pid > 0 && (kill(static_cast<pid_t>(Pid), 0) == 0 || errno == EPERM)) continue; // still being written
            Saved.resize(Dot);
        }
        if (Saved.empty() || !MatchesMask(Utf8ToText(Saved), Mask)) continue;
        struct stat St;
        const std::string Path = Dir + Name;
        // lstat does not follow links, so a link with a fitting name is left alone.
        if (lstat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode) && unlink(Path.c_str()) == 0) ++Removed;
    }
    closedir(D);
    return Removed;
}

namespace {

// Writes into what is there (a device, a pipe, a terminal): such a target is never replaced by a file.
bool WriteInto(const std::string &Target, const void *Data, size_t Size) {
    // Without O_CREAT a target that has vanished is an error and not a new file. O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int Fd = open(Target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0) {
        SetSystemError(errno);
        return false;
    }
    int Error = WriteAll(Fd, Data, Size) ? 0 : errno;
    // close can report a write error that came late, but it must not hide an earlier one.
    if (close(Fd) != 0 && !Error) Error = errno;
    if (Error) SetSystemError(Error);
    return Error == 0;
}

} // namespace

bool SaveFileSafe(std::u16string_view FileName, const void *Data, size_t Size) {
    std::string Target = Native(FileName);
    struct stat St;
    if (lstat(Target.c_str(), &St) == 0 && S_ISLNK(St.st_mode)) {
        char Real[PATH_MAX];
        // Renaming over a link would replace the link itself, so the file it points to becomes the
        // target. If it cannot be resolved, Target keeps the link's name.
        if (realpath(Target.c_str(), Real)) Target = Real;
    }
    // The temporary file and its rename are for regular files; anything else is written as it is.
    if (stat(Target.c_str(), &St) == 0 && !S_ISREG(St.st_mode)) {
        if (S_ISDIR(St.st_mode)) {
            SetSystemError(EISDIR);
            return false;
        }
        return WriteInto(Target, Data, Size);
    }
    // The temporary file goes into the target's own folder because rename works only within one
    // file system. For "/d/a.txt" and process 123 its name starts with "/d/.a.txt.123.".
    const size_t Slash = Target.rfind('/');
    const std::string Dir = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Target.substr(0, Slash);
    const std::string Base = Slash == std::string::npos ? Target : Target.substr(Slash + 1);
    // The writer's process id in the name tells a later start which temporary files nobody is writing any more.
    std::string Temp = Dir + "/." + Base + "." + std::to_string(getpid()) + ".XXXXXX";
    const int Fd = mkostemp(Temp.data(), O_CLOEXEC);
    if (Fd < 0) {
        SetSystemError(errno);
        return false;
    }
    mode_t Mode;
    if (stat(Target.c_str(), &St) == 0) {
        // mkostemp creates the file for its owner alone, so the mode of the replaced file is
        // carried over, with owner write added.
        Mode = (St.st_mode & 07777) | S_IWUSR;
    } else {
        // The mask can be read only by setting it, so it is put back at once; it applies to the
        // whole process. A mask of 022 gives a new file mode 0644.
        const mode_t Mask = umask(0);
        umask(Mask);
        Mode = 0666 & ~Mask;
    }
    int Error = 0;
    // The chain stops at the first failure, so errno belongs to that call. fsync comes before the
    // rename so that the new name does not reach the disk ahead of its contents.
    if (!WriteAll(Fd, Data, Size) || fsync(Fd) != 0 || fchmod(Fd, Mode) != 0) Error = errno;
    if (close(Fd) != 0 && !Error) Error = errno;
    const auto Damaged = DamagedFiles.find(std::u16string(FileName));
    // ENOENT is accepted, as there is then nothing to put aside. The mark is erased only after the
    // final rename, so a failed save keeps it for the next try.
    if (!Error && Damaged != DamagedFiles.end()) {
        // What could not be read may still be mended by hand: it goes aside, never under.
        if (rename(Target.c_str(), (Target + ".damaged").c_str()) != 0 && errno != ENOENT) Error = errno;
    }
    if (!Error && rename(Temp.c_str(), Target.c_str()) != 0) Error = errno;
    if (Error) {
        unlink(Temp.c_str());
        SetSystemError(Error);
        return false;
    }
    if (Damaged != DamagedFiles.end()) DamagedFiles.erase(Damaged);
    // The rename itself must reach the disk, or a crash could bring back the old file.
    const int DirFd = open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DirFd >= 0) {
        fsync(DirFd);
        close(DirFd);
    }
    return true;
}

bool SaveMemToFile(const void *Buffer, size_t Count, std::u16string_view FileName) {
    if (SaveFileSafe(FileName, Buffer, Count)) return true;
    LastError.append(u" ").append(FileName);
    return false;
}

// A pipe or device has no size to ask for: read until its end.
static bool ReadStream(int Fd, TMemPtr &Buffer, size_t &Size) {
    size_t Room = 0;
    for (;;) {
        // Size must be 0 on entry: it then equals Room and forces the first allocation of 65536
        // bytes. A full buffer doubles to 131072, 262144 and so on.
        if (Size == Room) {
            // Ownership leaves Buffer while MemAlloc may change the pointer, and goes back on both
            // paths, so that the block still has an owner after a failure.
            void *P = Buffer.release();
            Room = Room ? 2 * Room : 65536;
            if (!MemAlloc(P, Room, true)) {
                Buffer.reset(static_cast<unsigned char *>(P));
                return false;
            }
            Buffer.reset(static_cast<unsigned char *>(P));
        }
        const ssize_t N = read(Fd, Buffer.get() + Size, Room - Size);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) {
            SetSystemError(errno);
            return false;
        }
        if (N == 0) return true;
        Size += static_cast<size_t>(N);
    }
}

bool ReadFileToMem(TMemPtr &Buffer, size_t &Size, std::u16string_view FileName) {
    Buffer.reset();
    Size = 0;
    const int Fd = open(Native(FileName).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat St;
    bool Ok = false;
    if (Fd < 0 || fstat(Fd, &St) != 0) {
        SetSystemError(errno);
    } else if (S_ISDIR(St.st_mode)) {
        SetSystemError(EISDIR);
    } else if (!S_ISREG(St.st_mode)) {
        Ok = ReadStream(Fd, Buffer, Size);
    } else {
        void *P = nullptr;
        const size_t Want = static_cast<size_t>(St.st_size);
        if (MemAllocUncleared(P, Want) || MemAlloc(P, Want, false)) {
            Buffer.reset(static_cast<unsigned char *>(P));
            size_t Got = 0;
            Ok = true;
            // One read may return less than was asked for, so the loop goes on until Want bytes
            // are in or the file ends. A regular file gets no bytes beyond the size seen by fstat,
            // even if it grows.
            while (Got < Want) {
                const ssize_t N = read(Fd, Buffer.get() + Got, Want - Got);
                if (N < 0 && errno == EINTR) continue;
                if (N <= 0) {
                    // A file that shrank while being read is read as far as it goes; an error fails.
                    if (N < 0) SetSystemError(errno), Ok = false;
                    break;
                }
                Got += static_cast<size_t>(N);
            }
            Size = Got;
        }
    }
    if (Fd >= 0) close(Fd);
    // Failure leaves no partial data: the caller gets an empty buffer and Size 0.
    if (!Ok) {
        Buffer.reset();
        Size = 0;
    }
    return Ok;
}

namespace {

// Reads at most Cap bytes of a regular file; a larger one is refused when Whole, else its first Cap bytes are read.
bool ReadRegular(std::string &Bytes, std::u16string_view FileName, size_t Cap, bool Whole) {
    Bytes.clear();
    // Opened without waiting (a named pipe with no writer would hold it), then looked at before a byte is read.
    const int Fd = open(Native(FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat St;
    if (Fd < 0 || fstat(Fd, &St) != 0) {
        SetSystemError(errno);
        if (Fd >= 0) close(Fd);
        return false;
    }
    bool Ok = true;
    if (!S_ISREG(St.st_mode)) {
        LastError = u"Geen gewoon bestand: ";
        LastError += FileName;
        Ok = false;
    } else if (Whole && static_cast<unsigned long long>(St.st_size) > Cap) {
        // The shift turns bytes into KB for the message: a Cap of 1048576 shows as 1024.
        LastError = u"Bestand te groot (meer dan " + IntStrNZ(static_cast<int64_t>(Cap >> 10)) + u" KB): ";
        LastError += FileName;
        Ok = false;
    } else {
        // At most Cap bytes, however the file grows meanwhile.
        Bytes.resize(std::min(static_cast<size_t>(St.st_size), Cap));
        size_t Got = 0;
        while (Ok && Got < Bytes.size()) {
            const ssize_t N = read(Fd, Bytes.data() + Got, Bytes.size() - Got);
            if (N < 0 && errno == EINTR) continue;
            if (N < 0) SetSystemError(errno), Ok = false;
            if (N <= 0) break;
            Got += static_cast<size_t>(N);
        }
        // Cuts off the part that was never filled when the file ended before the expected size.
        Bytes.resize(Got);
    }
    close(Fd);
    if (!Ok) Bytes.clear();
    return Ok;
}

} // namespace

bool ReadRegularFile(std::string &Bytes, std::u16string_view FileName, size_t Cap) {
    return ReadRegular(Bytes, FileName, Cap, true);
}

bool ReadFileHead(std::string &Bytes, std::u16string_view FileName, size_t Size) {
    return ReadRegular(Bytes, FileName, Size, false);
}

bool LoadFileToMem(TMemPtr &Buffer, size_t &Size, std::u16string_view FileName) {
    if (ReadFileToMem(Buffer, Size, FileName)) return true;
    LastError.append(u" ").append(FileName);
    return false;
}

TFileStream::~TFileStream() {
    // An error from close is lost here; a writer that needs to know calls CloseFileStream first,
    // which leaves FFd at -1 so that nothing is closed twice.
    if (FFd >= 0) close(FFd);
}

bool TFileStream::Write(const void *Data, size_t Count) {
    if (FFd < 0) {
        SetSystemError(EBADF);
        return false;
    }
    if (WriteAll(FFd, Data, Count)) return true;
    SetSystemError(errno);
    return false;
}

bool CreateFileStream(TFileStream &Stream, std::u16string_view FileName) {
    // Whatever the stream had open is closed first, so after a failure it is closed and not still
    // on the old file.
    CloseFileStream(Stream);
    if (FileName.empty()) {
        SetError(LastErrorCode, u"missing filename");
        return false;
    }
    const std::u16string Folder = ExtractFilePath(FileName);
    if (!Folder.empty() && !ForceDir(Folder)) return false;
    const std::string P = Native(FileName);
    int Fd = open(P.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // A read-only file gets one more try after its write bit is set. Unlike in RenameFileSafe, the
    // old mode is not put back.
    if (Fd < 0 && ClearReadOnly(FileName)) Fd = open(P.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (Fd < 0) {
        SetSystemError(errno);
        return false;
    }
    Stream.FFd = Fd;
    return true;
}

bool CloseFileStream(TFileStream &Stream) {
    if (Stream.FFd < 0) return true;
    const int Fd = Stream.FFd;
    // Cleared before close, because a failed close must not be repeated: the descriptor number may
    // already belong to another file.
    Stream.FFd = -1;
    if (close(Fd) == 0) return true;
    SetSystemError(errno);
    return false;
}

TDateTime FileTimeToDateTime(int64_t UnixSeconds) {
    // 25569 is the day number of 1970-01-01, and a day has 86400 seconds: 129600 gives 25570.5,
    // which is 1970-01-02 12:00. Times outside the years that DecodeDateTime accepts become 0.
    const TDateTime D = 25569.0 + static_cast<double>(UnixSeconds) / 86400.0;
    TDateParts Parts;
    return DecodeDateTime(D, Parts) ? D : 0;
}

// ---- File search ------------------------------------------------------------------------------------------------

std::u16string FoundName;
int64_t FoundSize = 0;
uint32_t FoundAttr = 0;
TDateTime FoundTime = 0;
// The same moment as FoundTime, which is in UTC, but shifted to local time.
TDateTime FoundStamp = 0;

namespace {

// Levels 0 to 49 are searched. As folders are recognised through links, this also ends a search
// that a link leads back into its own parent.
constexpr int kMaxLevels = 50;

struct TSearchOptions {
    uint32_t Flags = 0;
    std::vector<std::u16string> Masks[4]; // include files, exclude files, include folders, exclude folders
};

// Empty or ending in a slash, since names are joined to it directly.
std::u16string BaseFolder;
std::u16string RelFolder; // "" at the top, else "a/b"
TSearchOptions Options;

struct TEntry {
    std::string Name;
    bool Folder;
};

// An empty mask inside the list matches any name; a list without masks gives EmptyListResult.
bool MatchesAny(const std::vector<std::u16string> &Masks, const std::u16string &Name, bool EmptyListResult) {
    if (Masks.empty()) return EmptyListResult;
    for (const std::u16string &M : Masks)
        if (M.empty() || MatchesMask(Name, M)) return true;
    return false;
}

bool Passes(const std::u16string &Name, bool Folder) {
    const auto &Include = Options.Masks[Folder ? 2 : 0];
    const auto &Exclude = Options.Masks[Folder ? 3 : 1];
    if (!MatchesAny(Include, Name, true)) return false;
    // An empty mask is passed over here, since an exclude list would otherwise reject everything.
    for (const std::u16string &M : Exclude)
        if (!M.empty() && MatchesMask(Name, M)) return false;
    return true;
}

// Sets the Found globals from the entry; false when it has gone.
bool LoadEntry(const std::string &Path, const std::string &Name) {
    struct stat St;
    if (stat(Path.c_str(), &St) != 0) return false;
    FoundName = Utf8ToText(Name);
    FoundSize = S_ISDIR(St.st_mode) ? 0 : static_cast<int64_t>(St.st_size);
    FoundAttr = S_ISDIR(St.st_mode) ? faDirectory : faArchive;
    if (!(St.st_mode & S_IWUSR)) FoundAttr |= faReadOnly;
    if (!Name.empty() && Name[0] == '.') FoundAttr |= faHidden;
    FoundTime = FileTimeToDateTime(St.st_mtime);
    std::tm Local{};
    const time_t T = St.st_mtime;
    localtime_r(&T, &Local);
    // tm_gmtoff is the offset valid at the file's own time, summer time included: one hour ahead
    // of UTC adds 3600 seconds.
    FoundStamp = FileTimeToDateTime(St.st_mtime + Local.tm_gmtoff);
    return true;
}

// Lists one folder level; returns false when the whole search must stop.
bool SearchLevel(int Level, const std::u16string &StartName, const TFindCallback &Callback) {
    const std::string Dir = Native(BaseFolder + RelFolder + (RelFolder.empty() ? u"" : u"/"));
    DIR *D = opendir(Dir.empty() ? "." : Dir.c_str());
    if (!D) return Callback(fcFolderDone) != frStop;
    // The level is read completely and closed before the first callback, so callbacks may change
    // the folder and deeper levels do not keep descriptors open. Sorting by the UTF-8 bytes gives
    // a fixed order, capitals before small letters.
    std::vector<TEntry> Entries;
    while (dirent *E = readdir(D)) {
        const std::string Name = E->d_name;
        if (Name == "." || Name == "..") continue;
        struct stat St;
        const bool Folder = stat((Dir + Name).c_str(), &St) == 0 && S_ISDIR(St.st_mode);
        Entries.push_back({Name, Folder});
    }
    closedir(D);
    std::sort(Entries.begin(), Entries.end(), [](const TEntry &A, const TEntry &B) { return A.Name < B.Name; });

    // A start name replaces the masks at the top level only; deeper levels get an empty one and
    // use the masks. It also lets folders be seen without ffRecurse.
    const bool WithStart = Level == 0 && !StartName.empty();
    const bool SeeFolders = WithStart || (Options.Flags & ffRecurse);
    const bool TwoPasses = (Options.Flags & ffRecurse) && (Options.Flags & ffFilesFirst);
    // Either the single pass -1 takes files and folders mixed, or pass 0 takes the files and pass
    // 1 the folders.
    for (int Pass = TwoPasses ? 0 : -1; Pass <= (TwoPasses ? 1 : -1); ++Pass) {
        for (const TEntry &E : Entries) {
            if (Pass == 0 && E.Folder) continue;
            if (Pass == 1 && !E.Folder) continue;
            const std::u16string Name = Utf8ToText(E.Name);
            const bool Hidden = E.Name[0] == '.';
            if (WithStart) {
                if (!MatchesMask(Name, StartName)) continue;
            } else if (!Passes(Name, E.Folder)) {
                continue;
            }
            if (E.Folder) {
                if (!SeeFolders || Hidden) continue; // dot folders are never reported
                if (!LoadEntry(Dir + E.Name, E.Name)) continue;
                const int32_t Answer = Callback(fcFolder);
                if (Answer == frStop) return false;
                // A folder is entered only on the answer frEnter; any other answer but frStop goes
                // on with the next entry.
                if (Answer != frEnter || Level + 1 >= kMaxLevels) continue;
                // RelFolder is shared with FoundRelPath, so it must name the subfolder during the
                // recursion and be put back before the next entry, even when the search stops.
                const std::u16string Saved = RelFolder;
                RelFolder += (RelFolder.empty() ? u"" : u"/") + Name;
                const bool Go = SearchLevel(Level + 1, {}, Callback);
                RelFolder = Saved;
                if (!Go) return false;
            } else {
                if (Hidden && !WithStart && !(Options.Flags & ffHidden)) continue;
                if (!LoadEntry(Dir + E.Name, E.Name)) continue;
                const int32_t Answer = Callback(fcFile);
                if (Answer == frStop) return false;
                if (Answer == frStopFolder) {
                    // The loop's increment makes this 2, which ends both the two-pass and the
                    // single-pass form. The folder still gets its fcFolderDone call.
                    Pass = 1; // no second pass either
                    break;
                }
            }
        }
    }
    // With the name empty, FoundPath gives the folder itself during the closing callback: the base
    // folder at the top, else the subfolder with a slash at its end.
    FoundName.clear();
    return Callback(fcFolderDone) != frStop;
}

} // namespace

bool MatchesMask(std::u16string_view Name, std::u16string_view Mask) {
    // Case is ignored and a backslash is an ordinary character, so "A*.TXT" matches "ab.txt".
    // Without FNM_PERIOD a "*" also matches a leading dot.
    return fnmatch(Native(Mask).c_str(), Native(Name).c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

void FindFilesIn(std::u16string_view Path, TTextPtr OptionsLine, const TFindCallback &Callback) {
    Options = {};
    if (OptionsLine) {
        // Field 0 holds the flags and fields 1 to 4 the mask lists, stored in Masks[0] to
        // Masks[3], each split at semicolons. A nil line leaves no flags and no masks.
        Options.Flags = static_cast<uint32_t>(FieldInt(OptionsLine, 0));
        for (int I = 0; I < 4; ++I) {
            const std::u16string Field = FieldStr(OptionsLine, I + 1);
            SepToStrings(Field.c_str(), Options.Masks[I], u';');
        }
    }
    BaseFolder = ExtractFilePath(Path);
    FindFiles(ExtractFileName(Path), Callback);
}

void FindFiles(std::u16string_view StartName, const TFindCallback &Callback) {
    // Only the relative folder is reset: BaseFolder and Options stay as the last FindFilesIn set
    // them.
    RelFolder.clear();
    SearchLevel(0, std::u16string(StartName), Callback);
}

std::u16string FoundRelPath() {
    // Valid for the current entry during a callback, as the next entry overwrites FoundName.
    return RelFolder.empty() ? FoundName : RelFolder + u"/" + FoundName;
}

std::u16string FoundPath() {
    return BaseFolder + FoundRelPath();
}
