/*
 * Settles where the program's files live, and opens and closes a run around that. InitProgram
 * fills the shared globals from the running executable and the command line; ResolveFolders then
 * fixes ProgramFolder and DataFolder, so it needs ProgramArgs and ProductName set first.
 * ExecutableFolder stays put when ProgramFolder moves, so that DeployFolder still finds the sample
 * data.
 */
#include "foundation/folders.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/single_instance.h"
#include "foundation/text.h"

std::u16string ProgramFolder;
std::u16string ExecutableFolder;
std::u16string DataFolder;
std::u16string ProductName;
std::u16string ProgramName;
TCommandLine ProgramArgs;

namespace {

// A relative value counts as unset, like an empty one, and the folder under HOME is taken.
// HomeDefault must bring its own closing "/"; without HOME the result is empty.
std::u16string EnvFolder(const char *Name, const char *HomeDefault) {
    const char *V = std::getenv(Name);
    if (V && *V == '/') return WithTrailingSlash(Utf8ToText(V));
    const char *Home = std::getenv("HOME");
    if (!Home || !*Home) return {};
    return WithTrailingSlash(Utf8ToText(Home)) + Utf8ToText(HomeDefault);
}

} // namespace

bool InitProgram(const std::vector<std::u16string> &Args) {
    char Exe[PATH_MAX];
    const ssize_t N = readlink("/proc/self/exe", Exe, sizeof Exe - 1);
    if (N > 0) {
        // readlink writes no closing zero, so N bounds the text.
        const std::u16string Path = Utf8ToText(std::string_view(Exe, static_cast<size_t>(N)));
        ProgramFolder = ExtractFilePath(Path);
        ExecutableFolder = ProgramFolder;
        ProgramName = ExtractFileName(Path);
        ProgramName.resize(ProgramName.size() - ExtractFileExt(ProgramName).size());
    }
    DataFolder = ProgramFolder + u"Data/";
    return ParseCommandLine(Args, ProgramArgs);
}

std::u16string DeployFolder() {
    const std::u16string Beside = ExecutableFolder + u"deployz/";
    if (FolderExists(Beside)) return Beside;
    // Installed: from bin/, or from libexec/mandolo/ (the program of all mandolo-cli commands).
    for (const char *Up : {"../share/mandolo/deployz/", "../../share/mandolo/deployz/"}) {
        // From "/usr/bin/" the first step gives "/usr/share/mandolo/deployz/".
        const std::filesystem::path Installed =
            (std::filesystem::path(TextToUtf8(ExecutableFolder)) / Up).lexically_normal();
        const std::u16string Shared = Utf8ToText(Installed.string());
        if (FolderExists(Shared)) return Shared;
    }
    return Beside;
}

std::u16string ProfileFolder() {
    return WithTrailingSlash(EnvFolder("XDG_DATA_HOME", ".local/share/") + ProductName);
}

std::u16string UserConfigFolder() {
    const std::u16string Base = EnvFolder("XDG_CONFIG_HOME", ".config/");
    return Base.empty() ? Base : Base + u"Korvane/";
}

std::u16string ResolveFolders(int32_t Mode, std::u16string_view BaseDir) {
    // The default from InitProgram is dropped: XPath may move ProgramFolder, and the data folder
    // follows it.
    DataFolder.clear();
    if (!ProgramArgs.XPath.empty()) ProgramFolder = WithTrailingSlash(AbsolutePath(ProgramArgs.XPath));
    if (!ProgramArgs.XDataPath.empty()) DataFolder = WithTrailingSlash(AbsolutePath(ProgramArgs.XDataPath));
    if (DataFolder.empty()) DataFolder = ProgramFolder + u"Data/";
    switch (Mode) {
    case fmProgramFolder:
        return ProgramFolder + ProductName;
    case fmProduct:
        return ProductName;
    case fmAuto: {
        // Portable use is a program folder with its data: one given with XPath, or a Data folder beside the
        // program. A data folder given alone is the person's own elsewhere: the settings stay in the profile, so
        // that an installed program never writes beside its executable and both programs share one store.
        const bool DataAlone = !ProgramArgs.XDataPath.empty() && ProgramArgs.XPath.empty();
        if (FolderExists(DataFolder) && !DataAlone) return ProgramFolder + ProductName;
        ProgramFolder = BaseDir.empty() ? ProfileFolder() : WithTrailingSlash(std::u16string(BaseDir));
        // Only an existing folder given alone survives the move to the profile; a missing one
        // named by XDataPath gives way to Data/ under the new ProgramFolder.
        if (!DataAlone || !FolderExists(DataFolder)) DataFolder = ProgramFolder + u"Data/";
        return ProductName;
    }
    default:
        return {};
    }
}

void InitDataFolder(int32_t Mode, std::u16string_view BaseDir) {
    const std::u16string Instance = ResolveFolders(Mode, BaseDir);
    // A later copy leaves here, before it opens the settings. An empty name skips the check.
    if (!Instance.empty() && SingleInstance(Instance)) std::exit(0);
    OpenSettings(smTwoFiles, u"");
}

void FinalizeFoundation() {
    // Saved while the instance is still held, so that a next copy does not start on old settings.
    SaveSettings(true);
    CloseInstance();
}
