/*
 * Keeps the settings in one store in memory, filled from a config file, a local file or both, and
 * writes changes back to the file they belong to. OpenSettings fixes the mode and the file names,
 * on which saving depends, and merges the files. The setters raise a changed flag per file, and
 * SaveSettings clears a flag only once its file is written. Between saves a lock on the config
 * file is held; a copy that cannot get it keeps working in memory with NoSave set.
 */
#include "foundation/settings.h"

#include <initializer_list>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "records/rx_files.h"
#include "records/rx_search.h"

namespace {

TRxP Store;
// Starts as the mode asked for, but OpenSettings can turn it into smConfigOnly after reading the
// config file.
int32_t StoreMode = smTwoFiles;
std::u16string ConfigName, LocalName; // full paths
bool ConfigChanged = false, LocalChanged = false, NoSave = false;
int LockFd = -1;

// The two masks share no bit, so with two files an id class is written to just one of them.
constexpr uint16_t kConfigIds = 0x00FF; // id classes of 0-127
constexpr uint16_t kLocalIds = 0xFF00;  // id classes of 128-255

void Unlock() {
    if (LockFd >= 0) close(LockFd);
    LockFd = -1;
}

// Holds an exclusive lock on the config file while it can be written; saving stays off otherwise.
bool Lock() {
    Unlock();
    const std::string Name = TextToUtf8(ConfigName), Folder = TextToUtf8(ExtractFilePath(ConfigName));
    struct stat St;
    // The owner's write bit is tested apart from access, because access lets root write to a file
    // marked read-only.
    if (stat(Name.c_str(), &St) != 0 || !(St.st_mode & S_IWUSR) || access(Name.c_str(), W_OK) != 0 ||
        access(Folder.c_str(), W_OK) != 0)
        return false;
    // flock needs no write access, so opening for reading is enough. O_CLOEXEC keeps a started
    // program from inheriting the descriptor and with it the lock.
    const int Fd = open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return false;
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        close(Fd);
        return false;
    }
    // The descriptor stays open because closing it gives up the lock.
    LockFd = Fd;
    return true;
}

void NewStore(uint32_t Stamp) {
    RxNew(Store, rxIds1, 0);
    RxSetIntOfId(Store, static_cast<int32_t>(Stamp), kSettingStamp, -1, -1);
}

bool SaveIds(uint16_t Mask, const std::u16string &FileName) {
    TRxP Part;
    RxMerge(Store, Part, Mask);
    return RxSaveFile(Part, FileName);
}

} // namespace

bool OpenSettings(int32_t Mode, std::u16string_view Name) {
    // An earlier open may still hold a lock and a store; both go before the state is set up again.
    Unlock();
    RxFree(Store);
    StoreMode = Mode;
    ConfigChanged = LocalChanged = NoSave = false;
    const std::u16string Base = Name.empty() ? ProgramName : std::u16string(Name);
    ConfigName = ProgramFolder + Base + u".config.rx";
    uint32_t Stamp = 0;
    if (Mode != smLocalOnly) {
        if (FileExists(ConfigName)) {
            if (!RxLoad(Store, ConfigName)) return false;
            // With NoSave set, the SaveSettings call at the end neither writes nor tries to lock.
            if (RxLoadedReadOnly) NoSave = true;
            Stamp = static_cast<uint32_t>(TextInt(RxFindLine(Store, kSettingStamp, 0)));
            if (TextInt(RxFindLine(Store, kSettingSingleFile, 0)) > 0) StoreMode = smConfigOnly;
        } else {
            // The stamp becomes part of the local file's name, so it has to reach the config file
            // at once for later starts to find that same local file; ConfigChanged sees to that.
            Stamp = DateTimeToStamp(DateTimeNow());
            NewStore(Stamp);
            ConfigChanged = true;
        }
    }
    const std::u16string UserFolder = UserConfigFolder();
    // With Base "app" and stamp 1234 the name ends in "app1234.local.rx". In smLocalOnly Stamp is
    // still 0 and is left out. Without a user folder the name stays empty and no local file is
    // read or written.
    LocalName = UserFolder.empty() ? u"" : UserFolder + Base + (Stamp ? IntStrNZ(Stamp) : u"") + u".local.rx";
    if (StoreMode != smConfigOnly && !LocalName.empty() && FileExists(LocalName)) {
        TRxP Local;
        if (!RxLoadAny(Local, LocalName)) return false;
        // Only in smLocalOnly is there no store yet; the file is then taken whole, ids below 128
        // included, just as SaveSettings writes it in that mode.
        if (Store)
            RxMerge(Local, Store, kLocalIds);
        else
            RxAssign(Local, Store);
    }
    // Reached in smLocalOnly without a file. No flag is raised, so nothing is written until a
    // setting changes.
    if (!Store) NewStore(DateTimeToStamp(DateTimeNow()));
    SaveSettings(false);
    return true;
}

bool SaveSettings(bool Final) {
    std::u16string Errors;
    if (Store && !NoSave) {
        // Lock opens ConfigName anew after the writing, so the lock ends up on the file that bears
        // the name by then.
        Unlock();
        const bool Any = ConfigChanged || LocalChanged;
        // What was written is no longer changed; what failed stays changed and is reported.
        auto Saved = [&Errors](bool Ok, std::initializer_list<bool *> Changed) {
            if (!Ok) return CollectError(Errors);
            for (bool *C : Changed)
                *C = false;
        };
        switch (StoreMode) {
        case smTwoFiles:
            if (LocalChanged && !LocalName.empty()) Saved(SaveIds(kLocalIds, LocalName), {&LocalChanged});
            if (ConfigChanged) Saved(SaveIds(kConfigIds, ConfigName), {&ConfigChanged});
            break;
        case smLocalOnly:
            // One file holds all ids here, so either flag causes the write and success clears
            // both.
            if (Any && !LocalName.empty()) Saved(RxSaveFile(Store, LocalName), {&ConfigChanged, &LocalChanged});
            break;
        default:
            if (Any) Saved(RxSaveFile(Store, ConfigName), {&ConfigChanged, &LocalChanged});
            break;
        }
        // When the lock cannot be had, saving stays off, the final save included, until
        // OpenSettings resets NoSave.
        if (!Final && StoreMode != smLocalOnly) NoSave = !Lock();
        // Holding the lock, this copy is the one writer of the settings: what a killed save left is nobody's now.
        if (!Final && StoreMode != smLocalOnly && !NoSave) {
            RemoveStaleSaveFiles(ExtractFilePath(ConfigName), ExtractFileName(ConfigName));
            if (!LocalName.empty()) RemoveStaleSaveFiles(ExtractFilePath(LocalName), ExtractFileName(LocalName));
        }
    }
    // Runs with saving off as well, and after a failed write: changes that were not written are
    // gone with the store.
    if (Final) {
        Unlock();
        RxFree(Store);
    }
    return ReportErrors(Errors);
}

int32_t GetSetting(uint32_t Id, int32_t Key, int32_t Default) {
    const TTextPtr Line = RxFindKeyLine(Store, Id, Key);
    return Line ? FieldInt(Line, 1) : Default;
}

void SetSetting(int32_t Value, uint32_t Id, int32_t Key) {
    // IntStrNZ gives an empty text for 0, which deletes the line; GetSetting then returns its
    // Default, not 0.
    SetSettingText(IntStrNZ(Value), Id, Key);
}

TTextPtr GetSettingText(uint32_t Id, int32_t Key) {
    const TTextPtr Line = RxFindKeyLine(Store, Id, Key);
    return Line ? FieldPtr(Line, 1, 0) : TTextPtr();
}

void SetSettingText(std::u16string_view Text, uint32_t Id, int32_t Key) {
    if (!Store) RxNew(Store, rxIds1, 0);
    if (!Store) return;
    // Cleared first, so that the flag afterwards tells whether this one call changed the store;
    // storing the same text again then causes no write.
    Store->rModif = false;
    RxSetKeyText(Store, Text, Id, Key);
    if (!Store->rModif) return;
    (Id >= 128 ? LocalChanged : ConfigChanged) = true;
}

double GetSettingFloat(uint32_t Id, int32_t Key) {
    const TTextPtr Line = RxFindKeyLine(Store, Id, Key);
    return Line ? FieldFloat(Line, 1) : 0;
}

const RxBlock &SettingsStore() {
    return Store;
}
int32_t SettingsMode() {
    return StoreMode;
}
std::u16string ConfigFileName() {
    return ConfigName;
}
std::u16string LocalFileName() {
    return LocalName;
}
bool SettingsNoSave() {
    return NoSave;
}
