/*
 * Answers the commands that talk to the online service. OnlineCommand claims a command by its
 * words, decides whether it changes the data folder, opens the kitchen accordingly, lets one
 * function do the work and closes the kitchen again. The functions return an exit status and share
 * global state: the service calls leave their results in lists such as rxMessages and rxBookList,
 * and their errors in LastError.
 */
#include "cli/online_commands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/kitchen_commands.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/shop_list.h"
#include "online/cloud_mail.h"
#include "online/http.h"
#include "online/service.h"
#include "online/web_books.h"
#include "records/rx_files.h"

namespace {

std::string U8(std::u16string_view S) {
    return TextToUtf8(S);
}

int Params(const TArgs &W) {
    int64_t Force = 0;
    // ParseNumber is reached only when there are four words, so W[2] and W[3] exist. Without
    // --force, Force stays 0, the same value BooksDownload loads with.
    if (!(W.size() == 2 || (W.size() == 4 && W[2] == u"--force" && ParseNumber(W[3], 0, 1000000, Force))))
        return Usage("service params [--force N]");
    // The result is kept for later: the filled values are printed even when loading failed, and
    // only then does the failure set the status.
    const bool Ok = LoadServiceParams(static_cast<int32_t>(Force));
    const TServiceParams &S = ServiceParams;
    const std::pair<const char *, const std::u16string *> Rows[] = {
        {"help_url", &S.help_url},         {"slist_rx_url", &S.slist_rx_url}, {"slist_htm_url", &S.slist_htm_url},
        {"mail_url", &S.mail_url},         {"books_url", &S.books_url},       {"pub_path", &S.pub_path},
        {"pub1_file", &S.pub1_file},       {"pub1_time", &S.pub1_time},       {"pub2_file", &S.pub2_file},
        {"books_deploy", &S.books_deploy}, {"memo_url", &S.memo_url}};
    for (const auto &[Name, Value] : Rows)
        if (!Value->empty()) std::printf("%s\t%s\n", Name, Escape(Value->c_str()).c_str());
    if (!Ok) return Fail(LastError);
    return 0;
}

int Messages(const TArgs &W) {
    int64_t Delete = 0;
    // Ids from -3 up are accepted, as the help text gives -3 the meaning "all messages". Without
    // --delete, 0 is passed on, and the list is printed either way.
    if (!(W.size() == 1 || (W.size() == 3 && W[1] == u"--delete" && ParseNumber(W[2], -3, INT32_MAX, Delete))))
        return Usage("messages [--delete ID]");
    LoadMessages(static_cast<int32_t>(Delete));
    for (int32_t I = 0; I < RxCount(rxMessages, 0); ++I)
        std::printf("%u\t%s\n", RxLineId(rxMessages, I), U8(TextStr(RxLineAt(rxMessages, I))).c_str());
    return 0;
}

// Each line of the merged list: local, available (new when published after the last seen one) or update.
int BooksWeb() {
    CheckWebBooks();
    for (int32_t I = 0; I < RxCount(rxBookList, 0); ++I) {
        const TTextPtr L = RxLineAt(rxBookList, I);
        const int32_t Flags = FieldInt(L, 0);
        // Only a published book is new: the newest-book count leaves the others out as well.
        const bool New = (Flags & blReadOnly) && static_cast<int32_t>(FieldFloat(L, 5)) > SeenWebBook;
        // The order of the tests matters, since flags can be set together: a local book with an
        // update prints "update", and a local one is never "new". With SeenWebBook 5, a published
        // book whose field 5 is 6 is new; 5.9 is cut to 5 and stays "available".
        const char *State = Flags & blUpdate ? "update" : Flags & blLocal ? "local" : New ? "new" : "available";
        std::printf("%s\t%s\t%s\t%s\n", State, U8(FieldStr(L, 1)).c_str(), U8(FieldStr(L, 2)).c_str(),
                    U8(FieldStr(L, 4)).c_str());
    }
    if (HighestWebBook > 0) std::printf("nieuwste webboek\t%d\n", HighestWebBook);
    return 0;
}

int BooksDownload(const std::u16string &FileName) {
    // The service parameters are loaded before the download is asked for, and a failure stops the
    // command before the book list is touched.
    if (!LoadServiceParams(0)) return Fail(LastError);
    std::u16string Line;
    if (!DownloadBook(FileName, Line)) return Fail(LastError);
    LoadBookList();
    bool Replaced = false;
    // The search stops at the first line whose field 1 is the file name, and that line is replaced
    // in its place. A book not yet on the list gets a new line.
    for (int32_t I = 0; I < RxCount(rxBookList, 0) && !Replaced; ++I)
        if (FieldStr(RxLineAt(rxBookList, I), 1) == FileName) {
            RxReplaceLine(rxBookList, std::u16string_view(Line), I, -1, -1);
            Replaced = true;
        }
    if (!Replaced) RxAddLine(rxBookList, Line, 0);
    // Saving here, ahead of the success line, means "downloaded" is printed only once both the
    // book and the list are stored.
    if (!RxSave(rxBookList, DataFolder + u"booklist.rx", true)) return Fail(LastError);
    std::printf("downloaded\t%s\n", U8(FileName).c_str());
    return 0;
}

int Mail(const TArgs &W) {
    static const char Form[] = "mail BESTAND --to ADRES [--subject TEKST] --kind 1|2|3|4";
    if (W.size() < 2) return Usage(Form);
    int64_t Kind = 0;
    for (size_t I = 2; I < W.size(); ++I) {
        if (I + 1 >= W.size()) return Usage(Form);
        if (W[I] == u"--to")
            MailTo = W[++I];
        else if (W[I] == u"--subject")
            MailSubject = W[++I];
        else if (W[I] == u"--kind" && ParseNumber(W[I + 1], 1, 4, Kind))
            ++I;
        else
            return Usage(Form);
    }
    // Kind is still 0 only when --kind was not given, because ParseNumber accepts just 1 to 4. The
    // subject may be left out.
    if (MailTo.empty() || Kind == 0) return Usage(Form);
    const std::u16string File = AbsolutePath(W[1]);
    if (!FileExists(File)) return Fail(u"bestand bestaat niet: " + W[1]);
    return MailDocument(File, u"", static_cast<int32_t>(Kind)) ? 0 : 1;
}

} // namespace

int OnlineCommand(const TArgs &W, bool &Handled) {
    const std::u16string &C = W[0];
    // A bare "books" is not claimed here and goes on to KitchenCommand. With a second word it is
    // claimed, so an unknown one ends in the usage line below.
    const bool Books = C == u"books" && W.size() > 1;
    Handled = (C == u"service" && W.size() > 1 && W[1] == u"params") || C == u"messages" || Books || C == u"cloud" ||
              C == u"mail";
    if (!Handled) return 0;
    // What writes into the data folder holds its lock: downloaded books, the book list, the list sent to the cloud.
    const bool Changes = (Books && (W[1] == u"download" || W[1] == u"web")) || (C == u"cloud" && W.size() == 1);
    const TKitchenUse Use = Changes ? kuChange : kuRead;
    TTerminalUi Ui;
    // Closing with kuRead, even for a changing command, is deliberate: the kitchen did not open,
    // so nothing may be saved.
    if (!OpenKitchen(Ui, Use)) return CloseKitchen(1, kuRead);
    int Status;
    if (C == u"service")
        Status = Params(W);
    else if (C == u"messages")
        Status = Messages(W);
    else if (Books && W[1] == u"web" && W.size() == 2)
        Status = BooksWeb();
    else if (Books && W[1] == u"download" && W.size() == 3)
        Status = BooksDownload(W[2]);
    else if (Books)
        Status = Usage("books | books web | books download BESTANDSNAAM");
    else if (C == u"cloud" && W.size() == 2 && W[1] == u"ticks") {
        // What the phones ticked off on the list sent last: the lines of the list as it is now that they name,
        // product and amount, one line each.
        Status = FetchPhoneTicks() ? 0 : Fail(LastError);
        if (Status == 0) {
            // BoughtOnPhone takes an index into rxShopList, so the list must be up to date before
            // the loop. A kept list only gets its areas refreshed; any other is computed.
            if (ShopListKept)
                RefreshListAreas();
            else
                ComputeShopList();
            std::vector<std::string> Bought;
            for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
                if (BoughtOnPhone(I))
                    Bought.push_back(U8(FieldStr(RxLineAt(rxShopList, I), slName) + u"\t" +
                                        FieldStr(RxLineAt(rxShopList, I), slText)));
            // The lines sort by product and then amount, as bytes. The tab sorts below letters, so
            // "melk" with its amount comes before "melkpoeder".
            std::sort(Bought.begin(), Bought.end());
            for (const std::string &Line : Bought)
                std::printf("%s\n", Line.c_str());
        }
    } else if (C == u"cloud") {
        if (W.size() != 1)
            Status = Usage("cloud | cloud ticks");
        else if (!UploadShopList(false))
            Status = Fail(LastError);
        else {
            Status = 0;
            // The address last, alone on its line, for a script to take.
            std::printf("De boodschappenlijst staat in de cloud.\n");
            if (!CloudListAddress.empty()) std::printf("%s\n", U8(CloudListAddress).c_str());
        }
    } else
        Status = Mail(W);
    // Usage errors and failed commands pass here too, so a lock taken above is released in each
    // case. For a changing command a failed save turns the status into 1, hence the assignment.
    Status = CloseKitchen(Status, Use);
    HttpDone();
    return Status;
}
