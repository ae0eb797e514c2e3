// File helpers: folders, names, safe saving, whole files through memory and a callback-driven file search.
// Paths are UTF-16 text with "/" as delimiter; folders end in "/". Failures return false with the reason in
// LastError (and LastErrorCode where stated).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/dates.h"
#include "foundation/memory.h"
#include "foundation/text.h"

// Creates Path and its missing parents. Code 5 with "forcedir empty path" or "error creating directory " + Path.
bool ForceDir(std::u16string_view Path);
// Folder with "/" appended unless it is empty or ends with one.
std::u16string WithTrailingSlash(std::u16string Folder);
// Name taken in the current folder when it is relative.
std::u16string AbsolutePath(std::u16string_view Name);
// True when Path starts with "/".
bool IsAbsolutePath(std::u16string_view Path);
// Name when it is absolute (or Folder is empty), else Folder + "/" (when missing) + Name.
std::u16string ExpandPath(std::u16string_view Folder, std::u16string_view Name);
// The folder part of Path up to and including its last "/"; empty when there is none.
std::u16string ExtractFilePath(std::u16string_view Path);
// The name after the last "/".
std::u16string ExtractFileName(std::u16string_view Path);
// The extension of the name part with its point; empty when there is none.
std::u16string ExtractFileExt(std::u16string_view Path);
bool FileExists(std::u16string_view Path);
// The size in bytes of the file at Path; 0 when there is none or it is a folder.
uint64_t FileSizeOf(std::u16string_view Path);
bool FolderExists(std::u16string_view Path);
// Folder + folder part of FileName + name + suffix + extension (DefaultExt when FileName has none). AddStamp appends
// "(yy-mm-dd hh-nn)" of now to the name; MustNotExist tries the suffixes "(1)", "(2)", ... until no file has the name.
std::u16string UniqueFileName(std::u16string_view Folder, std::u16string_view FileName, std::u16string_view DefaultExt,
                              bool AddStamp, bool MustNotExist);

// A file is read-only when its owner may not write it. Remembers the permissions found; when read-only, gives the
// owner write permission and returns true when that worked. False otherwise; reports nothing.
bool ClearReadOnly(std::u16string_view FileName);
// Deletes the file, also when it is read-only. Reports nothing.
bool DeleteFileForce(std::u16string_view FileName);
// Renames (moves within one file system). True at once for equal names. An existing NewName fails with
// "Error renaming file.\r\n" + NewName + " already exists!" unless Overwrite, which replaces it in one step.
// Other failures: "Error renaming file " + OldName + " to " + NewName.
bool RenameFileSafe(std::u16string_view OldName, std::u16string_view NewName, bool Overwrite);

// Writes Size bytes as the whole new content of FileName without ever losing the old file: a temporary file in the
// same folder is written, flushed to disk, given the old file's permissions (plus owner write) and renamed over the
// target, and the folder is synced. On failure the old file is untouched, no temporary file is left and LastError
// holds the system's message. A symbolic link stays a link to the saved file. A target that is no regular file (a
// device such as /dev/null, a named pipe, a terminal) is written into as it is, never replaced; a folder fails.
bool SaveFileSafe(std::u16string_view FileName, const void *Data, size_t Size);
// Marks FileName as found but unreadable (damaged, or of a newer version): the next SaveFileSafe of that name first
// keeps the file beside as FileName + ".damaged" (replacing an older one) and fails when it cannot.
void NoteDamagedFile(std::u16string_view FileName);
// Removes from Folder the temporary files that a safe save killed before its rename leaves (".NAME.PID.XXXXXX" of a
// process that is gone, and the older form ".NAME.XXXXXX"), for names matching Mask. Returns the count removed.
int32_t RemoveStaleSaveFiles(std::u16string_view Folder, std::u16string_view Mask);
// SaveFileSafe; failures get " " + FileName appended.
bool SaveMemToFile(const void *Buffer, size_t Count, std::u16string_view FileName);
// Reads the whole file into a block from MemAlloc. On failure LastError holds the system's message, Buffer is empty
// and Size 0.
bool ReadFileToMem(TMemPtr &Buffer, size_t &Size, std::u16string_view FileName);
// ReadFileToMem; failures get " " + FileName appended.
bool LoadFileToMem(TMemPtr &Buffer, size_t &Size, std::u16string_view FileName);
// Reads a file from outside (an import) into Bytes: only a regular file (not a device, pipe or folder, also not
// through a link), only when its size is at most Cap, and never more than Cap bytes. False with LastError ("Geen
// gewoon bestand: ", "Bestand te groot (meer dan N KB): " and the name, or the system's message).
bool ReadRegularFile(std::string &Bytes, std::u16string_view FileName, size_t Cap);
// The first bytes of a regular file, at most Size of them (to tell its format); false as ReadRegularFile.
bool ReadFileHead(std::string &Bytes, std::u16string_view FileName, size_t Size);

// A file opened for writing; closes itself.
class TFileStream {
public:
    TFileStream() = default;
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;
    ~TFileStream();
    bool IsOpen() const { return FFd >= 0; }
    // Writes all Count bytes; false with the system's message.
    bool Write(const void *Data, size_t Count);

private:
    friend bool CreateFileStream(TFileStream &Stream, std::u16string_view FileName);
    friend bool CloseFileStream(TFileStream &Stream);
    int FFd = -1;
};
// Creates (or empties) FileName for writing, creating its folder; "missing filename" for an empty name, else the
// system's message. A read-only file is made writable and tried once more.
bool CreateFileStream(TFileStream &Stream, std::u16string_view FileName);
// Closes the stream; false with the system's message when the last data could not be written.
bool CloseFileStream(TFileStream &Stream);

// The date-time of a file time in seconds since 1970 (UTC, no time-zone conversion); 0 when out of range.
TDateTime FileTimeToDateTime(int64_t UnixSeconds);

// ---- File search ------------------------------------------------------------------------------------------------

// Attribute bits of FoundAttr.
inline constexpr uint32_t faReadOnly = 0x01;
inline constexpr uint32_t faHidden = 0x02;
inline constexpr uint32_t faDirectory = 0x10;
inline constexpr uint32_t faArchive = 0x20;

// Search option flags (field 0 of the options line).
inline constexpr uint32_t ffHidden = 0x01;     // list hidden files (names starting with ".") too
inline constexpr uint32_t ffSystem = 0x02;     // no such files here; accepted for compatibility
inline constexpr uint32_t ffRecurse = 0x40;    // descend into subfolders at every level
inline constexpr uint32_t ffFilesFirst = 0x80; // with ffRecurse: each folder's files before its subfolders

// Callback codes and answers.
enum : int32_t {
    fcFolder = 0,     // answer 0 enters it, 2 stops the search, anything else skips it
    fcFile = 1,       // answer 1 stops listing this folder, 2 stops the search
    fcFolderDone = 2, // answer 2 stops the search
    frEnter = 0,
    frStopFolder = 1,
    frStop = 2,
};

// The current entry of the search.
extern std::u16string FoundName;
extern int64_t FoundSize;
extern uint32_t FoundAttr;
extern TDateTime FoundTime;  // last write time, UTC
extern TDateTime FoundStamp; // last write time, local

using TFindCallback = std::function<int32_t(int32_t Code)>;

// Options: field 0 the flags; fields 1-4 the masks (separated by ";") of files to include and exclude and of folders
// to include and exclude. Nil: flags 0 and no masks. Path: the base folder and a start name such as "*.brx".
void FindFilesIn(std::u16string_view Path, TTextPtr Options, const TFindCallback &Callback);
// The search from the base folder set by FindFilesIn; StartName empty lists everything the flags allow.
void FindFiles(std::u16string_view StartName, const TFindCallback &Callback);
// Relative path of the current entry (relative folder + "/" + FoundName, or the name at the top).
std::u16string FoundRelPath();
// Base folder + FoundRelPath.
std::u16string FoundPath();
// File-name wildcard match (* and ?), without regard to case.
bool MatchesMask(std::u16string_view Name, std::u16string_view Mask);
