// Published cookbooks: the web book list merged into the local one (new books offered, newer revisions marked and,
// for active published books, fetched), downloads that keep the person's ratings and comments, and the seeding of
// a new data folder from the service and from the folder "deployz" beside the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "online/service.h"

inline constexpr uint32_t kSeenWebBookSetting = 12, kUpdateSetting = 13;

extern int32_t HighestWebBook; // the newest creation day of a published web book not held here; 0 when none
extern int32_t SeenWebBook;    // setting 12 at start
extern bool AutoUpdate;        // setting 13 bit 0 clear

// Reads SeenWebBook and AutoUpdate from the settings.
void ApplyWebBookSettings();
// Merges the web list into rxBookList (left in memory) and updates active published books when allowed. True when a
// book was downloaded (the books must be loaded again).
bool CheckWebBooks();
// The part of CheckWebBooks after the fetch: the web list Web merged into rxBookList, a newer revision of an active
// published book taken by Update when allowed (File: the book's file; Line: its new book list line).
using TBookUpdate = std::function<bool(const std::u16string &File, std::u16string &Line)>;
bool MergeWebBooks(const TRxP &Web, const TBookUpdate &Update);
// The files of the active published books of the book list Local of which Web has a newer revision (any thread).
std::vector<std::u16string> BooksToUpdate(const TRxP &Local, const TRxP &Web);
// Fetches the book file FileName into the data folder; Line: its new book list line.
bool DownloadBook(std::u16string_view FileName, std::u16string &Line);
// Makes the fetched book file Fetched the data folder's FileName, the person's ratings and comments of the book there
// kept; Line: its new book list line. Fetched is removed whatever happens.
bool InstallBook(std::u16string_view Fetched, std::u16string_view FileName, std::u16string &Line);
// True when the data folder holds no file at all: a first run, to be seeded before anything is loaded.
bool DataFolderIsNew();
// A new data folder: the books the service names in books_deploy that the folder lacks, or holds only as the sample
// copy named in Replaceable (the service's edition wins). Talks with the service, so it runs where the talk has its
// deadline and can be stopped; the number of books fetched.
int32_t DeployBooks(const std::vector<std::u16string> &Replaceable);
// DeployBooks with the parameters S into the folder Data, until Stopped says so (any thread).
int32_t FetchDeployBooks(const TServiceParams &S, std::u16string_view Data,
                         const std::vector<std::u16string> &Replaceable, const std::function<bool()> &Stopped);
// A new data folder: every file of Folder that the data folder lacks; the names of the files copied.
std::vector<std::u16string> CopyDeployFolder(std::u16string_view Folder);

// The start of every run, the desktop program's and mandolo-cli's alike, once folders and settings are open:
// the kitchen's settings, the web book settings and the service's main page address applied.
void ApplyStartSettings();
// Seeds a new (empty) data folder from the sample data in Deploy, without any talk with the service; true when the
// folder was new (its books from the service are then still to be fetched with DeployBooks, which may replace the
// files named in Seeded).
bool SeedNewDataFolder(std::u16string_view Deploy, std::vector<std::u16string> &Seeded);
