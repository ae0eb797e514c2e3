// Blocking HTTP with the service host over one libcurl handle per thread. Failures leave the reason in LastError.
// Every request carries the user's token (a header, never shown or logged), gives up when a connection is not made
// within 10 seconds or the data stops flowing, and refuses answers above its size cap. A transfer reports progress
// to the busy window and stops when the person asked to abort (XBuzzAbort).
// Form fields are one text: fields (separator 1) of two items (separator 2), name and value.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/rx_memory.h"

inline constexpr size_t kSmallAnswer = size_t(1) << 20; // parameters, messages, replies
inline constexpr size_t kBookAnswer = size_t(64) << 20; // cookbook files and other files

// The header that names the user to the service.
inline constexpr char kUserHeader[] = "X-Mandolo-User";

// GET into Body (at most Cap bytes).
bool HttpGet(std::u16string_view Url, std::string &Body, size_t Cap = kBookAnswer);
// GET of another site's page (a recipe, a picture) into Body, without the user's token: it is the service's alone.
bool HttpGetPage(std::u16string_view Url, std::string &Body, size_t Cap);
// GET into a ".tmp" file beside FileName, renamed over FileName when complete; on any failure the ".tmp" file is
// removed and FileName is untouched.
bool HttpGetFile(std::u16string_view Url, std::u16string_view FileName, size_t Cap = kBookAnswer);
// GET of an .rx file image into P (freed first).
bool HttpGetRx(std::u16string_view Url, TRxP &P, size_t Cap = kBookAnswer);
// GET of a text, UTF-8 or Latin-1, as lines.
bool HttpGetLines(std::u16string_view Url, std::vector<std::u16string> &Strings, bool Utf8, size_t Cap = kSmallAnswer);
// HttpGetLines into a container without ids.
bool HttpGetTextRx(std::u16string_view Url, TRxP &P, bool Utf8, size_t Cap = kSmallAnswer);
// POST of a multipart form: the fields up to the first with an empty name, then FileName (when given) as the part
// "file1". Reply: the answer as text. "Post file not found: " + FileName when the file is missing.
bool HttpPostForm(std::u16string_view Url, std::u16string_view FileName, std::u16string_view Fields,
                  std::u16string &Reply);
// HttpPostForm with the field fname1 = Name (none for an empty Name), then CheckReply.
bool HttpPostNamed(std::u16string_view Url, std::u16string_view FileName, std::u16string_view Name);
// True when Reply holds "#ok#"; else LastError (and LastErrorCode for "#N# text") tells why.
bool CheckReply(std::u16string_view Reply);
// The user's token for the service: one the service hands out (POST token.php beside the service's script), asked
// at the first request that needs it and again when the service no longer knows the one kept; kept in the per-user
// settings. Empty while there is none. The thread that first calls it keeps the settings: a token that another thread
// was given is written by KeepUserToken, on that thread.
std::string UserToken();
void KeepUserToken();
// The time-outs of this thread's requests: a connection must be made within ConnectSeconds (10), and a transfer
// stalled below 32 bytes a second for StallSeconds (30) is given up.
void HttpSetTimeouts(long ConnectSeconds, long StallSeconds);
// Every request of this thread from now on ends by Ms milliseconds from now ("Time-out" after it); 0 lifts it.
void HttpSetDeadline(int32_t Ms);
// Ends this thread's client (at the end of the program, or of a thread that talked).
void HttpDone();
// This thread's transfers stop ("Afgebroken") once *Flag is set, and report to no busy window; nil: the busy
// window's abort, as on the program's own thread.
void HttpUseAbortFlag(const std::atomic<bool> *Flag);
// Pages from outside (an import's page and its picture): from HttpBeginOutside on, a transfer may connect to a
// loopback, link-local or private address only when it is the very address of the first connection made (a page of
// the household's own may use its own host); a page on the internet may not lead there, by a redirect or its picture
// ("Adres niet toegestaan: …"). Not even that one when FirstMayBeLocal is false: an address that a file names (a
// picture in an export, a CSV or a saved page) has no host to be the household's own. HttpEndOutside ends it.
void HttpBeginOutside(bool FirstMayBeLocal = true);
void HttpEndOutside();
