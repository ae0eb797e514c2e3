/*
 * Keeps the local book list and the data folder in step with the books the service publishes, and
 * fills a data folder that holds nothing yet. CheckWebBooks loads the local list, fetches the web
 * list and hands both to MergeWebBooks, which calls back to DownloadBook for a newer revision;
 * InstallBook then puts the fetched file in place. Seeding goes another way: SeedNewDataFolder
 * copies sample files, and DeployBooks may later replace just those. The merge works on the shared
 * rxBookList, and failures leave their reason in LastError. File names from the service pass
 * PlainFileName before they become part of a path.
 */
#include "online/web_books.h"

#include <algorithm>

#include "documents/html_template.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "foundation/xbuzz.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "online/http.h"
#include "online/service.h"
#include "records/rx_files.h"

int32_t HighestWebBook = 0;
int32_t SeenWebBook = 0;
bool AutoUpdate = true;

namespace {

// Book files are fetched from the folder part of books_url, the same address from which
// CheckWebBooks reads the list.
std::u16string BooksFolderUrl() {
    return UrlDir(ServiceParams.books_url);
}

} // namespace

void ApplyWebBookSettings() {
    SeenWebBook = GetSetting(kSeenWebBookSetting, 0, 0);
    // Bit 0 switches updating off, so a setting that was never stored (0) leaves it on: 0 and 2
    // give true, 1 gives false.
    AutoUpdate = !(GetSetting(kUpdateSetting, 0, 0) & 1);
}

bool DownloadBook(std::u16string_view FileName, std::u16string &Line) {
    Line.clear();
    // The name becomes part of a path in the data folder, so one with path parts is refused before
    // anything is fetched.
    if (!PlainFileName(FileName)) {
        LastError = u"Ongeldige bestandsnaam: " + std::u16string(FileName);
        return false;
    }
    const std::u16string Temp = DataFolder + u"download.tmp";
    if (!HttpGetFile(BooksFolderUrl() + UrlEncode(FileName), Temp)) return false;
    return InstallBook(Temp, FileName, Line);
}

// Opens the fetched file before touching the target, so a download that is no readable book never
// replaces a good one. Line stays empty unless everything succeeded.
bool InstallBook(std::u16string_view Fetched, std::u16string_view FileName, std::u16string &Line) {
    Line.clear();
    const std::u16string Temp(Fetched);
    const std::u16string Target = DataFolder + std::u16string(FileName);
    TRxP New;
    bool Ok = PlainFileName(FileName) && OpenBook(New, Temp);
    if (Ok) {
        if (!FileExists(Target)) {
            Ok = RenameFileSafe(Temp, Target, false);
        } else {
            // The person's ratings and comments go into the new revision.
            TRxP Current;
            // A present book that cannot be opened stops the installation: replacing it would lose
            // the ratings and comments that could not be read.
            Ok = OpenBook(Current, Target);
            if (Ok) {
                KeepUserData(Current, New);
                Ok = RxSave(New, Target, true);
            }
        }
    }
    if (Ok) Line = BookListLine(New, blLocal | blActive, FileName);
    // The reason is put back after the clean-up, so that deleting the temporary file cannot
    // replace the error the caller is to report. After a successful rename there is nothing left
    // to delete.
    const std::u16string Reason = LastError;
    if (FileExists(Temp)) DeleteFileForce(Temp);
    LastError = Reason;
    return Ok;
}

bool CheckWebBooks() {
    LoadBookList();
    // Cleared before the first early return, so a failed talk does not leave the figure of an
    // earlier check.
    HighestWebBook = 0;
    if (!LoadServiceParams(0) || ServiceParams.books_url.empty()) return false;
    TRxP Web;
    if (!HttpGetRx(ServiceParams.books_url, Web)) return false;
    return MergeWebBooks(Web, DownloadBook);
}

// Works on its two arguments alone and changes neither list, which is what lets it run beside the
// program's own thread.
std::vector<std::u16string> BooksToUpdate(const TRxP &Local, const TRxP &Web) {
    std::vector<std::u16string> Files;
    for (int32_t I = 0; I < RxCount(Web, 0); ++I) {
        const TTextPtr W = RxLineAt(Web, I);
        const std::u16string File = FieldStr(W, blFile);
        if (!PlainFileName(File)) continue;
        for (int32_t K = 0; K < RxCount(Local, 0); ++K) {
            const TTextPtr L = RxLineAt(Local, K);
            if (TextCompare(File.c_str(), FieldPtr(L, blFile, 0), false, cmOrder) != 0) continue;
            const int32_t Flags = FieldInt(L, blFlags);
            // The same conditions as in MergeWebBooks, but without looking at AutoUpdate. Equal
            // revisions do not count: local 3 against web 4 is fetched, 4 against 4 is not.
            if ((Flags & blReadOnly) && (Flags & blActive) && FieldFloat(L, blRevision) < FieldFloat(W, blRevision))
                Files.push_back(File);
            // The first local line with this file name decides; a later one of the same name is
            // not looked at.
            break;
        }
    }
    return Files;
}

bool MergeWebBooks(const TRxP &Web, const TBookUpdate &Update) {
    HighestWebBook = 0;
    bool Changed = false;
    for (int32_t I = 0; I < RxCount(Web, 0); ++I) {
        const TTextPtr W = RxLineAt(Web, I);
        const std::u16string File = FieldStr(W, blFile);
        if (!PlainFileName(File)) continue; // a name with path parts is never used
        int32_t Local = -1;
        for (int32_t K = 0; K < RxCount(rxBookList, 0) && Local < 0; ++K)
            if (TextCompare(File.c_str(), FieldPtr(RxLineAt(rxBookList, K), blFile, 0), false, cmOrder) == 0) Local = K;
        const int32_t WebFlags = FieldInt(W, blFlags);
        if (Local < 0) {
            // The key is cut to a whole day, so 45210.75 counts as 45210.
            if (WebFlags & blReadOnly)
                HighestWebBook = std::max(HighestWebBook, static_cast<int32_t>(FieldFloat(W, blKey)));
            // Of the web line's flags just blReadOnly is kept, so that a book offered here is not
            // taken for one that is local or active already.
            RxAddLine(rxBookList, PrependField(IntStrNZ(WebFlags & blReadOnly), FieldPtr(W, 1, -1)), 0);
            continue;
        }
        const TTextPtr L = RxLineAt(rxBookList, Local);
        if (FieldFloat(L, blRevision) >= FieldFloat(W, blRevision)) continue;
        const int32_t Flags = FieldInt(L, blFlags);
        // A book without blReadOnly is left alone even when the web list has a higher revision
        // under the same file name.
        if (!(Flags & blReadOnly)) continue;
        // The mark is set before the update is tried, so it remains when updating is off, the book
        // is not active or Update fails. A successful update replaces the whole line, mark
        // included.
        RxReplaceLine(rxBookList, std::u16string_view(IntStrNZ(Flags | blUpdate)), Local, blFlags, -1);
        std::u16string NewLine;
        if ((Flags & blActive) && AutoUpdate && Update(File, NewLine)) {
            RxReplaceLine(rxBookList, std::u16string_view(NewLine), Local, -1, -1);
            Changed = true;
        }
    }
    if (!Changed) return false;
    // Should this write fail, the list stays marked changed and the save at the end tries again (and reports it).
    SaveBookList();
    return true;
}

bool DataFolderIsNew() {
    bool Empty = true;
    // Hidden files are no data: the folder's lock, what a killed save left.
    FindFilesIn(DataFolder + u"*", nullptr, [&](int32_t Code) {
        // The search enters folders, so a visible file at any depth makes the data folder used,
        // while empty folders leave it new. The first such file ends the search.
        if (Code == fcFile && !(FoundAttr & faHidden)) Empty = false;
        return Empty ? frEnter : frStop;
    });
    return Empty;
}

int32_t DeployBooks(const std::vector<std::u16string> &Replaceable) {
    if (!LoadServiceParams(0)) return 0;
    return FetchDeployBooks(ServiceParams, DataFolder, Replaceable, [] { return XBuzzAbort; });
}

int32_t FetchDeployBooks(const TServiceParams &S, std::u16string_view Data,
                         const std::vector<std::u16string> &Replaceable, const std::function<bool()> &Stopped) {
    if (S.books_deploy.empty() || S.books_url.empty()) return 0;
    const std::u16string &List = S.books_deploy;
    int32_t Fetched = 0;
    // Stopped is asked before each name, so books fetched before a stop stay in place and are
    // counted.
    for (int32_t K = 0; K < FieldCount(List.c_str()) && !Stopped(); ++K) {
        const std::u16string Name = FieldStr(List.c_str(), K);
        if (!PlainFileName(Name)) continue;
        const std::u16string Target = std::u16string(Data) + Name;
        // Replaceable is compared exactly. A file that is present and not named there is never
        // overwritten.
        if (FileExists(Target) && std::find(Replaceable.begin(), Replaceable.end(), Name) == Replaceable.end())
            continue;
        // A failed fetch leaves the folder as it was.
        if (HttpGetFile(UrlDir(S.books_url) + UrlEncode(Name), Target)) ++Fetched;
    }
    return Fetched;
}

void ApplyStartSettings() {
    ApplyKitchenSettings();
    ApplyWebBookSettings();
    MainUrl = MainPageUrl();
}

bool SeedNewDataFolder(std::u16string_view Deploy, std::vector<std::u16string> &Seeded) {
    Seeded.clear();
    // Newness has to be tested before the copying, which itself ends it. True can come with an
    // empty Seeded, when Deploy does not exist or nothing in it could be copied.
    if (!DataFolderIsNew()) return false;
    Seeded = CopyDeployFolder(Deploy);
    return true;
}

std::vector<std::u16string> CopyDeployFolder(std::u16string_view Folder) {
    std::vector<std::u16string> Copied;
    if (!FolderExists(Folder)) return Copied;
    std::vector<std::u16string> Names;
    FindFilesIn(WithTrailingSlash(std::u16string(Folder)) + u"*", nullptr, [&](int32_t Code) {
        if (Code == fcFile) Names.push_back(FoundName);
        return Code == fcFolder ? 1 : 0;
    });
    // The names are gathered first, so the search and the FoundName it sets are finished before
    // files are read and written.
    for (const std::u16string &Name : Names) {
        // A file already there is neither overwritten nor returned, so it does not end up among
        // the names that the service's edition may replace.
        if (FileExists(DataFolder + Name)) continue;
        TMemPtr Data;
        size_t Size = 0;
        if (LoadFileToMem(Data, Size, WithTrailingSlash(std::u16string(Folder)) + Name) &&
            SaveMemToFile(Data.get(), Size, DataFolder + Name))
            Copied.push_back(Name);
    }
    return Copied;
}
