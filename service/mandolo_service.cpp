// The stand-in for the service host: a small HTTP server speaking the requests, fields and replies the program uses.
//   mandolo-service --root DIR [--listen 127.0.0.1:8478] [--public http://HOST:PORT/] [--cert FILE --key FILE]
// With a certificate and its key it serves HTTPS (a phone keeps its list for use without network only from a secure
// address). DIR holds:
//   service.conf     settings as lines "name=value" (listen, public, cert, key); the command line's options win
//   params.txt       the parameter lines handed out by wad.php ("{base}" becomes the service's own address);
//                    without it a standard set pointing at this server is used
//   books/           published cookbooks (.brx); the web book list is made from them on each request
//   pub/             the news pages
//   site/            pages and pictures open to every browser (no user token), such as recipes to import
//   messages.txt     lines "number text": the messages every new user starts with
//   users/<token>/   per user: memo.txt (the messages left), cloud/ (the cloud list and ticks.json, what the phones
//                    ticked off on it), listid
//   lists/<listid>   the user behind a public cloud list address
//   outbox/          mail posts, one folder each (nothing is sent out)
//   spool/           request bodies on their way in (emptied at start)
// Every request must carry the user's token in the X-Mandolo-User header: one this service handed out (POST
// /token.php, a few an hour to one address), kept as users/<token>/, and not taken back (--revoke TOKEN writes
// users/<token>/revoked). A token has quotas of its own: its lists, and its mails a day.
// What the service holds is bounded as a whole, whatever the number of clients: request bodies beyond a small size go
// to a file in spool/ as they arrive, and at most --inflight MB of them (48) are on their way in at once (past that a
// request is refused with 503 and Retry-After); the mail queue (outbox/) and the lists (users/, lists/) each have a
// disk quota (--mail-quota, --list-quota: 256 MB each) with a refusal that says so.
#include <httplib.h>
#include <malloc.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "connection_gate.h"

#include "documents/resources.h"
#include "foundation/folders.h"
#include "foundation/text.h"
#include "kitchen/cookbooks.h"
#include "online/http.h"
#include "online/service.h"
#include "records/rx_files.h"

namespace fs = std::filesystem;

namespace {

fs::path Root;
std::string Base; // "http://host:port/"
std::atomic<int> MailCounter{0};

// An amount that may be used up to a limit by many threads at once: bytes on their way in, bytes on disk.
class TBudget {
public:
    void SetLimit(long long Limit) { FLimit = Limit; }
    // Takes Bytes when they fit within the limit; a negative amount (given back) always does.
    bool Take(long long Bytes) {
        long long Used = FUsed.load();
        do {
            if (Bytes > 0 && Used + Bytes > FLimit) return false;
        } while (!FUsed.compare_exchange_weak(Used, Used + Bytes));
        return true;
    }
    void Give(long long Bytes) { FUsed -= Bytes; }
    // Bytes in use already (what lies on disk at start), whatever the limit.
    void Count(long long Bytes) { FUsed += Bytes; }
    long long Used() const { return FUsed.load(); }

private:
    std::atomic<long long> FUsed{0};
    long long FLimit = 0;
};

TBudget InFlight, MailQuota, ListQuota;
// A body up to this size is read into memory; a larger one counts against InFlight and goes to a file.
constexpr long long kSmallBody = 64 << 10;

long long SizeOf(const fs::path &P) {
    std::error_code E;
    const auto N = fs::file_size(P, E);
    return E ? 0 : static_cast<long long>(N);
}

// The bytes of the regular files under Folder.
long long FolderSize(const fs::path &Folder) {
    long long Sum = 0;
    std::error_code E;
    for (fs::recursive_directory_iterator It(Folder, E), End; !E && It != End; It.increment(E))
        if (It->is_regular_file(E)) Sum += SizeOf(It->path());
    return Sum;
}

bool ValidToken(const std::string &T) {
    return T.size() == 32 && T.find_first_not_of("0123456789abcdef") == std::string::npos;
}

fs::path UserFolder(const std::string &T);

// A token this service handed out and did not take back.
bool KnownToken(const std::string &T) {
    std::error_code E;
    return ValidToken(T) && fs::is_directory(fs::symlink_status(UserFolder(T), E)) &&
           !fs::exists(UserFolder(T) / "revoked", E);
}

// What one token may hold and send: its cloud lists (their two files are at most 2 MB each, their ticks far less),
// and mails a day.
constexpr long long kUserListBytes = 6 << 20;
constexpr int kUserMailsADay = 100;
// Tokens handed out to one address, and in all, within an hour.
int TokensPerAddressAnHour = 10, TokensAnHour = 200;

// Counts of things done within a span of time, per key (an address, a token).
class TRate {
public:
    // True, and counted, when Key did fewer than Most within Span (and all keys fewer than All, when given).
    bool Take(const std::string &Key, int Most, std::chrono::seconds Span, int All = 0) {
        std::lock_guard<std::mutex> Hold(FLock);
        const auto Now = std::chrono::steady_clock::now();
        size_t Sum = 0;
        for (auto It = FDone.begin(); It != FDone.end();) {
            while (!It->second.empty() && Now - It->second.front() > Span)
                It->second.pop_front();
            Sum += It->second.size();
            It = It->second.empty() ? FDone.erase(It) : std::next(It);
        }
        std::deque<std::chrono::steady_clock::time_point> &Mine = FDone[Key];
        if (static_cast<int>(Mine.size()) >= Most || (All > 0 && static_cast<int>(Sum) >= All)) return false;
        Mine.push_back(Now);
        return true;
    }

private:
    std::mutex FLock;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> FDone;
};
TRate TokensGiven, MailsSent;

bool PlainName(const std::string &Name) {
    return PlainFileName(Utf8ToText(Name));
}

std::string ReadAll(const fs::path &P) {
    std::ifstream F(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(F), {});
}

std::string RandomHex(int Digits) {
    std::random_device R;
    static constexpr char Hex[] = "0123456789abcdef";
    std::string S;
    for (int K = 0; K < Digits; ++K)
        S.push_back(Hex[R() & 15]);
    return S;
}

// Moves the file From into the place of P (its folders made), the growth taken from Quota (when given); false when it
// does not fit or fails, P then as it was and From removed.
bool MoveInto(const fs::path &From, const fs::path &P, TBudget *Quota) {
    std::error_code E;
    // Only a regular file is replaced: whatever else stands there is left as it is.
    const fs::file_status There = fs::symlink_status(P, E);
    if (fs::exists(There) && !fs::is_regular_file(There)) {
        fs::remove(From, E);
        return false;
    }
    const long long Growth = SizeOf(From) - SizeOf(P);
    if (Quota && !Quota->Take(Growth)) {
        fs::remove(From, E);
        return false;
    }
    fs::create_directories(P.parent_path(), E);
    fs::rename(From, P, E);
    if (!E) return true;
    if (Quota) Quota->Give(Growth);
    fs::remove(From, E);
    return false;
}

// Writes Data whole beside P and renames it into place, so that a reader (a phone fetching its list) never sees half a
// file; false when any of it fails (a full disk, Quota used up), P then as it was.
bool WriteAll(const fs::path &P, const std::string &Data, TBudget *Quota = nullptr) {
    std::error_code E;
    fs::create_directories(P.parent_path(), E);
    const fs::path New = P.string() + ".new";
    {
        std::ofstream F(New, std::ios::binary);
        F << Data;
        F.close();
        if (!F) {
            // What the write left, never what stood there before it (a folder in the way stays).
            if (fs::is_regular_file(fs::symlink_status(New, E))) fs::remove(New, E);
            return false;
        }
    }
    return MoveInto(New, P, Quota);
}

// A multipart form as it arrives: small fields into memory, the one file part FilePart into a file of spool/ as its
// bytes come, so that a large body never lies in memory.
struct TForm {
    std::map<std::string, std::string> Fields;
    bool HasFile = false;
    std::string FileName; // as the client named it
    fs::path Spooled;     // where its bytes lie
    ~TForm() {
        std::error_code E;
        if (!Spooled.empty()) fs::remove(Spooled, E);
    }
    std::string Field(const std::string &Name) const {
        const auto It = Fields.find(Name);
        return It == Fields.end() ? std::string() : It->second;
    }
};

bool ReadForm(const httplib::Request &Req, const httplib::ContentReader &Read, const std::string &FilePart,
              TForm &Form) {
    if (!Req.is_multipart_form_data()) return true;
    std::ofstream File;
    std::string *Field = nullptr;
    bool Ok = true;
    const bool Read1 = Read(
        [&](const httplib::MultipartFormData &Part) {
            Field = nullptr;
            if (Part.name == FilePart && !Form.HasFile) {
                Form.HasFile = true;
                Form.FileName = Part.filename;
                Form.Spooled = Root / "spool" / (RandomHex(16) + ".part");
                File.open(Form.Spooled, std::ios::binary);
                return Ok = static_cast<bool>(File);
            }
            if (File.is_open()) File.close();
            Field = &Form.Fields[Part.name];
            return true;
        },
        [&](const char *Data, size_t Length) {
            if (Field) {
                Ok = Field->size() + Length <= static_cast<size_t>(kSmallBody);
                if (Ok) Field->append(Data, Length);
                return Ok;
            }
            Ok = File.is_open() && File.write(Data, static_cast<std::streamsize>(Length));
            return Ok;
        });
    if (File.is_open()) File.close();
    return Read1 && Ok && !File.fail();
}

// File Name of Folder when it is a regular file that, its links resolved, lies in Folder itself; empty otherwise. A
// link must not serve what lies elsewhere on the machine.
fs::path FileInside(const fs::path &Folder, const std::string &Name) {
    std::error_code E;
    const fs::path Dir = fs::canonical(Folder, E);
    if (E) return {};
    const fs::path File = fs::canonical(Folder / Name, E);
    if (E || File.parent_path() != Dir || !fs::is_regular_file(File, E)) return {};
    return File;
}

std::string Token(const httplib::Request &Req) {
    return Req.get_header_value(kUserHeader);
}

// The service's own errors: "#code# text".
void Reply(httplib::Response &Res, const std::string &Text) {
    Res.set_content(Text, "text/plain; charset=utf-8");
}

std::string DefaultParams() {
    return "; parameters of the stand-in service\n"
           "help_url={base}help/\n"
           "slist_rx_url={base}cloud.php\n"
           "slist_htm_url={base}cloud.php\n"
           "mail_url={base}mail.php\n"
           "books_url={base}books/booklist.rx\n"
           "memo_url={base}memo.php\n"
           "pub_path={base}pub\n";
}

// The parameter lines as the program reads them: "key=value" (a key line may be written "key = value" in the
// file), "{base}" replaced by this server's address.
std::string Params() {
    std::string P = fs::exists(Root / "params.txt") ? ReadAll(Root / "params.txt") : DefaultParams();
    for (size_t At; (At = P.find("{base}")) != std::string::npos;)
        P.replace(At, 6, Base);
    std::istringstream In(P);
    std::string Line, Out;
    static const std::regex KeyLine(R"(^\s*([A-Za-z_][A-Za-z_0-9]*)\s*=\s*(.*?)\s*$)");
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        std::smatch M;
        Out += std::regex_match(Line, M, KeyLine) ? M[1].str() + "=" + M[2].str() : Line;
        Out += "\n";
    }
    return Out;
}

fs::path UserFolder(const std::string &T) {
    return Root / "users" / T;
}

// The user's messages: their own copy of messages.txt, made at the first request.
std::string Messages(const std::string &T, int Delete) {
    const fs::path Memo = UserFolder(T) / "memo.txt";
    if (!fs::exists(Memo))
        WriteAll(Memo, fs::exists(Root / "messages.txt") ? ReadAll(Root / "messages.txt") : "", &ListQuota);
    std::istringstream In(ReadAll(Memo));
    std::string Line, Kept;
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        if (Line.empty()) continue;
        const int Id = std::atoi(Line.c_str());
        if (Delete == -3 || (Delete != 0 && Id == Delete)) continue;
        Kept += Line + "\n";
    }
    if (Delete != 0) WriteAll(Memo, Kept, &ListQuota);
    return Kept;
}

// The web book list: one book list line per published file, built in memory for each request. The record and packing
// code keeps one work area per process, so one list is built at a time.
std::string WebBookList() {
    static std::mutex Building;
    std::lock_guard<std::mutex> Hold(Building);
    TRxP List;
    RxNew(List, rxNoIds, 0);
    if (fs::exists(Root / "books"))
        for (const auto &E : fs::directory_iterator(Root / "books")) {
            const std::string Name = E.path().filename().string();
            if (E.path().extension() != ".brx" || !PlainName(Name)) continue;
            const fs::path File = FileInside(Root / "books", Name);
            TRxP Book;
            if (!File.empty() && OpenBook(Book, Utf8ToText(File.string())))
                RxAddLine(List, BookListLine(Book, 0, Utf8ToText(Name)), 0);
        }
    TRxImage Image;
    if (!RxFileImage(List, true, 0, true, Image)) return {};
    return std::string(reinterpret_cast<const char *>(Image.Data), Image.Size);
}

// The user's public list id, made at the first use; empty when it cannot be kept.
std::string ListId(const std::string &T) {
    const fs::path File = UserFolder(T) / "listid";
    std::string Id = fs::exists(File) ? ReadAll(File) : "";
    if (Id.size() != 16) {
        Id = RandomHex(16);
        if (!WriteAll(Root / "lists" / Id, T, &ListQuota) || !WriteAll(File, Id, &ListQuota)) return {};
    }
    return Id;
}

// --- The phones' ticks ---------------------------------------------------------------------------------------------
// ticks.json: {"list": the list version the ticks are for, "items": {key: {"key", "done", "time", "phone"[, "text"]}},
// "earlier": [the versions this one replaced, oldest first], "late": {key: change}}. A change replaces an item's when
// it is newer (time, then phone id), so phones that come back late never turn a newer change back. Changes of an
// earlier version (a phone that was in the shop without a network while a new list was sent) are kept in "late",
// apart from the list's own, for the program to read; those of a version not known are not taken. A new version
// starts with neither.

std::mutex TicksLock;
constexpr size_t kMaxTickItems = 4000;
constexpr size_t kMaxEarlierLists = 8;
// Items a phone added to a list ("add:PHONE:TIME"), at most, beside the list's own lines.
constexpr size_t kMaxAddedItems = 500;
// How far ahead of the service's clock a phone's may be: a change stamped later would stay the newest for good.
constexpr long long kTickSkewMs = 10 * 60 * 1000;

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The line ids of a list page (data-id="..."), read again only when the page changed; none for a page of a program
// before ids, whose phones name lines by product and amount.
struct TPageIds {
    fs::file_time_type Stamp;
    uintmax_t Size = 0;
    std::set<std::string> Ids;
};

const std::set<std::string> &PageIds(const fs::path &Page) {
    static std::map<std::string, TPageIds> Read; // under TicksLock
    std::error_code E;
    const auto Stamp = fs::last_write_time(Page, E);
    const uintmax_t Size = E ? 0 : fs::file_size(Page, E);
    TPageIds &P = Read[Page.string()];
    if (P.Stamp == Stamp && P.Size == Size && !E) return P.Ids;
    P = {Stamp, Size, {}};
    const std::string Text = ReadAll(Page);
    for (size_t At = 0; (At = Text.find("data-id=\"", At)) != std::string::npos;) {
        const size_t From = At + 9, To = Text.find('"', From);
        if (To == std::string::npos || To - From > 64) break;
        P.Ids.insert(Text.substr(From, To - From));
        At = To;
    }
    if (Read.size() > 1024) Read.clear(); // a cache, not a record of every list
    return Read[Page.string()].Ids;
}

// Whether Key has the form of a line id ("p" and 16 hexadecimal digits, "-N" for a product's further lines).
bool IdForm(std::string_view Key) {
    if (Key.size() < 17 || Key[0] != 'p') return false;
    for (size_t K = 1; K < 17; ++K)
        if (!std::isxdigit(static_cast<unsigned char>(Key[K]))) return false;
    const std::string_view Rest = Key.substr(17);
    return Rest.empty() || (Rest.size() > 1 && Rest.size() < 8 && Rest[0] == '-' &&
                            Rest.substr(1).find_first_not_of("0123456789") == std::string_view::npos);
}

// The list version a phone page names (data-list="..."): letters, digits and dashes, as the program makes them;
// empty when it names none or another text.
std::string ListVersionOf(const std::string &Page) {
    const size_t At = Page.find("data-list=\"");
    if (At == std::string::npos) return {};
    const size_t From = At + 11, To = Page.find('"', From);
    if (To == std::string::npos || To - From > 64) return {};
    const std::string Version = Page.substr(From, To - From);
    const bool Plain = std::all_of(Version.begin(), Version.end(), [](unsigned char C) {
        return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '-';
    });
    return Plain ? Version : std::string();
}

bool WriteTicks(const fs::path &Cloud, const nlohmann::json &T) {
    return WriteAll(Cloud / "ticks.json", T.dump(), &ListQuota);
}

bool ValidChange(const nlohmann::json &C) {
    auto Text = [&](const char *N, size_t Max) {
        return C.contains(N) && C[N].is_string() && !C[N].get_ref<const std::string &>().empty() &&
               C[N].get_ref<const std::string &>().size() <= Max;
    };
    return C.is_object() && Text("key", 400) && Text("phone", 64) && C.contains("done") && C["done"].is_boolean() &&
           C.contains("time") && C["time"].is_number_integer() && (!C.contains("text") || Text("text", 200));
}

// The kept ticks; a file that is damaged (or edited by hand) loses what cannot be read, not the rest.
nlohmann::json ReadTicks(const fs::path &Cloud) {
    nlohmann::json T;
    std::u16string Why;
    ReadJson(ReadAll(Cloud / "ticks.json"), T, Why, kTicksJsonCaps);
    if (!T.is_object() || !T.contains("list") || !T["list"].is_string() || !T.contains("items") ||
        !T["items"].is_object())
        T = {{"list", ListVersionOf(ReadAll(Cloud / "sldata.htm"))}, {"items", nlohmann::json::object()}};
    if (!T.contains("late") || !T["late"].is_object()) T["late"] = nlohmann::json::object();
    for (const char *Part : {"items", "late"})
        for (auto It = T[Part].begin(); It != T[Part].end();)
            It = ValidChange(It.value()) && It.value()["key"] == It.key() ? std::next(It) : T[Part].erase(It);
    nlohmann::json Earlier = nlohmann::json::array();
    if (T.contains("earlier") && T["earlier"].is_array())
        for (const nlohmann::json &V : T["earlier"])
            if (V.is_string() && !V.get_ref<const std::string &>().empty()) Earlier.push_back(V);
    T["earlier"] = std::move(Earlier);
    return T;
}

// The ticks of a new list version: none of its own, none late, the version replaced among the earlier ones.
nlohmann::json NewListTicks(const nlohmann::json &Old, const std::string &Version) {
    nlohmann::json Earlier = Old["earlier"];
    if (!Old["list"].get_ref<const std::string &>().empty()) Earlier.push_back(Old["list"]);
    while (Earlier.size() > kMaxEarlierLists)
        Earlier.erase(Earlier.begin());
    return {{"list", Version},
            {"items", nlohmann::json::object()},
            {"earlier", std::move(Earlier)},
            {"late", nlohmann::json::object()}};
}

// Why a phone's change may not be taken (nullptr when it may): Ids the lines of the list it is for (nullptr: an
// earlier list, whose lines are not kept; its keys need only have the form of a line's), Legacy a page without ids.
const char *Refusal(const nlohmann::json &C, const std::set<std::string> *Ids, bool Legacy) {
    if (!ValidChange(C)) return "onleesbaar";
    const long long Time = C["time"].get<long long>();
    if (Time < 0 || Time > NowMs() + kTickSkewMs) return "tijd in de toekomst";
    std::string_view Key = C["key"].get_ref<const std::string &>();
    if (Key.starts_with("add:")) {
        const std::string &Phone = C["phone"].get_ref<const std::string &>();
        return Key.substr(4).starts_with(Phone + ":") ? nullptr : "toegevoegd door een andere telefoon";
    }
    if (Key.starts_with("m:")) Key.remove_prefix(2);
    if (Legacy) return Key.find('|') != std::string_view::npos ? nullptr : "geen regel van de lijst";
    if (!IdForm(Key)) return "geen regel van de lijst";
    return !Ids || Ids->contains(std::string(Key)) ? nullptr : "geen regel van de lijst";
}

bool Newer(const nlohmann::json &A, const nlohmann::json &B) {
    const auto Ta = A["time"].get<long long>(), Tb = B["time"].get<long long>();
    return Ta > Tb || (Ta == Tb && A["phone"].get<std::string>() > B["phone"].get<std::string>());
}

// Takes the changes of Changes that may be taken into Items where they are newer; whether any was taken. The keys of
// those refused go to Refused: the phone is told, and sends them no more.
bool TakeChanges(nlohmann::json &Items, const nlohmann::json &Changes, const std::set<std::string> *Ids, bool Legacy,
                 nlohmann::json &Refused) {
    bool Changed = false;
    size_t Added = 0;
    for (const auto &[Key, Item] : Items.items())
        Added += Key.starts_with("add:");
    for (const nlohmann::json &C : Changes) {
        if (const char *Why = Refusal(C, Ids, Legacy)) {
            Refused.push_back(
                {{"key", C.is_object() && C.contains("key") ? C["key"] : nlohmann::json()}, {"why", Why}});
            continue;
        }
        const std::string &Key = C["key"].get_ref<const std::string &>();
        const auto Old = Items.find(Key);
        if (Old == Items.end() &&
            (Items.size() >= kMaxTickItems || (Key.starts_with("add:") && Added >= kMaxAddedItems))) {
            Refused.push_back({{"key", Key}, {"why", "de lijst is vol"}});
            continue;
        }
        if (Old != Items.end() && !Newer(C, *Old)) continue;
        Added += Old == Items.end() && Key.starts_with("add:");
        nlohmann::json Kept = {{"key", Key}, {"done", C["done"]}, {"time", C["time"]}, {"phone", C["phone"]}};
        if (C.contains("text")) Kept["text"] = C["text"];
        Items[Key] = std::move(Kept);
        Changed = true;
    }
    return Changed;
}

// Takes a phone's changes for its list version (the one kept, or an earlier one: then late) and answers the list
// version and its items, with "booked": true when changes of an earlier version were taken; nothing when they cannot
// be kept (the phone then keeps them to send again).
std::optional<std::string> SyncTicks(const fs::path &Cloud, const std::string &Body) {
    std::lock_guard<std::mutex> Hold(TicksLock);
    nlohmann::json T = ReadTicks(Cloud);
    // A body that passes the caps is not parsed: a megabyte of "[" would take tens of megabytes of values.
    nlohmann::json In;
    std::u16string Why;
    if (!ReadJson(Body, In, Why, kTicksJsonCaps) || !In.is_object() || !In.contains("list") ||
        !In["list"].is_string() || !In.contains("changes") || !In["changes"].is_array())
        return std::string();
    bool Booked = false;
    nlohmann::json Refused = nlohmann::json::array();
    const nlohmann::json &Earlier = T["earlier"];
    const bool Current = In["list"] == T["list"];
    Booked = !Current && std::find(Earlier.begin(), Earlier.end(), In["list"]) != Earlier.end();
    if (Current || Booked) {
        const std::set<std::string> &Ids = PageIds(Cloud / "sldata.htm");
        if (TakeChanges(T[Current ? "items" : "late"], In["changes"], Current ? &Ids : nullptr, Current && Ids.empty(),
                        Refused) &&
            !WriteTicks(Cloud, T))
            return std::nullopt;
    }
    nlohmann::json Answer = {{"list", T["list"]}, {"items", T["items"]}};
    if (Booked) Answer["booked"] = true;
    if (!Refused.empty()) Answer["refused"] = std::move(Refused);
    return Answer.dump();
}

void ServeFile(httplib::Response &Res, const fs::path &Folder, const std::string &Name, const char *Type) {
    const fs::path P = FileInside(Folder, Name);
    if (P.empty()) {
        Res.status = 404;
        return;
    }
    Res.set_content(ReadAll(P), Type);
}

// The largest body a request may bring: a mail with its attachment, the cloud list's data and page; no other request
// sends one.
size_t BodyLimit(const std::string &Method, const std::string &Path) {
    if (Method == "POST" && Path == "/mail.php") return 16u << 20;
    if (Method == "POST" && Path == "/cloud.php") return 2u << 20;
    if (Method == "POST" && Path.starts_with("/cloud/") && Path.ends_with("/sync")) return 1u << 20;
    return 64u << 10;
}

// The HTTP handling without a socket of its own: the gate hands it each admitted connection's request.
class TGatedServer : public httplib::Server {
public:
    void Serve(httplib::Stream &Strm) {
        bool Closed = false;
        process_request(Strm, true, Closed, nullptr);
    }
};

// The content policy of a phone's list page: its own script and nothing else runs (whatever a page holds, only the
// script of the program's own page, known by its hash), its worker and manifest come from the service, it talks to
// the service alone.
std::string PhonePagePolicy() {
    static const std::string Policy = [] {
        const TResource *R = FindResource(u"slist_cloud", TResourceType::String);
        const std::string Page = R ? std::string(reinterpret_cast<const char *>(R->Data), R->Size) : std::string();
        std::string Hashes;
        for (size_t At = 0; (At = Page.find("<script>", At)) != std::string::npos;) {
            const size_t From = At + 8, To = Page.find("</script>", From);
            if (To == std::string::npos) break;
            unsigned char Digest[EVP_MAX_MD_SIZE];
            unsigned int Length = 0;
            EVP_Digest(Page.data() + From, To - From, Digest, &Length, EVP_sha256(), nullptr);
            unsigned char Base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
            EVP_EncodeBlock(Base64, Digest, static_cast<int>(Length));
            Hashes += " 'sha256-" + std::string(reinterpret_cast<char *>(Base64)) + "'";
            At = To;
        }
        return "default-src 'none'; script-src" + Hashes +
               "; worker-src 'self'; manifest-src 'self'; connect-src 'self'; img-src 'self' data:; "
               "style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";
    }();
    return Policy;
}

const char *TypeOf(const std::string &Name) {
    if (Name.ends_with(".htm") || Name.ends_with(".html")) return "text/html; charset=utf-8";
    if (Name.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

} // namespace

// The settings of service.conf in the root: "name=value" lines, "#" starts a comment.
std::map<std::string, std::string> ReadConf(const fs::path &File) {
    std::map<std::string, std::string> Conf;
    std::error_code E;
    if (!fs::is_regular_file(File, E)) return Conf;
    std::istringstream In(ReadAll(File));
    std::string Line;
    while (std::getline(In, Line)) {
        const size_t Eq = Line.find('=');
        if (Line.empty() || Line[0] == '#' || Eq == std::string::npos) continue;
        auto Trim = [](std::string T) {
            const size_t F = T.find_first_not_of(" \t\r"), L = T.find_last_not_of(" \t\r");
            return F == std::string::npos ? std::string() : T.substr(F, L - F + 1);
        };
        Conf[Trim(Line.substr(0, Eq))] = Trim(Line.substr(Eq + 1));
    }
    return Conf;
}

// The TLS context of a certificate (chain) and its key; nullptr with the reason on stderr.
SSL_CTX *TlsContext(const std::string &Cert, const std::string &Key) {
    // A pipe or a device would keep the start waiting for what never comes.
    for (const std::string &File : {Cert, Key}) {
        std::error_code E;
        if (!fs::is_regular_file(File, E)) {
            std::fprintf(stderr, "mandolo-service: %s is no regular file\n", File.c_str());
            return nullptr;
        }
    }
    SSL_CTX *Ctx = SSL_CTX_new(TLS_server_method());
    if (Ctx && SSL_CTX_set_min_proto_version(Ctx, TLS1_2_VERSION) == 1 &&
        SSL_CTX_use_certificate_chain_file(Ctx, Cert.c_str()) == 1 &&
        SSL_CTX_use_PrivateKey_file(Ctx, Key.c_str(), SSL_FILETYPE_PEM) == 1 && SSL_CTX_check_private_key(Ctx) == 1)
        return Ctx;
    std::fprintf(stderr, "mandolo-service: certificate %s or key %s cannot be used\n", Cert.c_str(), Key.c_str());
    SSL_CTX_free(Ctx);
    return nullptr;
}

// A size in megabytes of a setting: a whole number from 1 to a million; -1 when it is none.
long long Megabytes(const std::string &Text) {
    if (Text.empty() || Text.size() > 7 || Text.find_first_not_of("0123456789") != std::string::npos) return -1;
    const long long N = std::stoll(Text);
    return N >= 1 && N <= 1000000 ? N << 20 : -1;
}

int main(int Argc, char **Argv) {
    // Thirty-odd workers each with an arena of their own keep what a burst left behind: a few arenas serve them as
    // well and give it back.
    mallopt(M_ARENA_MAX, 2);
    std::string Listen, Public, Cert, Key, InFlightMb, MailMb, ListMb, Revoke;
    for (int I = 1; I < Argc; ++I) {
        const std::string A = Argv[I];
        if (A == "--root" && I + 1 < Argc)
            Root = Argv[++I];
        else if (A == "--inflight" && I + 1 < Argc)
            InFlightMb = Argv[++I];
        else if (A == "--mail-quota" && I + 1 < Argc)
            MailMb = Argv[++I];
        else if (A == "--list-quota" && I + 1 < Argc)
            ListMb = Argv[++I];
        else if (A == "--listen" && I + 1 < Argc)
            Listen = Argv[++I];
        else if (A == "--public" && I + 1 < Argc)
            Public = Argv[++I];
        else if (A == "--cert" && I + 1 < Argc)
            Cert = Argv[++I];
        else if (A == "--key" && I + 1 < Argc)
            Key = Argv[++I];
        else if (A == "--revoke" && I + 1 < Argc)
            Revoke = Argv[++I];
        else if (A == "--tokens-per-hour" && I + 1 < Argc)
            TokensPerAddressAnHour = std::max(1, std::atoi(Argv[++I]));
        else {
            std::fprintf(stderr, "usage: mandolo-service --root DIR [--listen HOST:PORT] [--public URL] "
                                 "[--cert FILE --key FILE] [--inflight MB] [--mail-quota MB] [--list-quota MB] "
                                 "[--tokens-per-hour N] | --root DIR --revoke TOKEN\n");
            return 2;
        }
    }
    if (Root.empty()) {
        std::fprintf(stderr, "mandolo-service: --root DIR is required\n");
        return 2;
    }
    if (!Revoke.empty()) {
        // The user's lists stop being served and its requests are refused; what it stored stays for the keeper.
        if (!KnownToken(Revoke)) {
            std::fprintf(stderr, "mandolo-service: %s is no token of this service\n", Revoke.c_str());
            return 1;
        }
        if (!WriteAll(UserFolder(Revoke) / "revoked", "\n")) {
            std::fprintf(stderr, "mandolo-service: cannot write %s\n", (UserFolder(Revoke) / "revoked").c_str());
            return 1;
        }
        std::printf("revoked %s\n", Revoke.c_str());
        return 0;
    }
    std::map<std::string, std::string> Conf = ReadConf(Root / "service.conf");
    auto Setting = [&](std::string &Value, const char *Name, const char *Default) {
        if (Value.empty()) Value = Conf.count(Name) ? Conf[Name] : Default;
    };
    Setting(Listen, "listen", "127.0.0.1:8478");
    Setting(Public, "public", "");
    Setting(Cert, "cert", "");
    Setting(Key, "key", "");
    Setting(InFlightMb, "inflight", "48");
    Setting(MailMb, "mail_quota", "256");
    Setting(ListMb, "list_quota", "256");
    for (const auto &[Text, Budget] :
         {std::pair{&InFlightMb, &InFlight}, {&MailMb, &MailQuota}, {&ListMb, &ListQuota}}) {
        if (Megabytes(*Text) < 0) {
            std::fprintf(stderr, "mandolo-service: %s is no size in megabytes (1 to 1000000)\n", Text->c_str());
            return 2;
        }
        Budget->SetLimit(Megabytes(*Text));
    }
    if (Cert.empty() != Key.empty()) {
        std::fprintf(stderr, "mandolo-service: HTTPS needs both a certificate and its key\n");
        return 2;
    }
    SSL_CTX *Tls = Cert.empty() ? nullptr : TlsContext(Cert, Key);
    if (!Cert.empty() && !Tls) return 1;
    const size_t Colon = Listen.rfind(':');
    const std::string Host = Listen.substr(0, Colon);
    int Port = Colon == std::string::npos ? 8478 : std::atoi(Listen.c_str() + Colon + 1);
    fs::create_directories(Root / "outbox");
    // What a body left on its way in when the service last ended is of no use.
    std::error_code E;
    fs::remove_all(Root / "spool", E);
    fs::create_directories(Root / "spool");
    // What the queue and the lists hold already counts against their quotas.
    MailQuota.Count(FolderSize(Root / "outbox"));
    ListQuota.Count(FolderSize(Root / "users") + FolderSize(Root / "lists"));

    // The server answers only what the gate admits: whole request headers, one request per connection, read within
    // the gate's limits. It has no socket of its own.
    TGatedServer S;
    S.set_payload_max_length(16 << 20);
    // Every request of the program names its user.
    S.set_pre_routing_handler([](const httplib::Request &Req, httplib::Response &Res) {
        if (Req.path.rfind("/cloud/", 0) == 0 || Req.path.rfind("/help", 0) == 0 || Req.path.rfind("/site/", 0) == 0 ||
            Req.path == "/token.php")
            return httplib::Server::HandlerResponse::Unhandled;
        if (KnownToken(Token(Req))) return httplib::Server::HandlerResponse::Unhandled;
        // 401 tells the program to ask for a token of its own.
        Res.status = 401;
        Reply(Res, "#9# Geen toegang: deze gebruiker is de dienst onbekend");
        return httplib::Server::HandlerResponse::Handled;
    });
    // A new user: a token of its own, a few an hour to one address.
    S.Post("/token.php", [](const httplib::Request &Req, httplib::Response &Res) {
        if (!TokensGiven.Take(Req.remote_addr, TokensPerAddressAnHour, std::chrono::hours(1), TokensAnHour)) {
            Res.status = 429;
            Res.set_header("Retry-After", "3600");
            return Reply(Res, "#14# Te veel nieuwe gebruikers van dit adres; probeer het over een uur opnieuw");
        }
        std::string T;
        do
            T = RandomHex(32);
        while (fs::exists(UserFolder(T)));
        if (!WriteAll(UserFolder(T) / "since", std::to_string(NowMs() / 1000) + "\n", &ListQuota))
            return Reply(Res, "#10# De dienst kan geen nieuwe gebruiker bewaren");
        Reply(Res, "#ok# " + T);
    });
    S.Get("/wad.php", [](const httplib::Request &, httplib::Response &Res) { Reply(Res, Params()); });
    S.Get("/memo.php", [](const httplib::Request &Req, httplib::Response &Res) {
        const int Delete = Req.has_param("del") ? std::atoi(Req.get_param_value("del").c_str()) : 0;
        Reply(Res, Messages(Token(Req), Delete));
    });
    S.Get("/books/booklist.rx", [](const httplib::Request &, httplib::Response &Res) {
        Res.set_content(WebBookList(), "application/octet-stream");
    });
    S.Get(R"(/books/([^/]+))", [](const httplib::Request &Req, httplib::Response &Res) {
        const std::string Name = Req.matches[1];
        if (!PlainName(Name)) return void(Res.status = 404);
        ServeFile(Res, Root / "books", Name, "application/octet-stream");
    });
    S.Get(R"(/pub/([^/]+))", [](const httplib::Request &Req, httplib::Response &Res) {
        const std::string Name = Req.matches[1];
        if (!PlainName(Name)) return void(Res.status = 404);
        ServeFile(Res, Root / "pub", Name, TypeOf(Name));
    });
    // A web site of the household's own (recipes to import, say): open to every browser, like the help.
    S.Get(R"(/site/([^/]+))", [](const httplib::Request &Req, httplib::Response &Res) {
        const std::string Name = Req.matches[1];
        if (!PlainName(Name)) return void(Res.status = 404);
        ServeFile(Res, Root / "site", Name, Name.ends_with(".jpg") ? "image/jpeg" : TypeOf(Name));
    });
    S.Post("/cloud.php", [](const httplib::Request &Req, httplib::Response &Res, const httplib::ContentReader &Read) {
        TForm Form;
        if (!ReadForm(Req, Read, "file1", Form))
            return Reply(Res, "#10# De lijst kon op de dienst niet bewaard worden");
        const std::string Name = Form.Field("fname1");
        // The list's data and its page, nothing else: a page of one's own choosing would run on every list's origin.
        if (Name != "sldata.rx" && Name != "sldata.htm") return Reply(Res, "#3# Ongeldige naam");
        if (!Form.HasFile) return Reply(Res, "#4# Geen bestand");
        const std::string T = Token(Req);
        const fs::path Cloud = UserFolder(T) / "cloud";
        if (FolderSize(UserFolder(T)) - SizeOf(Cloud / Name) + SizeOf(Form.Spooled) > kUserListBytes)
            return Reply(Res, "#14# De ruimte voor deze gebruiker op de dienst is vol (" +
                                  std::to_string(kUserListBytes >> 20) + " MB)");
        bool Kept;
        if (Name.ends_with(".htm")) {
            // A new list version starts without ticks: those of the old list stay on the phones that made them. The
            // version stands in the page's first lines.
            std::ifstream Page(Form.Spooled, std::ios::binary);
            std::string Head(kSmallBody, '\0');
            Page.read(Head.data(), kSmallBody);
            Head.resize(static_cast<size_t>(Page.gcount()));
            std::lock_guard<std::mutex> Hold(TicksLock);
            const std::string Version = ListVersionOf(Head);
            const nlohmann::json Old = ReadTicks(Cloud);
            Kept = MoveInto(std::exchange(Form.Spooled, {}), Cloud / Name, &ListQuota) &&
                   (Old["list"] == Version || WriteTicks(Cloud, NewListTicks(Old, Version)));
        } else {
            Kept = MoveInto(std::exchange(Form.Spooled, {}), Cloud / Name, &ListQuota);
        }
        const std::string Id = Kept ? ListId(T) : "";
        if (Id.empty()) return Reply(Res, "#10# De lijst kon op de dienst niet bewaard worden");
        Reply(Res, "#ok# " + Base + "cloud/" + Id + "/" + Name);
    });
    // What the phones ticked off on the list (and late, on an earlier one), for the program.
    S.Get("/cloud.php", [](const httplib::Request &Req, httplib::Response &Res) {
        std::lock_guard<std::mutex> Hold(TicksLock);
        Res.set_content(ReadTicks(UserFolder(Token(Req)) / "cloud").dump(), "application/json");
    });
    S.Post(R"(/cloud/([0-9a-f]{16})/sync)", [](const httplib::Request &Req, httplib::Response &Res) {
        const std::string Id = Req.matches[1];
        if (!fs::exists(Root / "lists" / Id) || !KnownToken(ReadAll(Root / "lists" / Id)))
            return void(Res.status = 404);
        Res.set_header("Cache-Control", "no-store");
        const std::optional<std::string> Kept = SyncTicks(UserFolder(ReadAll(Root / "lists" / Id)) / "cloud", Req.body);
        if (!Kept) return void(Res.status = 503);
        if (Kept->empty()) {
            Res.status = 400;
            return Reply(Res, "#13# Geen wijzigingen van een lijst");
        }
        Res.set_content(*Kept, "application/json");
    });
    S.Get(R"(/cloud/([0-9a-f]{16})/([^/]+))", [](const httplib::Request &Req, httplib::Response &Res) {
        const std::string Id = Req.matches[1], Name = Req.matches[2];
        // What every list page takes along: its heading picture, and what keeps it on the phone.
        static const std::map<std::string, std::pair<const char16_t *, const char *>> Shell = {
            {"head_nl.png", {u"LOGO", "image/png"}},
            {"icon-192.png", {u"ICON192", "image/png"}},
            {"icon-512.png", {u"ICON512", "image/png"}},
            {"sw.js", {u"phone/sw.js", "text/javascript; charset=utf-8"}},
            {"manifest.webmanifest", {u"phone/manifest.webmanifest", "application/manifest+json"}}};
        if (const auto It = Shell.find(Name); It != Shell.end()) {
            const bool Picture = It->second.second == std::string("image/png");
            const TResource *R = FindResource(It->second.first, Picture ? TResourceType::Image : TResourceType::String);
            if (!R) return void(Res.status = 404);
            if (!Picture) Res.set_header("Cache-Control", "no-cache");
            return Res.set_content(std::string(reinterpret_cast<const char *>(R->Data), R->Size), It->second.second);
        }
        Res.set_header("Cache-Control", "no-cache");
        const std::string User = fs::exists(Root / "lists" / Id) ? ReadAll(Root / "lists" / Id) : std::string();
        if ((Name != "sldata.htm" && Name != "sldata.rx") || !KnownToken(User)) return void(Res.status = 404);
        Res.set_header("X-Content-Type-Options", "nosniff");
        if (Name == "sldata.htm") Res.set_header("Content-Security-Policy", PhonePagePolicy());
        ServeFile(Res, UserFolder(User) / "cloud", Name,
                  Name == "sldata.htm" ? "text/html; charset=utf-8" : "application/octet-stream");
    });
    S.Post("/mail.php", [](const httplib::Request &Req, httplib::Response &Res, const httplib::ContentReader &Read) {
        TForm Form;
        if (!ReadForm(Req, Read, "file1", Form)) return Reply(Res, "#10# De mail kon op de dienst niet bewaard worden");
        if (!MailsSent.Take(Token(Req), kUserMailsADay, std::chrono::hours(24)))
            return Reply(Res, "#14# Deze gebruiker heeft vandaag al " + std::to_string(kUserMailsADay) +
                                  " mails verstuurd; probeer het morgen opnieuw");
        const std::string To = Form.Field("mailto"), Kind = Form.Field("mailtype");
        if (To.find('@') == std::string::npos || To.find_first_of("\r\n") != std::string::npos)
            return Reply(Res, "#5# Ongeldig adres");
        // One line per field in the record: a line break would add header lines of its own.
        if (Form.Field("subject").find_first_of("\r\n") != std::string::npos ||
            Kind.find_first_of("\r\n") != std::string::npos)
            return Reply(Res, "#6# Ongeldig onderwerp");
        const auto Stamp = std::chrono::system_clock::now().time_since_epoch().count();
        const fs::path Box = Root / "outbox" / (std::to_string(Stamp) + "-" + std::to_string(++MailCounter));
        std::string Attachment = Form.Field("fname1");
        if (Form.HasFile && (Attachment.empty() || !PlainName(Attachment))) Attachment = Form.FileName;
        if (!Attachment.empty() && !PlainName(Attachment)) Attachment = "attachment";
        const std::string Record = "To: " + To + "\nSubject: " + Form.Field("subject") + "\nKind: " + Kind +
                                   "\nAttachment: " + Attachment + "\n";
        // The queue has room for the whole mail, or it is refused as it is, saying so.
        const long long Size = (Form.HasFile ? SizeOf(Form.Spooled) : 0) + static_cast<long long>(Record.size());
        if (!MailQuota.Take(Size))
            return Reply(Res, "#11# De wachtrij voor mail op de dienst is vol; probeer het later");
        // The attachment lies in files/, apart from the record, whatever it is called.
        // The attachment first: a record in the outbox means a whole mail.
        std::error_code E;
        fs::create_directories(Box / "files", E);
        if ((Form.HasFile && !MoveInto(std::exchange(Form.Spooled, {}), Box / "files" / Attachment, nullptr)) ||
            !WriteAll(Box / "mail.txt", Record)) {
            fs::remove_all(Box, E);
            MailQuota.Give(Size);
            return Reply(Res, "#10# De mail kon op de dienst niet bewaard worden");
        }
        Reply(Res, "Mail verzonden #ok#");
    });
    // The user guide the program shows offline, the same pages and pictures for a browser.
    S.Get(R"(/help/?([a-z]+\.htm|[A-Z0-9]+\.png)?)", [](const httplib::Request &Req, httplib::Response &Res) {
        const std::string Name = Req.matches[1].length() ? Req.matches[1].str() : "index.htm";
        const bool Picture = Name.ends_with(".png");
        const TResource *R = Picture ? FindResource(Utf8ToText(Name.substr(0, Name.size() - 4)), TResourceType::Image)
                                     : FindResource(Utf8ToText("help/" + Name), TResourceType::String);
        if (!R) {
            Res.status = 404;
            return;
        }
        Res.set_content(std::string(reinterpret_cast<const char *>(R->Data), R->Size), TypeOf(Name));
    });

    TConnectionGate Gate;
    if (Tls) Gate.UseTls(Tls);
    if (!Gate.Listen(Host, Port)) {
        std::fprintf(stderr, "mandolo-service: cannot listen on %s\n", Listen.c_str());
        return 1;
    }
    Port = Gate.Port();
    Base = Public.empty() ? (Tls ? "https://" : "http://") + Host + ":" + std::to_string(Port) + "/" : Public;
    if (Base.back() != '/') Base += '/';
    std::printf("mandolo-service listening on %s:%d, root %s\n", Host.c_str(), Port, Root.string().c_str());
    std::fflush(stdout);
    Gate.Run([&S, &Gate](TAdmitted &C) {
        std::string Method, Path;
        RequestTarget(C.Received, Method, Path);
        const size_t Limit = BodyLimit(Method, Path);
        TGatedStream Stream(C, Gate.Limits(), Limit);
        if (Stream.Refused()) return;
        // A large body counts against what may be on its way in at once, by what it announces (a body in chunks by
        // its limit): past that the client is asked to come back.
        const long long Size = Stream.Announced() < 0 ? static_cast<long long>(Limit) : Stream.Announced();
        const bool Large = Size > kSmallBody;
        if (Large && !InFlight.Take(Size)) {
            Stream.RefuseBusy(10, "#12# De dienst heeft het even te druk; probeer het zo opnieuw");
            return;
        }
        S.Serve(Stream);
        if (!Large) return;
        InFlight.Give(Size);
        // The end of a burst: what its bodies used is given back to the system.
        if (InFlight.Used() == 0) malloc_trim(0);
    });
    SSL_CTX_free(Tls);
    return 0;
}
