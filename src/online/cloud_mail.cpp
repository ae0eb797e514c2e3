/*
 * Sends the shopping list, pages and dishes to the service and reads back what the phones ticked
 * off. Each action loads the service addresses first, posts through the http functions and counts
 * as done only when the reply holds #ok#. Upload and ticks are tied by the list version: an
 * accepted upload stores it in the settings, and ticks are taken only when the service names that
 * same version. Failures travel in LastError, which is shown here or left to the caller.
 */
#include "online/cloud_mail.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "documents/builders.h"
#include "documents/html.h"
#include "documents/html_template.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "foundation/wait_tick.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/shop_list.h"
#include "online/http.h"
#include "online/service.h"
#include "records/rx_memory.h"

// Written only by a successful upload, so a failed one leaves the former address standing.
std::u16string CloudListAddress;

namespace {

// The name under which the service keeps this user's list (per user, so one name for everyone).
constexpr char16_t kListName[] = u"sldata";

// Joins the clock in milliseconds and 16 random bits, both in hex: 1000 ms and a random 0x12345
// give "3e8-2345". The random part keeps lists made in the same millisecond apart.
std::u16string NewListVersion() {
    const auto Ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::random_device R;
    char Text[32];
    std::snprintf(Text, sizeof Text, "%llx-%04x", static_cast<unsigned long long>(Ms), R() & 0xffff);
    return Utf8ToText(Text);
}

// Empties the half-made page in HtmlOut even when nothing is shown. Code 9 and developer mode show
// LastError alone; otherwise a general message comes before the reason.
void UploadFailed(bool Show) {
    HtmlOut.clear();
    if (!Show) return;
    if (DeveloperMode || LastErrorCode == 9) {
        UserInterface().ShowError(LastError);
    } else {
        // Copied first, so that the second message gives the upload's reason whatever showing the
        // first does to LastError.
        const std::u16string Reason = LastError;
        UserInterface().ShowError(u"Upload error");
        UserInterface().ShowError(Reason);
    }
}

} // namespace

bool UploadShopList(bool ShowMessages) {
    if (!LoadServiceParams(0)) {
        if (ShowMessages) UserInterface().ShowError(LastError);
        return false;
    }
    ClearError();
    const TServiceParams &S = ServiceParams;
    if (S.slist_htm_url.empty()) {
        LastError = u"Service momenteel niet beschikbaar!";
        UploadFailed(ShowMessages);
        return false;
    }
    // The list file is optional, but when it has an address its failure ends the upload before the
    // page is built.
    if (!S.slist_rx_url.empty()) {
        if (!SaveListFile() ||
            !HttpPostNamed(S.slist_rx_url, DataFolder + u"sldata.rx", std::u16string(kListName) + u".rx")) {
            UploadFailed(ShowMessages);
            return false;
        }
    }
    BuildListView();
    // Every list sent is a version of its own: the phones keep their ticks apart per version.
    const std::u16string Previous = ListVersion;
    // Set before rendering, so that page and stored version belong together; a failure below puts
    // the previous one back.
    ListVersion = NewListVersion();
    RenderShopList(GetTemplate(u"slist_cloud"));
    const std::u16string Page = DataFolder + u"sldata.htm";
    std::u16string Reply;
    // HttpPostForm returning true only means the transfer worked; CheckReply decides whether the
    // service accepted the page.
    if (!SaveHtml(HtmlOut, Page) ||
        !HttpPostForm(S.slist_htm_url, Page, u"fname1\x02" + std::u16string(kListName) + u".htm", Reply) ||
        !CheckReply(Reply)) {
        ListVersion = Previous;
        UploadFailed(ShowMessages);
        return false;
    }
    // Stored only after acceptance, because FetchPhoneTicks compares the service's answer with it.
    // Ticks fetched for the earlier list go at the same time.
    SetSettingText(ListVersion, kListVersionSetting, 0);
    PhoneBought.clear();
    // The service may name the address where the page can be opened.
    size_t From = Reply.find(u"#ok#") + 4;
    // CheckReply has already found #ok#, so From is valid: "#ok# abc" starts at 4 and moves to 5.
    // A bare "#ok#" leaves From at the end, which gives an empty address.
    while (From < Reply.size() && Reply[From] == u' ')
        ++From;
    CloudListAddress = TrimmedStr(Reply.substr(From).c_str());
    HtmlOut.clear();
    if (ShowMessages) UserInterface().ShowInfo(CloudListMessage());
    return true;
}

// Reads the ticks from the address the page is posted to. PhoneBought is replaced only after every
// check has passed, so a failure keeps the ticks fetched before.
bool FetchPhoneTicks() {
    if (!LoadServiceParams(0)) return false;
    ClearError();
    if (ServiceParams.slist_htm_url.empty()) {
        LastError = u"Service momenteel niet beschikbaar!";
        return false;
    }
    std::string Body;
    if (!HttpGet(ServiceParams.slist_htm_url, Body, kSmallAnswer)) return false;
    nlohmann::json T;
    std::u16string Why;
    // The order matters: presence and type are tested before use, since get<std::string> throws on
    // another type. "late" is not required.
    if (!ReadJson(Body, T, Why, kTicksJsonCaps) || !T.is_object() || !T.contains("list") || !T["list"].is_string() ||
        !T.contains("items") || !T["items"].is_object()) {
        LastError = u"De service kent geen afgevinkte artikels.";
        return false;
    }
    const std::u16string Sent = TextStr(GetSettingText(kListVersionSetting, 0));
    // Without the test for empty, an empty "list" in the answer would match when no version was
    // ever stored.
    if (Sent.empty() || Utf8ToText(T["list"].get<std::string>()) != Sent) {
        LastError = u"Op de telefoon staat een andere lijst dan de laatst verstuurde.";
        return false;
    }
    PhoneBought.clear();
    // Ticks of this list, and those of an earlier list that a phone could send only after this one was made (it was
    // in the shop without a network): they name the lines by their ids, which this list's lines share.
    for (const char *Part : {"items", "late"}) {
        if (!T.contains(Part) || !T[Part].is_object()) continue;
        for (const auto &[Key, Item] : T[Part].items()) {
            // Only the JSON boolean true counts; 1 or "true" is passed over.
            if (!Item.is_object() || !Item.contains("done") || Item["done"] != true) continue;
            if (Key.starts_with("m:") || Key.starts_with("add:")) continue;
            PhoneBought.push_back(Utf8ToText(Key));
        }
    }
    return true;
}

std::u16string CloudListMessage() {
    std::u16string Text = u"De boodschappenlijst staat in de cloud.";
    if (!CloudListAddress.empty()) Text += u"\r\nOp de telefoon: " + CloudListAddress;
    return Text;
}

std::vector<std::u16string> MailHistory() {
    std::vector<std::u16string> List;
    const std::u16string Text = TextStr(GetSettingText(kMailHistorySetting, 0));
    // Empty items are skipped, so a caller can take the front of a non-empty list as an address.
    for (int32_t K = 0, N = Text.empty() ? 0 : ItemCount(Text.c_str(), 0); K < N; ++K) {
        std::u16string A = ItemStr(Text.c_str(), 0, K);
        if (!A.empty()) List.push_back(std::move(A));
    }
    return List;
}

void RememberRecipient(std::u16string_view Address) {
    std::vector<std::u16string> List = MailHistory();
    // Removing before inserting keeps an address from appearing twice: a, b, c with b becomes b,
    // a, c. The match is exact, so another letter case is another address. An eighth entry drops
    // the oldest.
    List.erase(std::remove(List.begin(), List.end(), Address), List.end());
    List.insert(List.begin(), std::u16string(Address));
    if (List.size() > 7) List.resize(7);
    std::u16string Text;
    for (const std::u16string &A : List) {
        if (!Text.empty()) Text.push_back(kItemSep);
        Text += A;
    }
    SetSettingText(Text, kMailHistorySetting, 0);
}

bool MailDocument(std::u16string_view FileName, std::u16string_view Name, int32_t Kind) {
    if (!LoadServiceParams(0)) {
        UserInterface().ShowError(LastError);
        return false;
    }
    if (ServiceParams.mail_url.empty()) {
        UserInterface().ShowError(u"Service niet beschikbaar!");
        return false;
    }
    static const char16_t *const Words[] = {u"", u"Shoplijst", u"Planning", u"Gerecht", u"Gerecht"};
    // Clamping only guards the table lookup; the mail type sent below is Kind as given.
    const std::u16string Word = !Name.empty() ? std::u16string(Name) : Words[std::clamp(Kind, 0, 4)];
    std::u16string To, Subject = u"Mandolo: " + Word;
    const std::vector<std::u16string> History = MailHistory();
    if (!History.empty()) To = History.front();
    // Sent from the question itself: a failure says why and leaves the question open with what was typed.
    const auto Send = [&](const std::u16string &Address, const std::u16string &About) {
        // \x02 parts a field's name from its value and \x01 parts the fields, the layout
        // HttpPostForm splits again.
        std::u16string Fields =
            u"mailtype\x02" + IntStrNZ(Kind) + u"\x01mailto\x02" + Address + u"\x01subject\x02" + About;
        // The literal is broken after \x01 because f is a hex digit: in one piece the escape would
        // read as \x01f.
        if (!Name.empty())
            Fields += u"\x01"
                      u"fname1\x02" +
                      std::u16string(Name) + ExtractFileExt(FileName);
        std::u16string Reply;
        // An address enters the history only once the service has accepted the mail.
        if (HttpPostForm(ServiceParams.mail_url, FileName, Fields, Reply) && CheckReply(Reply)) {
            RememberRecipient(Address);
            return true;
        }
        LastError = u"Fout bij verzenden van mail: " + (LastError.empty() ? u"onbekende fout" : LastError);
        return false;
    };
    // The window asks again for an empty address ("Ongeldig email adres"); what comes back has one.
    if (!UserInterface().AskAndSendMail(History, To, Subject, Send)) return false;
    UserInterface().ShowInfo(u"Mail verzonden");
    return true;
}

// Exports the dish to a temporary file and mails that; id 0 returns false without a message.
bool ForwardDish(uint32_t DishId) {
    if (DishId == 0) return false;
    std::u16string File;
    if (!TempPageName(u"Gerecht.drx", File) || !ExportDish(DishId, File)) {
        UserInterface().ShowError(LastError);
        return false;
    }
    const TTextPtr Dish = FindDish(DishId);
    std::u16string Name = FieldStr(Dish, dsName);
    // A dish name that cannot serve unchanged as a file name is dropped: no fname1 is sent, and
    // the subject word becomes "Gerecht".
    if (CleanFileName(Name) != Name) Name.clear();
    const bool Ok = MailDocument(File, Name, 4);
    // Sending happens inside the question, so the file is no longer needed here, whether it was
    // mailed or not.
    DeleteFileForce(File);
    return Ok;
}

// The document hook carries no name, so its subject word comes from the kind.
void InstallOnlineDocuments() {
    MailDocumentHook = [](std::u16string_view FileName, int32_t Kind) { return MailDocument(FileName, u"", Kind); };
    UploadShopListHook = [](bool Show) { return UploadShopList(Show); };
}
