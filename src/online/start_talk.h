// The talk with the service at every start, in two halves so that the window never waits for it. StartTalkFetch
// runs on a thread of its own and touches none of the program's data: it fetches the parameters, the news pages into
// the cache, a new data folder's books from the service into the data folder (files the program has not read), the
// web book list with the newer revisions of active published books (into the cache) and the messages. StartTalkTake
// takes what came, on the program's own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/rx_memory.h"

struct TStartTalk {
    // What to fetch (StartTalkRequest).
    std::u16string ParamsAddress; // empty: wad_test.txt gave the answer itself
    bool Deploy = false;          // a new data folder: the books the service hands out
    std::vector<std::u16string> Replaceable;
    bool UpdateBooks = false; // newer revisions of active published books are fetched
    TRxP LocalBooks;          // the book list as the talk started
    std::u16string Cache, Data;
    std::atomic<bool> Abort{false}; // set to stop the talk; its transfers end within a second
    // What came (StartTalkFetch).
    bool Reached = false;
    TRxP Answer;
    int32_t Deployed = 0;
    bool HaveWebBooks = false;
    TRxP WebBooks;
    std::vector<std::pair<std::u16string, std::u16string>> Updates; // book file, the file its new revision lies in
    bool HaveMessages = false;
    TRxP Messages;
};

// Fills in what to fetch (program's thread): NewDataFolder with the sample files it was seeded with (Replaceable).
void StartTalkRequest(TStartTalk &T, bool NewDataFolder, const std::vector<std::u16string> &Replaceable);
// Fetches, with short waits and one deadline for the whole talk (any thread).
void StartTalkFetch(TStartTalk &T);
// Takes what came (program's thread): the parameters (their messages shown, an end of the run carried out), the web
// book list merged and the fetched revisions installed, the messages. True when books came: the kitchen is to be
// read again.
bool StartTalkTake(TStartTalk &T);
