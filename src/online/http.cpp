#include "online/http.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"
#include "foundation/xbuzz.h"
#include "online/service.h"
#include "records/rx_files.h"
#include "records/rx_search.h"

namespace {

constexpr uint32_t kTokenSetting = 140; // per-user

// Each thread has a client and settings of its own: the start-up talk runs beside the window's own requests.
thread_local CURL *Handle = nullptr;
thread_local long ConnectTimeout = 10, StallTime = 30;
thread_local std::chrono::steady_clock::time_point Deadline; // none when zero
// Set on a thread whose transfers stop when it is set and report to no busy window.
thread_local const std::atomic<bool> *AbortFlag = nullptr;
std::atomic<uint32_t> TempCounter{0};

// Pages from outside: where their transfers may connect (see HttpBeginOutside).
struct TOutside {
    bool Active = false;
    bool FirstMayBeLocal = true; // false for addresses a file names: a file has no host of its own
    std::string Origin;          // the address of the first connection, once made
    std::string Refused;         // the address last refused
};
thread_local TOutside Outside;

// Loopback, link-local, private and other addresses that are no place on the internet.
bool LocalAddress(const sockaddr *A) {
    if (A->sa_family == AF_INET) {
        const uint32_t V = ntohl(reinterpret_cast<const sockaddr_in *>(A)->sin_addr.s_addr);
        const auto In = [V](uint32_t Net, int Bits) { return (V >> (32 - Bits)) == (Net >> (32 - Bits)); };
        return In(0x00000000, 8) || In(0x0A000000, 8) || In(0x7F000000, 8) || In(0xA9FE0000, 16) ||
               In(0xAC100000, 12) || In(0xC0A80000, 16) || In(0x64400000, 10) || In(0xE0000000, 3);
    }
    if (A->sa_family == AF_INET6) {
        const in6_addr &V = reinterpret_cast<const sockaddr_in6 *>(A)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&V) || IN6_IS_ADDR_V4COMPAT(&V)) {
            sockaddr_in Four{};
            Four.sin_family = AF_INET;
            std::memcpy(&Four.sin_addr, V.s6_addr + 12, 4);
            return LocalAddress(reinterpret_cast<const sockaddr *>(&Four));
        }
        return IN6_IS_ADDR_LOOPBACK(&V) || IN6_IS_ADDR_UNSPECIFIED(&V) || IN6_IS_ADDR_LINKLOCAL(&V) ||
               IN6_IS_ADDR_SITELOCAL(&V) || IN6_IS_ADDR_MULTICAST(&V) || (V.s6_addr[0] & 0xFE) == 0xFC;
    }
    return true; // no other kind of address leads onto the internet
}

std::string AddressText(const sockaddr *A) {
    char Text[INET6_ADDRSTRLEN] = "?";
    if (A->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(A)->sin_addr, Text, sizeof Text);
    else if (A->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(A)->sin6_addr, Text, sizeof Text);
    return Text;
}

// Every connection a transfer makes passes here: a page from outside may not lead to this machine or the private
// network, unless the first page itself lay on that very address.
curl_socket_t OnOpenSocket(void *, curlsocktype Purpose, curl_sockaddr *Address) {
    if (Outside.Active && Purpose == CURLSOCKTYPE_IPCXN) {
        const sockaddr *A = &Address->addr;
        const std::string Text = AddressText(A);
        if (Outside.Origin.empty() && Outside.FirstMayBeLocal) {
            Outside.Origin = Text;
        } else if (LocalAddress(A) && Text != Outside.Origin) {
            Outside.Refused = Text;
            return CURL_SOCKET_BAD;
        }
    }
    return socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
}

CURL *Client() {
    if (!Handle) {
        static const bool Ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (Ready) Handle = curl_easy_init();
    }
    return Handle;
}

// Where a transfer's body goes, and what the progress callback needs.
struct TSink {
    std::string *Memory = nullptr;
    TFileStream *File = nullptr;
    size_t Cap = 0, Received = 0;
    bool TooBig = false, WriteFailed = false;
    std::u16string Label;
    uint32_t LastReport = 0;
};

size_t OnData(char *Data, size_t, size_t Count, void *User) {
    auto *S = static_cast<TSink *>(User);
    if (S->Received + Count > S->Cap) {
        S->TooBig = true;
        return 0;
    }
    S->Received += Count;
    if (S->Memory) {
        S->Memory->append(Data, Count);
    } else if (S->File && !S->File->Write(Data, Count)) {
        S->WriteFailed = true;
        return 0;
    }
    return Count;
}

int OnProgress(void *User, curl_off_t, curl_off_t Now, curl_off_t, curl_off_t) {
    if (AbortFlag) return AbortFlag->load() ? 1 : 0;
    if (XBuzzAbort) return 1;
    XBuzzPoll(); // the busy window stays alive while a host keeps us waiting
    if (XBuzzAbort) return 1;
    auto *S = static_cast<TSink *>(User);
    // Long transfers show how far they are, a few times a second.
    if (Now > 256 * 1024 && Now / (256 * 1024) != S->LastReport) {
        S->LastReport = static_cast<uint32_t>(Now / (256 * 1024));
        XBuzzLabel(S->Label + u" " + FloatNumberStr(0, false, true, static_cast<double>(Now) / 1024) + u" KB", 1);
    }
    return XBuzzAbort ? 1 : 0;
}

// The file name at the end of an address, for the progress line.
std::u16string LastPart(std::u16string_view Url) {
    const size_t Slash = Url.rfind(u'/');
    return std::u16string(Slash == std::u16string_view::npos ? Url : Url.substr(Slash + 1));
}

// The host (and port) of an address, as a message names it.
std::u16string HostOf(std::u16string_view Url) {
    size_t From = Url.find(u"://");
    From = From == std::u16string_view::npos ? 0 : From + 3;
    const size_t To = std::min(Url.find(u'/', From), Url.size());
    std::u16string_view Host = Url.substr(From, To - From);
    if (const size_t At = Host.rfind(u'@'); At != std::u16string_view::npos) Host.remove_prefix(At + 1);
    return std::u16string(Host);
}

// What a transfer that libcurl ended with Code did not do, in the person's words, with the host it was for.
std::u16string TransferFailure(CURLcode Code, std::u16string_view Url) {
    const std::u16string Host = HostOf(Url);
    switch (Code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"Server niet gevonden: " + Host + u" (klopt het adres, en is er een netwerk?)";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return u"Proxy niet gevonden bij het ophalen van " + Host;
    case CURLE_COULDNT_CONNECT:
        return u"Geen verbinding met " + Host + u": daar antwoordt geen server";
    case CURLE_OPERATION_TIMEDOUT:
        return u"Time-out: " + Host + u" antwoordde niet op tijd";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return u"De verbinding met " + Host + u" werd verbroken";
    case CURLE_UPLOAD_FAILED:
    case CURLE_READ_ERROR:
        return u"Versturen naar " + Host + u" mislukt";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return u"Het certificaat van " + Host + u" is niet te vertrouwen";
    case CURLE_SSL_CONNECT_ERROR:
        return u"Beveiligde verbinding met " + Host + u" mislukt";
    case CURLE_TOO_MANY_REDIRECTS:
        return u"Te veel doorverwijzingen vanaf " + Host;
    case CURLE_URL_MALFORMAT:
        return u"Ongeldig adres: " + std::u16string(Url);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return u"Adres wordt niet ondersteund (alleen http en https): " + std::u16string(Url);
    case CURLE_OUT_OF_MEMORY:
        return u"Onvoldoende geheugen voor het ophalen van " + Host;
    case CURLE_WEIRD_SERVER_REPLY:
        return u"Onbegrijpelijk antwoord van " + Host;
    default:
        return u"Overdracht met " + Host + u" mislukt (fout " + IntStrNZ(Code) + u")";
    }
}

// The user's token, and where a new one is asked: the service's own address as the settings name it, read on the
// thread that keeps the settings (the token is asked on any).
struct TUser {
    std::mutex Lock;
    std::string Token;      // empty: none yet
    std::string Stored;     // as the settings hold it
    std::u16string Ask;     // the service's token.php
    std::thread::id Keeper; // the thread that reads and writes the settings
};
TUser User;

enum TMethod { mtGet, mtPostEmpty };

// One request. Form nil: GET (or an empty POST). Every failure sets LastError; Status receives the HTTP status.
bool TransferOnce(std::u16string_view Url, curl_mime *Form, TSink &Sink, const std::string *Token, long &Status,
                  TMethod Method = mtGet) {
    Status = 0;
    CURL *C = Client();
    if (!C) {
        LastError = u"Het programma kan geen verbindingen maken (libcurl start niet)";
        return false;
    }
    curl_easy_reset(C);
    const std::string Address = TextToUtf8(Url);
    curl_easy_setopt(C, CURLOPT_URL, Address.c_str());
    curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(C, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(C, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT, ConnectTimeout);
    // A host that stops sending (or never starts) is given up.
    curl_easy_setopt(C, CURLOPT_LOW_SPEED_LIMIT, 32L);
    curl_easy_setopt(C, CURLOPT_LOW_SPEED_TIME, StallTime);
    curl_easy_setopt(C, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Sink.Cap));
    if (Deadline != std::chrono::steady_clock::time_point()) {
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
        if (Left <= 0) {
            LastError = u"Time-out";
            return false;
        }
        curl_easy_setopt(C, CURLOPT_TIMEOUT_MS, static_cast<long>(Left));
    }
    curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(C, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    // Pages from outside get connections of their own, so that every address they lead to is seen (a connection
    // kept from before, to the household's service say, would not pass the check).
    if (Outside.Active) curl_easy_setopt(C, CURLOPT_FRESH_CONNECT, 1L);
    Outside.Refused.clear();
    curl_easy_setopt(C, CURLOPT_USERAGENT, "Mandolo");
    curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(C, CURLOPT_WRITEDATA, &Sink);
    curl_easy_setopt(C, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(C, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(C, CURLOPT_XFERINFODATA, &Sink);
    curl_easy_setopt(C, CURLOPT_FAILONERROR, 1L);
    // The token is for the service alone: another site's page is fetched without it.
    const std::string Header = Token ? std::string(kUserHeader) + ": " + *Token : std::string();
    curl_slist *Headers = Token ? curl_slist_append(nullptr, Header.c_str()) : nullptr;
    curl_easy_setopt(C, CURLOPT_HTTPHEADER, Headers);
    if (Form) curl_easy_setopt(C, CURLOPT_MIMEPOST, Form);
    if (!Form && Method == mtPostEmpty) curl_easy_setopt(C, CURLOPT_POSTFIELDS, "");
    Sink.Label = LastPart(Url);
    const CURLcode Code = curl_easy_perform(C);
    curl_slist_free_all(Headers);
    curl_easy_setopt(C, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_getinfo(C, CURLINFO_RESPONSE_CODE, &Status);
    if (Code == CURLE_OK) return true;
    if (Sink.TooBig || Code == CURLE_FILESIZE_EXCEEDED)
        LastError = u"Antwoord te groot (meer dan " + IntStrNZ(static_cast<int64_t>(Sink.Cap >> 10)) + u" KB)";
    else if (Code == CURLE_ABORTED_BY_CALLBACK)
        LastError = u"Afgebroken";
    else if (Sink.WriteFailed)
        LastError = LastError.empty() ? u"Schrijffout" : LastError;
    else if (!Outside.Refused.empty())
        LastError = u"Adres niet toegestaan: " + Utf8ToText(Outside.Refused) +
                    u" (een pagina van elders mag niet naar deze computer of het eigen netwerk leiden)";
    else if (Code == CURLE_HTTP_RETURNED_ERROR) {
        const std::u16string Number = IntStrNZ(Status);
        LastError = Status == 401 ? u"Geen toegang tot de dienst: deze gebruiker is de dienst onbekend"
                    : Status == 429
                        ? u"De dienst geeft dit adres even geen nieuwe gebruiker; probeer het over een uur opnieuw"
                    : Status == 404 || Status == 410 ? u"Pagina niet gevonden (" + Number + u")"
                    : Status == 503                  ? u"De server heeft het even te druk (503); probeer het zo opnieuw"
                    : Status >= 500                  ? u"De server heeft een storing (" + Number + u")"
                                                     : u"De server weigert de pagina (" + Number + u")";
    } else
        LastError = TransferFailure(Code, Url);
    return false;
}

void SplitLines(std::u16string_view Text, std::vector<std::u16string> &Strings) {
    size_t Start = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != u'\r' && Text[I] != u'\n') continue;
        Strings.emplace_back(Text.substr(Start, I - Start));
        if (Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
        Start = I + 1;
    }
    if (Start < Text.size()) Strings.emplace_back(Text.substr(Start));
}

std::string ContentType(std::u16string_view FileName) {
    const std::u16string Ext = ExtractFileExt(FileName);
    if (Ext == u".htm" || Ext == u".html") return "text/html";
    if (Ext == u".txt") return "text/plain";
    if (Ext == u".png") return "image/png";
    if (Ext == u".jpg" || Ext == u".jpeg") return "image/jpeg";
    return "application/octet-stream";
}

bool ValidToken(const std::string &T) {
    return T.size() == 32 && T.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Asks the service for a token of this user's own and keeps it (in the settings when this thread keeps them, else
// until KeepUserToken); false with LastError.
bool NewUserToken() {
    std::u16string Ask;
    {
        std::lock_guard<std::mutex> Hold(User.Lock);
        Ask = User.Ask;
    }
    if (Ask.empty()) {
        LastError = u"Geen adres van de dienst om een gebruiker te vragen";
        return false;
    }
    std::string Reply;
    TSink S;
    S.Memory = &Reply;
    S.Cap = 4096;
    long Status = 0;
    if (!TransferOnce(Ask, nullptr, S, nullptr, Status, mtPostEmpty)) return false;
    const std::string Token =
        Reply.starts_with("#ok# ") ? TextToUtf8(TrimText(Utf8ToText(Reply.substr(5)), u" \r\n")) : std::string();
    if (!ValidToken(Token)) {
        CheckReply(Utf8ToText(Reply));
        if (LastError.empty()) LastError = u"De dienst gaf geen gebruiker";
        return false;
    }
    std::lock_guard<std::mutex> Hold(User.Lock);
    User.Token = Token;
    if (std::this_thread::get_id() == User.Keeper) {
        SetSettingText(Utf8ToText(Token), kTokenSetting, 0);
        User.Stored = Token;
    }
    return true;
}

// A request with the user's token: asked first when there is none, and once more when the service does not know
// the one there is (made before the service handed tokens out, or taken back).
bool Transfer(std::u16string_view Url, curl_mime *Form, TSink &Sink, bool Token = true) {
    long Status = 0;
    if (!Token) return TransferOnce(Url, Form, Sink, nullptr, Status);
    std::string T = UserToken();
    if (T.empty() && NewUserToken()) T = UserToken();
    if (TransferOnce(Url, Form, Sink, &T, Status)) return true;
    if (Status != 401 || Sink.Received > 0) return false;
    const std::u16string Refused = LastError;
    if (!NewUserToken()) {
        LastError = Refused + u" (" + LastError + u")";
        return false;
    }
    T = UserToken();
    return TransferOnce(Url, Form, Sink, &T, Status);
}

} // namespace

std::string UserToken() {
    std::lock_guard<std::mutex> Hold(User.Lock);
    // The thread that asks first keeps the settings (the program's own): it reads them here.
    if (User.Keeper == std::thread::id()) User.Keeper = std::this_thread::get_id();
    if (std::this_thread::get_id() == User.Keeper) {
        User.Ask = UrlDir(ServiceUrl()) + u"token.php";
        const std::string Stored = TextToUtf8(TextStr(GetSettingText(kTokenSetting, 0)));
        // Another data folder's settings, or the first read: what they hold is the token.
        if (Stored != User.Stored) {
            User.Stored = Stored;
            User.Token = ValidToken(Stored) ? Stored : std::string();
        }
    }
    return User.Token;
}

void KeepUserToken() {
    std::lock_guard<std::mutex> Hold(User.Lock);
    if (User.Token.empty() || User.Token == User.Stored) return;
    SetSettingText(Utf8ToText(User.Token), kTokenSetting, 0);
    User.Stored = User.Token;
}

bool HttpGet(std::u16string_view Url, std::string &Body, size_t Cap) {
    Body.clear();
    TSink S;
    S.Memory = &Body;
    S.Cap = Cap;
    return Transfer(Url, nullptr, S);
}

bool HttpGetPage(std::u16string_view Url, std::string &Body, size_t Cap) {
    Body.clear();
    TSink S;
    S.Memory = &Body;
    S.Cap = Cap;
    return Transfer(Url, nullptr, S, false);
}

bool HttpGetFile(std::u16string_view Url, std::u16string_view FileName, size_t Cap) {
    // A name of this transfer's own: two threads may fetch the same file at once.
    const std::u16string Temp = std::u16string(FileName) + u"." + IntStrNZ(++TempCounter) + u".tmp";
    bool Ok;
    {
        TFileStream F;
        Ok = CreateFileStream(F, Temp);
        if (Ok) {
            TSink S;
            S.File = &F;
            S.Cap = Cap;
            Ok = Transfer(Url, nullptr, S);
            const std::u16string Reason = LastError;
            Ok = CloseFileStream(F) && Ok;
            if (!Ok && !Reason.empty()) LastError = Reason;
        }
    }
    if (Ok) {
        const std::u16string Reason = LastError;
        Ok = RenameFileSafe(Temp, FileName, true);
        if (Ok) LastError = Reason;
    }
    if (!Ok) {
        const std::u16string Reason = LastError;
        DeleteFileForce(Temp);
        LastError = Reason;
    }
    return Ok;
}

bool HttpGetRx(std::u16string_view Url, TRxP &P, size_t Cap) {
    RxFree(P);
    std::string Body;
    if (!HttpGet(Url, Body, Cap)) return false;
    return RxLoadImage(P, reinterpret_cast<const unsigned char *>(Body.data()), Body.size());
}

bool HttpGetLines(std::u16string_view Url, std::vector<std::u16string> &Strings, bool Utf8, size_t Cap) {
    Strings.clear();
    std::string Body;
    if (!HttpGet(Url, Body, Cap)) return false;
    std::string_view B = Body;
    if (Utf8 && B.substr(0, 3) == "\xEF\xBB\xBF") B.remove_prefix(3);
    SplitLines(Utf8 ? Utf8ToText(B) : Latin1ToText(B), Strings);
    return true;
}

bool HttpGetTextRx(std::u16string_view Url, TRxP &P, bool Utf8, size_t Cap) {
    RxFree(P);
    std::vector<std::u16string> Lines;
    if (!HttpGetLines(Url, Lines, Utf8, Cap)) return false;
    RxFromStrings(Lines, P);
    return true;
}

bool HttpPostForm(std::u16string_view Url, std::u16string_view FileName, std::u16string_view Fields,
                  std::u16string &Reply) {
    ClearError();
    Reply.clear();
    if (!FileName.empty() && !FileExists(FileName)) {
        LastError = u"Post file not found: " + std::u16string(FileName);
        return false;
    }
    curl_mime *Form = curl_mime_init(Client());
    const std::u16string F(Fields);
    for (int32_t K = 0; K < FieldCount(F.c_str()); ++K) {
        const std::string Name = TextToUtf8(ItemStr(F.c_str(), K, 0));
        if (Name.empty()) break;
        const std::string Value = TextToUtf8(ItemStr(F.c_str(), K, 1));
        curl_mimepart *Part = curl_mime_addpart(Form);
        curl_mime_name(Part, Name.c_str());
        curl_mime_data(Part, Value.data(), Value.size());
    }
    if (!FileName.empty()) {
        curl_mimepart *Part = curl_mime_addpart(Form);
        curl_mime_name(Part, "file1");
        curl_mime_filedata(Part, TextToUtf8(FileName).c_str());
        curl_mime_filename(Part, TextToUtf8(ExtractFileName(FileName)).c_str());
        curl_mime_type(Part, ContentType(FileName).c_str());
    }
    std::string Body;
    TSink S;
    S.Memory = &Body;
    S.Cap = kSmallAnswer;
    const bool Ok = Transfer(Url, Form, S);
    curl_mime_free(Form);
    if (!Ok) {
        LastError = u"post " + std::u16string(Url) + u"\r\n" + LastError;
        return false;
    }
    Reply = Utf8ToText(Body);
    return true;
}

bool HttpPostNamed(std::u16string_view Url, std::u16string_view FileName, std::u16string_view Name) {
    std::u16string Fields;
    if (!Name.empty()) Fields = u"fname1\x02" + std::u16string(Name);
    std::u16string Reply;
    return HttpPostForm(Url, FileName, Fields, Reply) && CheckReply(Reply);
}

bool CheckReply(std::u16string_view Reply) {
    ClearError();
    if (Reply.find(u"#ok#") != std::u16string_view::npos) return true;
    LastError = Reply;
    const size_t Hash = Reply.find(u'#');
    if (Hash != std::u16string_view::npos) {
        const std::u16string Rest(Reply.substr(Hash + 1));
        TTextPtr P = Rest.c_str();
        int32_t Code = 0;
        if (ParseInt(P, Code) && Code != 0 && *P == u'#') {
            LastErrorCode = Code;
            ++P;
            while (*P == u' ')
                ++P;
            LastError = TextStr(P);
        }
    }
    if (LastError.empty()) LastError = u"Undefined error";
    return false;
}

void HttpSetDeadline(int32_t Ms) {
    Deadline = Ms > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms)
                      : std::chrono::steady_clock::time_point();
}

void HttpSetTimeouts(long ConnectSeconds, long StallSeconds) {
    ConnectTimeout = ConnectSeconds;
    StallTime = StallSeconds;
}

void HttpDone() {
    if (Handle) curl_easy_cleanup(Handle);
    Handle = nullptr;
}

void HttpUseAbortFlag(const std::atomic<bool> *Flag) {
    AbortFlag = Flag;
}

void HttpBeginOutside(bool FirstMayBeLocal) {
    Outside = TOutside();
    Outside.Active = true;
    Outside.FirstMayBeLocal = FirstMayBeLocal;
}

void HttpEndOutside() {
    Outside = TOutside();
}
