/*
 * Talks to the service at the start of the program in three steps that hand a TStartTalk on.
 * StartTalkRequest copies what the talk needs out of the globals, StartTalkFetch does the network
 * work on its own thread and leaves the results in T, and StartTalkTake puts them into the
 * globals. Only the abort flag is meant to be touched during the fetch, so it must have ended
 * before StartTalkTake runs.
 */
#include "online/start_talk.h"

#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/text_utils.h"
#include "kitchen/cookbooks.h"
#include "online/http.h"
#include "online/service.h"
#include "online/web_books.h"

void StartTalkRequest(TStartTalk &T, bool NewDataFolder, const std::vector<std::u16string> &Replaceable) {
    // True means the test file already filled T.Answer; the empty address tells StartTalkFetch not
    // to ask.
    if (ParamsAddress(0, T.ParamsAddress, T.Answer)) T.ParamsAddress.clear();
    T.Deploy = NewDataFolder;
    T.Replaceable = Replaceable;
    T.UpdateBooks = AutoUpdate;
    // A copy, so the thread does not read rxBookList while the person changes it.
    RxDuplicate(rxBookList, T.LocalBooks);
    T.Cache = CacheFolder();
    T.Data = DataFolder;
    ForceDir(T.Cache);
    // Made here: the talk's thread only reads it.
    UserToken();
}

void StartTalkFetch(TStartTalk &T) {
    HttpUseAbortFlag(&T.Abort);
    HttpSetTimeouts(3, 10);
    HttpSetDeadline(kStartTalkMs);
    T.Reached = T.ParamsAddress.empty() || HttpGetTextRx(T.ParamsAddress, T.Answer, true);
    if (T.Reached && !T.Abort) {
        TServiceParams S;
        ReadServiceParams(T.Answer, S);
        FetchCachePages(S, T.Cache);
        if (T.Deploy) T.Deployed = FetchDeployBooks(S, T.Data, T.Replaceable, [&T] { return T.Abort.load(); });
        if (!S.books_url.empty() && !T.Abort) T.HaveWebBooks = HttpGetRx(S.books_url, T.WebBooks);
        if (T.HaveWebBooks && T.UpdateBooks)
            for (const std::u16string &File : BooksToUpdate(T.LocalBooks, T.WebBooks)) {
                // Staged in the cache; the book itself is replaced only in StartTalkTake.
                const std::u16string Staged = T.Cache + u"update-" + File;
                if (!T.Abort && HttpGetFile(UrlDir(S.books_url) + UrlEncode(File), Staged))
                    T.Updates.emplace_back(File, Staged);
            }
        if (!S.memo_url.empty() && !T.Abort) T.HaveMessages = HttpGetTextRx(S.memo_url, T.Messages, true);
    }
    HttpDone();
}

bool StartTalkTake(TStartTalk &T) {
    KeepUserToken();
    // No page fetch here: the thread has already done it.
    TakeServiceParams(T.Reached, T.Answer, false);
    bool Books = T.Deployed > 0;
    // The list as it is on disk, with the books that came; what the person changed in it meanwhile is stored first.
    if (T.HaveWebBooks && SaveBookList()) {
        LoadBookList();
        // The merge stands before "|| Books", since a true Books in front would skip it.
        Books = MergeWebBooks(T.WebBooks,
                              [&T](const std::u16string &File, std::u16string &Line) {
                                  // Installing empties Staged, so the loop below deletes only
                                  // files that were not used.
                                  for (auto &[Name, Staged] : T.Updates)
                                      if (Name == File && !Staged.empty())
                                          return InstallBook(std::exchange(Staged, std::u16string()), File, Line);
                                  return false;
                              }) ||
                Books;
    }
    // A revision fetched for a book that is no longer to be updated is not kept.
    for (const auto &[Name, Staged] : T.Updates)
        if (!Staged.empty()) DeleteFileForce(Staged);
    if (T.HaveMessages)
        TakeMessages(T.Messages);
    else
        LoadCachedMessages();
    return Books;
}
