// The service host: the parameters its script hands out (addresses of mail, cloud list, cookbooks, messages, help
// and the news pages), the news page rotation with its cache, and the user's messages.
// Cache folder: ProgramFolder + "Cache/": "webpars.rx" (page names), "memo.rx" (messages), the page files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/json_read.h"
#include "records/rx_memory.h"

// Settings of the service's addresses (program settings, text, key 0). Where they are not set, the addresses lie under
// the household service's base address: MANDOLO_SERVICE from the environment ("http://host:port/"), else the
// stand-in service on this machine.
inline constexpr uint32_t kServiceUrlSetting = 40, kHelpUrlSetting = 41, kMainUrlSetting = 42;
inline constexpr char kServiceEnvironment[] = "MANDOLO_SERVICE";
inline constexpr char16_t kDefaultServiceBase[] = u"http://127.0.0.1:8478/";
// The phones' ticks as JSON, as a phone sends them and the service keeps and answers them: an object of lists of
// small objects, each text short; a list holds at most a few thousand lines.
inline constexpr TJsonCaps kTicksJsonCaps{8, 8000, 60000, 4096, 2u << 20};
// How long the start-up talk with the service may take in all (parameters, books, messages).
inline constexpr int32_t kStartTalkMs = 15000;

// The parameters (empty until loaded).
struct TServiceParams {
    std::u16string help_url, slist_rx_url, slist_htm_url, mail_url, books_url, pub_path, pub1_file, pub1_time,
        pub2_file, books_deploy, memo_url;
};
extern TServiceParams ServiceParams;
extern bool ParamsLoaded;
extern int32_t PubIndex, PubTimeIndex, PubCountdown;
extern TRxP rxMessages; // id: message number; the message text

// The service script's address (setting 40 or the default), the help address and the host's home page.
std::u16string ServiceUrl();
std::u16string HelpUrl();
std::u16string MainPageUrl();
std::u16string CacheFolder();

// What the service asks of the program: a message to show and an end to the run (after the data was saved).
extern void (*ServiceHaltHook)(); // the desktop program's closing steps; nil: SaveAllData, then exit(1)

// Fetches the parameters unless loaded (Force above 0 fetches again, sending "fu"). False with "Geen server
// toegang!" when the service cannot be reached; the cached page names are then used.
bool LoadServiceParams(int32_t Force);
// The parts of LoadServiceParams, for a fetch on a thread of its own:
// the address to ask (Force as there), or true with the answer in Answer when wad_test.txt gives the lines itself;
bool ParamsAddress(int32_t Force, std::u16string &Address, TRxP &Answer);
// the addresses of an answer into S, nothing else done (any thread);
void ReadServiceParams(const TRxP &Answer, TServiceParams &S);
// what the answer says taken (its messages shown, an end of the run carried out, the page names cached; with
// FetchPages their pages fetched), or, when the service was not Reached, the cached page names and LastError.
void TakeServiceParams(bool Reached, const TRxP &Answer, bool FetchPages);
// The news pages S names that are not in the folder Cache yet, fetched into it (any thread).
void FetchCachePages(const TServiceParams &S, std::u16string_view Cache);
// The next page of the news rotation (a file in the cache); false when there is none or it is missing.
bool NextPubPage(std::u16string &FileName);
// Fetches the page file Name into the cache when it is not there.
void FetchCacheFile(std::u16string_view Name);
// Fetches the messages (asking the service to delete DeleteId first when not 0; -3: all) into rxMessages, or takes
// the cached ones without a connection.
void LoadMessages(int32_t DeleteId);
void RefreshMessages(bool InPopup, int32_t DeleteId);
// The lines the service answered for the messages ("number text") into rxMessages, and kept in the cache.
void TakeMessages(const TRxP &Answer);
// The messages of the last successful fetch (kept in the cache), without asking the service.
void LoadCachedMessages();
// True for a name that may be used as a file name in the data or cache folder: letters, digits, ".", "_", "-" and
// spaces, not "." or "..".
bool PlainFileName(std::u16string_view Name);
