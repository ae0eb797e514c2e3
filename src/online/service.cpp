/*
 * Asks the service for its parameter lines, keeps them in ServiceParams, and caches page names,
 * news pages and messages for use without a connection. LoadServiceParams does the whole round:
 * ParamsAddress builds the address, the answer is fetched, and TakeServiceParams carries it out. A
 * background thread uses ReadServiceParams and FetchCachePages with a TServiceParams of its own
 * instead. The globals have no lock, so the functions that write them belong on one thread.
 */
#include "online/service.h"

#include <cstdlib>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "foundation/xbuzz.h"
#include "kitchen/kitchen.h"
#include "online/http.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "records/sections.h"

TServiceParams ServiceParams;
// Set only after an answer was taken, so a failed attempt is repeated at the next
// LoadServiceParams.
bool ParamsLoaded = false;
// The page and the time that NextPubPage uses next, and the countdown it sets for the page it
// gave.
int32_t PubIndex = 0, PubTimeIndex = 0, PubCountdown = 0;
TRxP rxMessages;
void (*ServiceHaltHook)() = nullptr;

namespace {

// The setting, or the default base address followed by Path.
std::u16string SettingOr(uint32_t Id, std::u16string_view Path) {
    // A setting is used whole, without Path. Path is only appended to the base from the
    // environment or the default, which is why the base must end in a slash.
    const std::u16string S = TextStr(GetSettingText(Id, 0));
    if (!S.empty()) return S;
    const char *Env = std::getenv(kServiceEnvironment);
    const std::u16string Base = Env && *Env ? UrlWithSlash(Utf8ToText(Env)) : std::u16string(kDefaultServiceBase);
    return Base + std::u16string(Path);
}

// The key list in the order of the table: each known key acts as its row says.
constexpr char16_t kKeys[] = u"mess\x01halt\x01help_url\x01slist_rx_url\x01slist_htm_url\x01mail_url\x01"
                             u"books_url\x01pub_path\x01pub1_file\x01pub1_time\x01pub2_file\x01"
                             u"books_deploy\x01memo_url";

// Takes one parameter line into S; with Effects a message is shown and an end of the run carried out.
void TakeLine(TTextPtr P, TServiceParams &S, bool Effects) {
    std::u16string Value;
    // Key is the place in kKeys, counted from 0: "mess" is 0, "halt" 1, "memo_url" 12. A key put
    // in the middle of the list shifts the cases after it.
    const int32_t Key = KeyValueAt(kKeys, P, Value);
    // Single addresses use the first field only; pub1_file, pub1_time and books_deploy keep the
    // whole Value.
    const std::u16string First = FieldStr(Value.c_str(), 0);
    switch (Key) {
    case 0:
        if (Effects) UserInterface().ShowInfo(SepToLines(Value, kFieldSep));
        break;
    case 1:
        // Without Effects the line is passed over, so reading an answer on another thread cannot
        // end the program.
        if (!Effects) break;
        // The service ends the run; what the person changed is saved first.
        if (ServiceHaltHook) {
            // When the hook returns, the remaining parameter lines are still taken.
            ServiceHaltHook();
        } else {
            // A failed save is shown, but the run ends all the same.
            if (!SaveAllData()) UserInterface().ShowError(LastError);
            FinalizeFoundation();
            std::exit(1);
        }
        break;
    case 2:
        S.help_url = First;
        break;
    case 3:
        S.slist_rx_url = First;
        break;
    case 4:
        S.slist_htm_url = First;
        break;
    case 5:
        S.mail_url = First;
        break;
    case 6:
        S.books_url = First;
        break;
    case 7:
        // Ends in a slash because FetchCacheFile puts the file name straight behind it.
        S.pub_path = UrlWithSlash(First);
        break;
    case 8:
        S.pub1_file = Value;
        break;
    case 9:
        S.pub1_time = Value;
        break;
    case 10:
        S.pub2_file = First;
        break;
    case 11:
        S.books_deploy = Value;
        break;
    case 12:
        S.memo_url = First;
        break;
    default:
        break;
    }
}

void ResetRotation() {
    PubIndex = PubTimeIndex = PubCountdown = 0;
}

} // namespace

// Slashes, backslashes and colons are not in the allowed set, so a name cannot point to another
// folder: "news 1.htm" passes, "a/b.htm" and " a.htm" do not. The test for an empty name must come
// before front().
bool PlainFileName(std::u16string_view Name) {
    if (Name.empty() || Name == u"." || Name == u"..") return false;
    for (char16_t C : Name)
        if (!((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'.' ||
              C == u'_' || C == u'-' || C == u' '))
            return false;
    return Name.front() != u' ';
}

std::u16string ServiceUrl() {
    return SettingOr(kServiceUrlSetting, u"wad.php");
}

std::u16string HelpUrl() {
    return ServiceParams.help_url.empty() ? SettingOr(kHelpUrlSetting, u"help/") : ServiceParams.help_url;
}

std::u16string MainPageUrl() {
    return SettingOr(kMainUrlSetting, u"");
}

std::u16string CacheFolder() {
    return ProgramFolder + u"Cache/";
}

bool ParamsAddress(int32_t Force, std::u16string &Address, TRxP &Answer) {
    Address = ServiceUrl();
    const std::u16string TestFile = ProgramFolder + u"wad_test.txt";
    TRxP Test;
    if (FileExists(TestFile) && RxLoadText(Test, TestFile)) {
        std::u16string Wad;
        // A test file with a "webwad" line only changes which script is asked; without that line
        // the file itself is the answer and nothing is fetched.
        if (!GetKeyValue(Test, nullptr, u"webwad", Wad)) {
            Answer = std::move(Test); // the test lines are the answer
            Address.clear();
            return true;
        }
        // Replaces the last part of the address: "wad.php" becomes the name in the first field, in
        // the same folder.
        Address = UrlDir(Address) + FieldStr(Wad.c_str(), 0);
        UserInterface().ShowInfo(u"Use of " + Address);
    }
    // "?v=" is always there, so "fu" can follow with "&": Force 2 adds "&fu=2".
    Address += u"?v=" + IntStrNZ(ProgramVersion);
    if (Force > 0) Address += u"&fu=" + IntStrNZ(Force);
    return false;
}

// Leaves out messages and the halt, so TakeServiceParams can go through the same answer later and
// carry them out once.
void ReadServiceParams(const TRxP &Answer, TServiceParams &S) {
    TTextPtr P = nullptr;
    while (NextDataLine(Answer, P, nullptr))
        TakeLine(P, S, false);
}

void TakeServiceParams(bool Reached, const TRxP &Answer, bool FetchPages) {
    TServiceParams &S = ServiceParams;
    // Names of an earlier answer must not mix with the new or cached ones. The other addresses
    // keep their values until a line replaces them. pub_path is not cached, so without the service
    // FetchCacheFile does nothing and only pages already in the cache can be shown.
    S.pub_path.clear(), S.pub1_file.clear(), S.pub1_time.clear(), S.pub2_file.clear();
    ForceDir(CacheFolder());
    if (!Reached) {
        TRxP Cached;
        if (FileExists(CacheFolder() + u"webpars.rx") && RxLoad(Cached, CacheFolder() + u"webpars.rx")) {
            // The ids 1, 2 and 3 must match those written to "webpars.rx" below.
            S.pub1_file = TextStr(RxFindLine(Cached, 1, 0));
            S.pub1_time = TextStr(RxFindLine(Cached, 2, 0));
            S.pub2_file = TextStr(RxFindLine(Cached, 3, 0));
        }
        // Set after the cache was read, so that this is the reason the caller finds.
        LastError = u"Geen server toegang!";
    } else {
        TTextPtr P = nullptr;
        // A halt line can end the program here, before the names are cached and ParamsLoaded is
        // set.
        while (NextDataLine(Answer, P, nullptr))
            TakeLine(P, S, true);
        TRxP Pars;
        RxNew(Pars, rxIds1, 0);
        RxAddLine(Pars, S.pub1_file, 1);
        RxAddLine(Pars, S.pub1_time, 2);
        RxAddLine(Pars, S.pub2_file, 3);
        RxSave(Pars, CacheFolder() + u"webpars.rx", true);
        if (FetchPages) FetchCachePages(S, CacheFolder());
        ParamsLoaded = true;
    }
    // The list of pages may have changed, so the old positions mean nothing.
    ResetRotation();
}

bool LoadServiceParams(int32_t Force) {
    // Dropped before the fetch: when a forced fetch fails, the next call asks again.
    if (Force > 0) ParamsLoaded = false;
    if (ParamsLoaded) return true;
    std::u16string Address;
    TRxP Answer;
    // ParamsAddress must run first: it fills Address, and when it returns true Answer is already
    // there and the request is skipped.
    const bool Reached = ParamsAddress(Force, Address, Answer) || HttpGetTextRx(Address, Answer, true);
    TakeServiceParams(Reached, Answer, true);
    return Reached;
}

void FetchCacheFile(const TServiceParams &S, std::u16string_view Cache, std::u16string_view Name) {
    // A name from the service is used only as a plain file name: nothing is written outside the cache.
    if (!PlainFileName(Name) || S.pub_path.empty()) return;
    const std::u16string Target = std::u16string(Cache) + std::u16string(Name);
    // A page in the cache is not fetched again, so changed contents arrive only under a new name.
    if (FileExists(Target)) return;
    if (!HttpGetFile(S.pub_path + UrlEncode(Name), Target)) DeleteFileForce(Target);
}

void FetchCachePages(const TServiceParams &S, std::u16string_view Cache) {
    for (int32_t K = 0; !S.pub1_file.empty() && K < FieldCount(S.pub1_file.c_str()); ++K)
        FetchCacheFile(S, Cache, FieldStr(S.pub1_file.c_str(), K));
    if (!S.pub2_file.empty()) FetchCacheFile(S, Cache, S.pub2_file);
}

void FetchCacheFile(std::u16string_view Name) {
    FetchCacheFile(ServiceParams, CacheFolder(), Name);
}

// Pages and times wrap on their own: with three pages and the times 5 and 8, four calls give pages
// 0, 1, 2, 0 with 5, 8, 5, 8.
bool NextPubPage(std::u16string &FileName) {
    // Stays this high when there is no page or just one, as there is nothing to change to.
    PubCountdown = 99999;
    const TServiceParams &S = ServiceParams;
    const int32_t Pages = S.pub1_file.empty() ? 0 : FieldCount(S.pub1_file.c_str());
    if (Pages == 0) return false;
    if (PubIndex >= Pages) PubIndex = 0;
    const std::u16string Name = FieldStr(S.pub1_file.c_str(), PubIndex);
    FileName = CacheFolder() + Name;
    ++PubIndex;
    const int32_t Times = S.pub1_time.empty() ? 0 : FieldCount(S.pub1_time.c_str());
    if (PubTimeIndex >= Times) PubTimeIndex = 0;
    if (Pages > 1) {
        // Without times each page gets 10; a time below 1 is raised to 1.
        PubCountdown = Times ? FieldInt(S.pub1_time.c_str(), PubTimeIndex) : 10;
        if (PubCountdown < 1) PubCountdown = 1;
    }
    ++PubTimeIndex;
    // The positions have already moved on, so a missing page is passed over at the next call.
    // FileName is filled even when this is false.
    return PlainFileName(Name) && FileExists(FileName);
}

// The line "12 Hello" becomes the text "Hello" with id 12; a line with nothing behind its number
// is dropped. An answer without messages empties the list and the cached copy too.
void TakeMessages(const TRxP &Answer) {
    RxNew(rxMessages, rxIds4, 0);
    for (int32_t I = 0; I < RxCount(Answer, 0); ++I) {
        TTextPtr P = RxLineAt(Answer, I);
        int32_t Id = 0;
        ParseInt(P, Id);
        while (*P == u' ')
            ++P;
        if (*P) RxAddLine(rxMessages, P, static_cast<uint32_t>(Id));
    }
    RxSave(rxMessages, CacheFolder() + u"memo.rx", true);
}

void LoadMessages(int32_t DeleteId) {
    if (LoadServiceParams(0) && !ServiceParams.memo_url.empty()) {
        std::u16string Url = ServiceParams.memo_url;
        // With DeleteId 7 this adds "?del=7", or "&del=7" when the address already has a query.
        if (DeleteId != 0) Url += (Url.find(u'?') == std::u16string::npos ? u"?del=" : u"&del=") + IntStrNZ(DeleteId);
        TRxP Answer;
        if (HttpGetTextRx(Url, Answer, true)) {
            TakeMessages(Answer);
            return;
        }
    }
    // Reached without parameters, without a message address or after a failed fetch. The cached
    // list can still hold the message that was to be deleted.
    LoadCachedMessages();
}

void LoadCachedMessages() {
    const std::u16string Cache = CacheFolder() + u"memo.rx";
    // Without a cache file rxMessages stays as it was.
    if (FileExists(Cache)) RxLoad(rxMessages, Cache);
}

void RefreshMessages(bool InPopup, int32_t DeleteId) {
    if (InPopup)
        XBuzzRun([DeleteId] { LoadMessages(DeleteId); }, u"");
    else
        LoadMessages(DeleteId);
}
