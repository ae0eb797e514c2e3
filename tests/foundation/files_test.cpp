/*
 * Exercises path handling, safe saving, renaming, streams and folder searches on real files in a
 * folder that TestFolder provides. Outcomes are read from return values, from the disk and from
 * the shared LastErrorCode and LastError, which several tests reset with ClearError so that an
 * older message cannot pass for the expected one. FileSearch adds a fixed tree of files and
 * records the callbacks of FindFilesIn as a list that can be compared whole.
 */
#include "foundation/files.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "foundation/last_error.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

class Files : public TestFolder {};

TEST_F(Files, ForceDir) {
    ClearError();
    EXPECT_FALSE(ForceDir(u""));
    EXPECT_EQ(LastErrorCode, ecCannotCreateFolder);
    EXPECT_EQ(LastError, u"forcedir empty path");
    EXPECT_TRUE(ForceDir(Path("a/b/c/")));
    EXPECT_TRUE(FolderExists(Path("a/b/c")));
    EXPECT_TRUE(ForceDir(Path("a/b/c")));
    // A plain file in the middle of the path cannot hold a folder. The message names the path
    // without its trailing slash.
    Write("file", "x");
    ClearError();
    EXPECT_FALSE(ForceDir(Path("file/sub/")));
    EXPECT_EQ(LastErrorCode, ecCannotCreateFolder);
    EXPECT_EQ(U8(LastError), "error creating directory " + Path8("file/sub"));
}

TEST(FilesPure, ExpandPathAndParts) {
    EXPECT_EQ(U8(ExpandPath(u"/d", u"/x.rx")), "/x.rx");
    EXPECT_EQ(U8(ExpandPath(u"/d", u"x.rx")), "/d/x.rx");
    EXPECT_EQ(U8(ExpandPath(u"/d/", u"sub/x.rx")), "/d/sub/x.rx");
    EXPECT_EQ(U8(ExpandPath(u"", u"x.rx")), "x.rx");
    EXPECT_TRUE(IsAbsolutePath(u"/a"));
    EXPECT_FALSE(IsAbsolutePath(u"a/b"));
    EXPECT_EQ(U8(ExtractFilePath(u"/a/b.rx")), "/a/");
    EXPECT_EQ(U8(ExtractFileName(u"/a/b.rx")), "b.rx");
    // The extension runs from the last dot of the name alone: the dot in the folder a.d does not
    // count, nor does a dot that opens the name.
    EXPECT_EQ(U8(ExtractFileExt(u"/a.d/b.tar.rx")), ".rx");
    EXPECT_EQ(U8(ExtractFileExt(u"/a.d/b")), "");
    EXPECT_EQ(U8(ExtractFileExt(u".hidden")), "");
    // Masks ignore case, and ? takes exactly one character, so a12.rx falls outside a?.rx.
    EXPECT_TRUE(MatchesMask(u"Soep.BRX", u"*.brx"));
    EXPECT_TRUE(MatchesMask(u"a1.rx", u"a?.rx"));
    EXPECT_FALSE(MatchesMask(u"a12.rx", u"a?.rx"));
}

TEST_F(Files, UniqueFileName) {
    EXPECT_EQ(UniqueFileName(Dir, u"Book_", u".brx", false, true), Path("Book_.brx"));
    Write("Book_.brx", "");
    Write("Book_(1).brx", "");
    EXPECT_EQ(UniqueFileName(Dir, u"Book_", u".brx", false, true), Path("Book_(2).brx"));
    // With the last argument false, the name comes back as given, though the file exists and
    // another extension was passed.
    EXPECT_EQ(UniqueFileName(Dir, u"Book_.brx", u".rx", false, false), Path("Book_.brx"));
    const std::string Stamped = U8(UniqueFileName(Dir, u"Book_", u".brx", true, true));
    // The stamp follows the clock, so only its length and the fixed start are compared. Cutting at
    // Dir8.size() works because Dir8 ends in a slash.
    EXPECT_EQ(Stamped.size(), Path8("Book_(yy-mm-dd hh-nn).brx").size());
    EXPECT_EQ(Stamped.substr(Dir8.size(), 6), "Book_(");
}

TEST_F(Files, ReadOnlyFilesAreRenamedAndDeleted) {
    Write("ro.rx", "data");
    chmod(Path8("ro.rx").c_str(), 0444);
    EXPECT_TRUE(RenameFileSafe(Path("ro.rx"), Path("sub-ro.rx"), false));
    struct stat St;
    ASSERT_EQ(stat(Path8("sub-ro.rx").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0444u);
    EXPECT_TRUE(ClearReadOnly(Path("sub-ro.rx")));
    EXPECT_FALSE(ClearReadOnly(Path("sub-ro.rx"))); // already writable
    // Made read-only again, since ClearReadOnly left it writable and the delete has to cope with a
    // protected file.
    chmod(Path8("sub-ro.rx").c_str(), 0444);
    EXPECT_TRUE(DeleteFileForce(Path("sub-ro.rx")));
    EXPECT_FALSE(FileExists(Path("sub-ro.rx")));
    EXPECT_FALSE(DeleteFileForce(Path("never-there")));
}

TEST_F(Files, RenameOntoAnExistingName) {
    Write("a", "A");
    Write("b", "B");
    ClearError();
    EXPECT_FALSE(RenameFileSafe(Path("a"), Path("b"), false));
    EXPECT_EQ(LastError, u"Error renaming file.\r\n" + Path("b") + u" already exists!");
    EXPECT_EQ(Read("a"), "A");
    EXPECT_EQ(Read("b"), "B");
    EXPECT_TRUE(RenameFileSafe(Path("a"), Path("b"), true));
    EXPECT_EQ(Read("b"), "A");
    EXPECT_FALSE(FileExists(Path("a")));
    // Source and target are the same file, so the existing name is no obstacle even without leave
    // to overwrite.
    EXPECT_TRUE(RenameFileSafe(Path("b"), Path("b"), false));
    EXPECT_FALSE(RenameFileSafe(Path("gone"), Path("c"), false));
    EXPECT_EQ(LastError, u"Error renaming file " + Path("gone") + u" to " + Path("c"));
}

// Tells whether a hidden name starting with .data.rx. is left in the folder. It returns that
// prefix, not the full name found, so callers ask only whether the list is empty.
std::vector<std::string> Leftovers(const std::string &Dir) {
    std::vector<std::string> Names;
    for (const std::string &N : {std::string(".data.rx.")})
        if (std::system(("ls -a '" + Dir + "' | grep -q '^" + N + "'").c_str()) == 0) Names.push_back(N);
    return Names;
}

TEST_F(Files, SafeSaveReplacesAndKeepsPermissions) {
    Write("data.rx", "old");
    chmod(Path8("data.rx").c_str(), 0640);
    ASSERT_TRUE(SaveFileSafe(Path("data.rx"), "new", 3));
    EXPECT_EQ(Read("data.rx"), "new");
    struct stat St;
    ASSERT_EQ(stat(Path8("data.rx").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0640u);
    EXPECT_TRUE(Leftovers(Dir8).empty());
    // A link stays a link to the saved file.
    ASSERT_EQ(symlink(Path8("data.rx").c_str(), Path8("link.rx").c_str()), 0);
    ASSERT_TRUE(SaveFileSafe(Path("link.rx"), "via link", 8));
    EXPECT_EQ(Read("data.rx"), "via link");
    // lstat looks at the link itself; stat would follow it and report data.rx.
    ASSERT_EQ(lstat(Path8("link.rx").c_str(), &St), 0);
    EXPECT_TRUE(S_ISLNK(St.st_mode));
}

// What is not a regular file is written into, never replaced: a terminal (a pseudo-terminal of the test's own,
// rather than a device the machine needs), a named pipe (read here by a child), and a symbolic link to one of them.
TEST_F(Files, ADeviceOrPipeIsWrittenIntoNotReplaced) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. What
    // is written to the terminal can be read from Master, once grantpt and unlockpt have made it
    // available.
    const int Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(grantpt(Master), 0);
    ASSERT_EQ(unlockpt(Master), 0);
    const std::string Terminal = ptsname(Master);
    const int Kept = open(Terminal.c_str(), O_RDWR | O_NOCTTY); // the terminal stays open as a screen keeps it
    // Raw mode passes the bytes on unchanged, without echo or translated line ends.
    struct termios Raw;
    tcgetattr(Kept, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Kept, TCSANOW, &Raw);
    ASSERT_EQ(symlink(Terminal.c_str(), Path8("tty").c_str()), 0);
    ASSERT_TRUE(SaveFileSafe(Path("tty"), "op het scherm", 13));
    std::string Shown;
    char Buf[32];
    for (ssize_t N; Shown.size() < 13 && (N = read(Master, Buf, sizeof Buf)) > 0;)
        Shown.append(Buf, static_cast<size_t>(N));
    EXPECT_EQ(Shown, "op het scherm") << strerror(errno);
    struct stat St;
    ASSERT_EQ(stat(Terminal.c_str(), &St), 0);
    EXPECT_TRUE(S_ISCHR(St.st_mode));
    close(Kept);
    close(Master);
    ASSERT_EQ(lstat(Path8("tty").c_str(), &St), 0);
    EXPECT_TRUE(S_ISLNK(St.st_mode));

    ASSERT_EQ(mkfifo(Path8("pipe").c_str(), 0600), 0);
    const std::string Out = Path8("read.txt");
    // Opening a pipe for writing waits for a reader, so the child must be started before the save.
    // cat stops when the writer closes the pipe.
    const pid_t Reader = fork();
    if (Reader == 0) {
        const int R = std::system(("cat '" + Path8("pipe") + "' > '" + Out + "'").c_str());
        // _exit ends the child without running the exit handlers or flushing the buffers it
        // inherited from the test process.
        _exit(R == 0 ? 0 : 1);
    }
    EXPECT_TRUE(SaveFileSafe(Path("pipe"), "door de pijp", 12));
    int Status = -1;
    // read.txt is complete only after the child has ended, hence the wait before it is read.
    waitpid(Reader, &Status, 0);
    EXPECT_EQ(Read("read.txt"), "door de pijp");
    ASSERT_EQ(lstat(Path8("pipe").c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
    EXPECT_TRUE(Leftovers(Dir8).empty());
}

// NoteDamagedFile marks a path for the next save, which keeps the old content as Menus.rx.damaged.
// The mark works once: after the second save that copy still holds the damaged text and not "new".
TEST_F(Files, AFileThatCouldNotBeReadGoesAsideBeforeItIsWrittenOver) {
    Write("Menus.rx", "damaged");
    NoteDamagedFile(Path("Menus.rx"));
    ASSERT_TRUE(SaveFileSafe(Path("Menus.rx"), "new", 3));
    EXPECT_EQ(Read("Menus.rx"), "new");
    EXPECT_EQ(Read("Menus.rx.damaged"), "damaged");
    ASSERT_TRUE(SaveFileSafe(Path("Menus.rx"), "newer", 5)); // a readable file is written over as usual
    EXPECT_EQ(Read("Menus.rx.damaged"), "damaged");
    EXPECT_EQ(Read("Menus.rx"), "newer");
}

TEST_F(Files, FailedSaveLeavesTheOldFile) {
    Write("data.rx", "old");
    // A write that fails half-way: the file size limit stands in for a full disk.
    const std::string Big(100000, 'x');
    struct rlimit Old;
    getrlimit(RLIMIT_FSIZE, &Old);
    // Passing the size limit raises SIGXFSZ, which by default ends the process; ignored, the write
    // returns an error instead.
    auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops, to 1000 bytes against the 100000 to be written. With the hard
    // limit unchanged, the old value can be put back.
    struct rlimit Small = {1000, Old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &Small);
    ClearError();
    const bool Saved = SaveFileSafe(Path("data.rx"), Big.data(), Big.size());
    // The limit holds for the whole process, so it is lifted before any check can write a report.
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);
    EXPECT_FALSE(Saved);
    EXPECT_NE(LastError, u"");
    EXPECT_EQ(Read("data.rx"), "old");
    EXPECT_TRUE(Leftovers(Dir8).empty());

    // A rename that fails: the target is a folder.
    ASSERT_TRUE(ForceDir(Path("folder.rx")));
    EXPECT_FALSE(SaveFileSafe(Path("folder.rx"), "x", 1));
    EXPECT_TRUE(FolderExists(Path("folder.rx")));
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + Dir8 + "' | grep '^\\.folder')\"").c_str()), 0);

    // A folder that does not exist.
    ClearError();
    // SaveMemToFile does not make missing folders, unlike CreateFileStream in the Streams test.
    EXPECT_FALSE(SaveMemToFile("x", 1, Path("missing/data.rx")));
    EXPECT_NE(LastError.find(Path("missing/data.rx")), std::u16string::npos);
}

TEST_F(Files, WholeFilesThroughMemory) {
    // The explicit 7 keeps the zero byte and what follows; without it the string would end after
    // abc.
    const std::string Content = std::string("abc\0def", 7);
    ASSERT_TRUE(SaveMemToFile(Content.data(), Content.size(), Path("f.bin")));
    TMemPtr Buf;
    size_t Size = 0;
    ASSERT_TRUE(LoadFileToMem(Buf, Size, Path("f.bin")));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(Buf.get()), Size), Content);
    ASSERT_TRUE(SaveMemToFile("", 0, Path("empty.bin")));
    ASSERT_TRUE(LoadFileToMem(Buf, Size, Path("empty.bin")));
    EXPECT_EQ(Size, 0u);
    ClearError();
    EXPECT_FALSE(LoadFileToMem(Buf, Size, Path("none.bin")));
    EXPECT_EQ(Buf, nullptr);
    EXPECT_EQ(Size, 0u);
    EXPECT_EQ(U8(LastError), "bestand of map bestaat niet " + Path8("none.bin"));
}

TEST_F(Files, Streams) {
    TFileStream S;
    ClearError();
    EXPECT_FALSE(CreateFileStream(S, u""));
    EXPECT_EQ(LastError, u"missing filename");
    ASSERT_TRUE(CreateFileStream(S, Path("deep/er/out.txt")));
    EXPECT_TRUE(S.Write("hallo", 5));
    EXPECT_TRUE(CloseFileStream(S));
    EXPECT_FALSE(S.IsOpen());
    EXPECT_EQ(Read("deep/er/out.txt"), "hallo");
}

// One callback of the search: code 0 enters a folder, 1 is a file, 2 closes a folder. PrintTo lets
// GoogleTest show a mismatch as code:path.
struct Event {
    int32_t code;
    std::string path;
    bool operator==(const Event &) const = default;
    friend void PrintTo(const Event &E, std::ostream *Os) { *Os << E.code << ":" << E.path; }
};

class FileSearch : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        for (const char *F : {"a.brx", "b.brx", "c.txt", ".verborgen.brx", "sub/d.brx", "sub/e.txt", "sub/deeper/f.brx",
                              ".git/config"}) {
            ForceDir(ExtractFilePath(Path(F)));
            Write(F, "x");
        }
    }
    // Records each callback in order. The path is left empty when a folder is done, and FileAnswer
    // is returned for files alone, so folders are always answered with 0. Line is a variable so
    // that its characters live as long as the search.
    std::vector<Event> Run(const std::string &Start, const std::u16string &Options, int32_t FileAnswer = 0) {
        std::vector<Event> Events;
        const std::u16string Line = T(U8(Options));
        FindFilesIn(Path(Start), Options.empty() ? TTextPtr() : TTextPtr(Line.c_str()), [&](int32_t Code) {
            Events.push_back({Code, Code == fcFolderDone ? "" : U8(FoundRelPath())});
            return Code == fcFile ? FileAnswer : 0;
        });
        return Events;
    }
};

TEST_F(FileSearch, StartNameAtTheTop) {
    // A mask in the start path lists the top folder only, dot files included; sub/d.brx is not
    // reached.
    EXPECT_EQ(Run("*.brx", u""), (std::vector<Event>{{1, ".verborgen.brx"}, {1, "a.brx"}, {1, "b.brx"}, {2, ""}}));
}

TEST_F(FileSearch, StopOnTheFirstFile) {
    // frStop ends the whole search at once, so even the closing 2 is absent.
    EXPECT_EQ(Run("*.brx", u"", frStop), (std::vector<Event>{{1, ".verborgen.brx"}}));
}

TEST_F(FileSearch, RecursiveWithMasksNeverShowsDotFolders) {
    // The three closing events belong to sub/deeper, sub and the start folder, innermost first.
    // The mask after the first ¹ applies to files, as sub is entered without matching it.
    const std::vector<Event> Expected = {
        {1, "a.brx"}, {1, "b.brx"}, {0, "sub"}, {1, "sub/d.brx"}, {0, "sub/deeper"}, {1, "sub/deeper/f.brx"},
        {2, ""},      {2, ""},      {2, ""},
    };
    EXPECT_EQ(Run("", u"64¹*.brx"), Expected);
}

TEST_F(FileSearch, FilesFirstAndExcludes) {
    const std::vector<Event> Expected = {
        {1, "a.brx"}, {1, "b.brx"}, {1, "c.txt"}, {0, "sub"}, {1, "sub/d.brx"}, {1, "sub/e.txt"}, {2, ""}, {2, ""},
    };
    // Fields are parted by ¹. The fifth excludes folders, so sub/deeper is not entered; the third,
    // used below, excludes files.
    EXPECT_EQ(Run("", u"192¹¹¹¹deep*"), Expected);
    const std::vector<Event> OnlyBrx = {{1, "a.brx"}, {1, "b.brx"}, {2, ""}};
    EXPECT_EQ(Run("", u"0¹¹*.txt"), OnlyBrx);
    // With 1 instead of 0 the dot file is listed too, ahead of a.brx.
    EXPECT_EQ(Run("", u"1¹¹*.txt").front(), (Event{1, ".verborgen.brx"}));
}

TEST_F(FileSearch, StopListingAFolder) {
    // Unlike frStop, this drops the rest of the folder but still reports it as done.
    EXPECT_EQ(Run("", u"", frStopFolder), (std::vector<Event>{{1, "a.brx"}, {2, ""}}));
}

} // namespace
