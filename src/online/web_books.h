// Published cookbooks: the web book list merged into the local one (new books offered, newer revisions marked and,
// for active published books, fetched), downloads that keep the person's ratings and comments, and the seeding of
// a new data folder from the service and from the folder "deployz" beside the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t kSeenWebBookSetting = 12, kUpdateSetting = 13;

extern int32_t HighestWebBook; // the newest creation day of a published web book not held here; 0 when none
extern int32_t SeenWebBook;    // setting 12 at start
extern bool AutoUpdate;        // setting 13 bit 0 clear

// Reads SeenWebBook and AutoUpdate from the settings.
void ApplyWebBookSettings();
// Merges the web list into rxBookList (left in memory) and updates active published books when allowed. True when a
// book was downloaded (the books must be loaded again).
bool CheckWebBooks();
// Fetches the book file FileName into the data folder; Line: its new book list line.
bool DownloadBook(std::u16string_view FileName, std::u16string &Line);
// True when the data folder holds no file at all: a first run, to be seeded before anything is loaded.
bool DataFolderIsNew();
// A new data folder: the books the service names in books_deploy.
void DeployBooks();
// A new data folder: every file of Folder that the data folder lacks.
void CopyDeployFolder(std::u16string_view Folder);
