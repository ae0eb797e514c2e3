/*
 * Checks the settings store with its config and local files, and the choice of program and data
 * folders. A settings test opens the store, changes values, ends the run with SaveSettings(true),
 * which drops the store, and then looks at the files or opens them again as the next run would.
 * Line ids show what a file holds, and inode numbers show whether it was rewritten. The folder
 * tests feed program arguments to InitProgram and read the resulting globals. Both groups work on
 * process-wide globals and environment variables.
 */
#include "foundation/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "records/rx_files.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

class Settings : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        // The local settings file lies under this folder, so the tests stay out of the user's own
        // configuration.
        setenv("XDG_CONFIG_HOME", Path8("config").c_str(), 1);
        setenv("XDG_DATA_HOME", Path8("data").c_str(), 1);
        ForceDir(Path("prog/"));
        ProgramFolder = Path("prog/");
        ProgramName = u"mandolo";
    }
    void TearDown() override {
        // The store is process-wide, so it is saved and dropped here, before the base class tears
        // its folder down; a test that leaves it open would otherwise pass it on to the next.
        SaveSettings(true);
        TestFolder::TearDown();
    }
    // The inode changes with every safe save: an unchanged inode means the file was not written.
    static ino_t Inode(const std::u16string &Name) {
        struct stat St;
        return stat(TextToUtf8(Name).c_str(), &St) == 0 ? St.st_ino : 0;
    }
    static std::vector<uint32_t> IdsIn(const std::u16string &Name) {
        TRxP P;
        RxLoad(P, Name);
        std::vector<uint32_t> R;
        for (int32_t I = 0; I < RxCount(P, 0); ++I)
            R.push_back(RxLineId(P, I));
        return R;
    }
};

TEST_F(Settings, FirstStartWritesOnlyTheConfigFileWithTheStamp) {
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    EXPECT_EQ(ConfigFileName(), Path("prog/mandolo.config.rx"));
    EXPECT_EQ(IdsIn(ConfigFileName()), (std::vector<uint32_t>{kSettingStamp}));
    // The stamp is created with the config file and becomes part of the local file's name, which
    // ties that local file to this config file.
    const uint32_t Stamp = static_cast<uint32_t>(TextInt(RxFindLine(SettingsStore(), kSettingStamp, 0)));
    EXPECT_GT(Stamp, 900000000u);
    EXPECT_EQ(LocalFileName(), Path("config/Korvane/mandolo" + std::to_string(Stamp) + ".local.rx"));
    EXPECT_FALSE(FileExists(LocalFileName()));
    EXPECT_FALSE(SettingsNoSave());

    const ino_t Config = Inode(ConfigFileName());
    SetSettingText(u"venster", 255, 3);
    SaveSettings(true);
    EXPECT_EQ(IdsIn(LocalFileName()), (std::vector<uint32_t>{255}));
    EXPECT_EQ(Inode(ConfigFileName()), Config);

    // The next run reads both files back.
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    EXPECT_EQ(U8(GetSettingText(255, 3)), "venster");
}

TEST_F(Settings, ValuesAndDefaults) {
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    SetSetting(12, 7, 0);
    EXPECT_EQ(GetSetting(7, 0, 5), 12);
    // Setting 0 removes the value, so the caller's default 5 comes back instead of 0.
    SetSetting(0, 7, 0);
    EXPECT_EQ(GetSetting(7, 0, 5), 5);
    EXPECT_FALSE(GetSettingText(7, 0));
    SetSettingText(u"2.75", 3, 0);
    EXPECT_DOUBLE_EQ(GetSettingFloat(3, 0), 2.75);
    // The same text read as an integer stops at the point and gives 2, not the default 9.
    EXPECT_EQ(GetSetting(3, 0, 9), 2);
    EXPECT_EQ(GetSettingFloat(4, 0), 0);
    SetSettingText(u"links", 124, 1);
    SetSettingText(u"rechts", 124, 2);
    EXPECT_EQ(U8(GetSettingText(124, 1)), "links");
    EXPECT_EQ(U8(GetSettingText(124, 2)), "rechts");
    // T turns ¹ into the field separator, and the value is kept only up to it.
    SetSettingText(T("x¹"), 124, 2);
    EXPECT_EQ(U8(GetSettingText(124, 2)), "x");
    SetSettingText(u"", 124, 1);
    EXPECT_FALSE(GetSettingText(124, 1));
    SaveSettings(true);
    EXPECT_EQ(GetSetting(124, 2, -1), -1); // the store is gone after the final save
}

TEST_F(Settings, ARunThatChangesNothingWritesNothing) {
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    SetSettingText(u"a", 5, 0);
    SetSettingText(u"b", 200, 0);
    SaveSettings(true);
    // Taken after the first run has ended. The second run sets the same values again, so an
    // unchanged pair means that nothing was replaced.
    const ino_t Config = Inode(ConfigFileName()), Local = Inode(LocalFileName());
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    SetSettingText(u"a", 5, 0);
    SetSettingText(u"b", 200, 0);
    SetSetting(0, 9, 0); // deleting what is not there
    SaveSettings(true);
    EXPECT_EQ(Inode(ConfigFileName()), Config);
    EXPECT_EQ(Inode(LocalFileName()), Local);
}

TEST_F(Settings, Id126KeepsEverythingInTheConfigFile) {
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    // Ends the first run, so that the file can be edited without an open store working on it.
    SaveSettings(true);
    // The switch is a bare number at the start of the line, put there by hand.
    TRxP Config;
    ASSERT_TRUE(RxLoad(Config, ConfigFileName()));
    RxSetTextOfId(Config, u"1", kSettingSingleFile, -1, -1);
    ASSERT_TRUE(RxSave(Config, ConfigFileName(), false));
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    // The line in the file overrides the mode passed to OpenSettings, and id 255 now lands in the
    // config file instead of the local one.
    EXPECT_EQ(SettingsMode(), smConfigOnly);
    SetSettingText(u"eigen", 255, 0);
    SaveSettings(true);
    EXPECT_FALSE(FileExists(LocalFileName()));
    EXPECT_EQ(IdsIn(ConfigFileName()), (std::vector<uint32_t>{kSettingStamp, kSettingSingleFile, 255}));
}

// In this mode the given name takes the place of ProgramName, the file name carries no stamp, and
// the stamp line is stored in the local file itself.
TEST_F(Settings, LocalOnlyMode) {
    ASSERT_TRUE(OpenSettings(smLocalOnly, u"los"));
    EXPECT_EQ(LocalFileName(), Path("config/Korvane/los.local.rx"));
    SetSettingText(u"x", 3, 0);
    SaveSettings(true);
    EXPECT_FALSE(FileExists(Path("prog/los.config.rx")));
    EXPECT_EQ(IdsIn(LocalFileName()), (std::vector<uint32_t>{kSettingStamp, 3}));
}

TEST_F(Settings, AReadOnlyConfigFileIsNeverWritten) {
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    SaveSettings(true);
    // A save that puts a new file in place of the old one needs write access to the folder only,
    // so this mode alone would not stop it; the store has to look at the mode itself.
    chmod(TextToUtf8(ConfigFileName()).c_str(), 0444);
    const ino_t Config = Inode(ConfigFileName());
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    EXPECT_TRUE(SettingsNoSave());
    SetSettingText(u"verloren", 5, 0);
    SetSettingText(u"ook", 200, 0);
    SaveSettings(true);
    EXPECT_EQ(Inode(ConfigFileName()), Config);
    EXPECT_FALSE(FileExists(LocalFileName()));
}

TEST_F(Settings, ACopyThatCannotHoldTheLockNeverWrites) {
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    SaveSettings(true);
    // Another copy holds the config file.
    const int Other = open(TextToUtf8(ConfigFileName()).c_str(), O_RDONLY);
    // flock locks belong to the open file, not to the process, so a second open within this
    // process competes with the store just as another copy would. LOCK_NB makes a conflict fail at
    // once instead of hanging.
    ASSERT_EQ(flock(Other, LOCK_EX | LOCK_NB), 0);
    const ino_t Config = Inode(ConfigFileName());
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    EXPECT_TRUE(SettingsNoSave());
    SetSettingText(u"verloren", 5, 0);
    SaveSettings(true);
    EXPECT_EQ(Inode(ConfigFileName()), Config);
    close(Other);
    // Once the other copy is gone, the next run holds the lock and writes.
    ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
    EXPECT_FALSE(SettingsNoSave());
    const int Again = open(TextToUtf8(ConfigFileName()).c_str(), O_RDONLY);
    EXPECT_NE(flock(Again, LOCK_EX | LOCK_NB), 0); // we hold it now
    close(Again);
    SetSettingText(u"bewaard", 5, 0);
    SaveSettings(true);
    EXPECT_NE(Inode(ConfigFileName()), Config);
}

TEST_F(Settings, DamagedFilesAreReported) {
    Write("prog/mandolo.config.rx", "Rx.2 kapot");
    ClearError();
    EXPECT_FALSE(OpenSettings(smTwoFiles, u""));
    EXPECT_EQ(U8(LastError), "invalid rx header  " + Path8("prog/mandolo.config.rx"));
    // Settings still work in memory.
    SetSetting(3, 7, 0);
    EXPECT_EQ(GetSetting(7, 0, 0), 3);
}

class Folders : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        setenv("XDG_DATA_HOME", Path8("data").c_str(), 1);
        ProductName = u"Mandolo";
    }
    // InitProgram takes in the arguments that ResolveFolders then works with, so this order is
    // needed. The result is a full path beside the program in the portable case and the bare
    // product name in the per-user case.
    std::u16string Resolve(std::vector<std::u16string> Args, std::u16string_view BaseDir = u"") {
        EXPECT_TRUE(InitProgram(Args));
        return ResolveFolders(fmAuto, BaseDir);
    }
};

TEST_F(Folders, PortableWhenTheProgramFolderHasData) {
    ForceDir(Path("prog/Data/"));
    EXPECT_EQ(Resolve({u"/XPath=" + Path("prog")}), Path("prog/Mandolo"));
    EXPECT_EQ(ProgramFolder, Path("prog/"));
    EXPECT_EQ(DataFolder, Path("prog/Data/"));
}

TEST_F(Folders, PerUserOtherwise) {
    // The folder leeg is not created, so no Data folder is found there and the profile is used.
    EXPECT_EQ(Resolve({u"--xpath", Path("leeg")}), u"Mandolo");
    EXPECT_EQ(ProgramFolder, Path("data/Mandolo/"));
    EXPECT_EQ(DataFolder, Path("data/Mandolo/Data/"));
    EXPECT_EQ(Resolve({u"--xpath=" + Path("leeg")}, Path("basis")), u"Mandolo");
    EXPECT_EQ(ProgramFolder, Path("basis/"));
}

TEST_F(Folders, DataPathParameter) {
    ForceDir(Path("eigen/"));
    EXPECT_EQ(Resolve({u"/XDataPath=" + Path("eigen"), u"/XPath=" + Path("prog")}), Path("prog/Mandolo"));
    EXPECT_EQ(DataFolder, Path("eigen/"));
    EXPECT_EQ(ProgramFolder, Path("prog/"));
    // A data folder that does not exist: the profile case wins.
    EXPECT_EQ(Resolve({u"--xdatapath", Path("weg"), u"/xpath=" + Path("prog")}), u"Mandolo");
    EXPECT_EQ(DataFolder, Path("data/Mandolo/Data/"));
    // A data folder given alone is used, with the settings in the profile, never beside the executable.
    EXPECT_EQ(Resolve({u"--xdatapath", Path("eigen")}), u"Mandolo");
    EXPECT_EQ(DataFolder, Path("eigen/"));
    EXPECT_EQ(ProgramFolder, Path("data/Mandolo/"));
}

TEST_F(Folders, SampleDataBesideTheProgramOrInstalled) {
    // ExecutableFolder is a global, so it has to be put back. The checks below are EXPECT and not
    // ASSERT, which lets a failure still reach the line that restores it.
    const std::u16string Saved = ExecutableFolder;
    ExecutableFolder = Path("usr/bin/");
    EXPECT_EQ(DeployFolder(), Path("usr/bin/deployz/")); // neither: where a build has it
    ForceDir(Path("usr/share/mandolo/deployz/"));
    EXPECT_EQ(DeployFolder(), Path("usr/share/mandolo/deployz/"));
    ExecutableFolder = Path("usr/libexec/mandolo/"); // the program of all mandolo-cli commands
    EXPECT_EQ(DeployFolder(), Path("usr/share/mandolo/deployz/"));
    ExecutableFolder = Path("usr/bin/");
    // Both folders exist from here on, and the one beside the program wins.
    ForceDir(Path("usr/bin/deployz/"));
    EXPECT_EQ(DeployFolder(), Path("usr/bin/deployz/"));
    ExecutableFolder = Saved;
}

TEST_F(Folders, DefaultsFollowTheExecutable) {
    ASSERT_TRUE(InitProgram({}));
    // This is the name of the test program itself, so renaming the executable breaks the check.
    EXPECT_EQ(ProgramName, u"foundation_test");
    EXPECT_EQ(DataFolder, ProgramFolder + u"Data/");
    EXPECT_EQ(ProgramFolder.back(), u'/');
}

} // namespace
