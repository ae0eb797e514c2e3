#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/settings.h"
#include "foundation/xbuzz.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "kitchen/planning.h"
#include "kitchen/recipe_archives.h"
#include "online/cloud_mail.h"
#include "online/http.h"
#include "online/recipe_sources.h"
#include "online/service.h"
#include "online/web_books.h"
#include "recording_ui.h"
#include "records/rx_files.h"
#include "servers.h"
#include "test_folder.h"
#include "test_text.h"

namespace fs = std::filesystem;

namespace {

class TMailUi : public TRecordingUi {
public:
    std::u16string To = u"kok@example.nl", Subject;
    std::u16string Proposed;
    bool AskMail(const std::vector<std::u16string> &, std::u16string &T, std::u16string &S) override {
        Proposed = S;
        T = To;
        if (!Subject.empty()) S = Subject;
        return !To.empty();
    }
};

// A program folder, a data folder and a service root under the test folder; the stand-in service is started by
// the tests that need it.
class Online : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        ProgramFolder = Path("prog/");
        DataFolder = Path("data/");
        ForceDir(ProgramFolder), ForceDir(DataFolder);
        fs::create_directories(Path8("root/books"));
        fs::create_directories(Path8("root/pub"));
        ServiceParams = {};
        ParamsLoaded = false;
        rxMessages = {};
        SetUserInterface(&Ui);
        HttpSetTimeouts(10, 30);
        SetSettingText(u"", kMailHistorySetting, 0);
    }
    void TearDown() override {
        SetUserInterface(nullptr);
        SetXBuzzHooks({});
        TestFolder::TearDown();
    }
    void Start(const std::string &Params) {
        Write("root/params.txt", Params);
        Service = std::make_unique<TServiceProcess>(Path8("root"));
        ASSERT_GT(Service->Port, 0);
        SetSettingText(Service->Url("wad.php"), kServiceUrlSetting, 0);
    }
    static std::string Standard() {
        return "slist_rx_url={base}cloud.php\nslist_htm_url={base}cloud.php\nmail_url={base}mail.php\n"
               "books_url={base}books/booklist.rx\nmemo_url={base}memo.php\npub_path={base}pub\n";
    }
    // The sample cookbook as a published book of revision Revision, in the service's folder or the data folder.
    void Book(const std::string &Target, int Revision, const char *FirstDishName = nullptr) {
        TRxP B;
        ASSERT_TRUE(RxLoad(B, Utf8ToText(std::string(MANDOLO_DEPLOYZ) + "/Kookboek.brx")));
        const int32_t H = RxFindIndex(B, 1, 0);
        RxReplaceLine(B, u"1", H, 2, -1);                                                      // read-only: published
        RxReplaceLine(B, std::u16string_view(Utf8ToText(std::to_string(Revision))), H, 8, -1); // revision
        if (FirstDishName) RxReplaceLine(B, T(FirstDishName), RxFindIndex(B, 2, 0), 1, -1);
        ASSERT_TRUE(RxSave(B, Path(Target), true));
    }

    TMailUi Ui;
    std::unique_ptr<TServiceProcess> Service;
};

TEST(Reply, CheckReply) {
    const std::tuple<const char16_t *, bool, int32_t, const char *> Cases[] = {
        {u"Mail sent #ok#", true, 0, ""},
        {u"#12#  Quota", false, 12, "Quota"},
        {u"#x# bad", false, 0, "#x# bad"},
        {u"", false, 0, "Undefined error"},
        {u"fout #9# Lijst te groot #3# x", false, 9, "Lijst te groot #3# x"},
        {u"#0# nul", false, 0, "#0# nul"},
    };
    for (const auto &[Reply, Ok, Code, Text] : Cases) {
        LastErrorCode = 0;
        EXPECT_EQ(CheckReply(Reply), Ok) << U8(std::u16string_view(Reply));
        EXPECT_EQ(LastErrorCode, Code);
        EXPECT_EQ(U8(LastError), Text);
    }
}

TEST_F(Online, GetFileReplacesOnlyOnSuccess) {
    Write("data/a.txt", "old");
    {
        TRawServer Missing(TRawServer::Fixed, 404, "no");
        EXPECT_FALSE(HttpGetFile(Missing.Url(), Path("data/a.txt")));
    }
    EXPECT_EQ(Read("data/a.txt"), "old");
    EXPECT_FALSE(FileExists(Path("data/a.txt.tmp")));
    TRawServer Good(TRawServer::Fixed, 200, "new");
    EXPECT_TRUE(HttpGetFile(Good.Url(), Path("data/a.txt")));
    EXPECT_EQ(Read("data/a.txt"), "new");
}

TEST_F(Online, FormStopsAtAnEmptyFieldName) {
    Start(Standard()); // the service that hands out the user's token
    TRawServer Echo(TRawServer::Echo);
    Write("data/list.htm", "<p>lijst</p>");
    std::u16string Reply;
    EXPECT_TRUE(HttpPostForm(Echo.Url("mail.php"), Path("data/list.htm"), T("mailtype²1¹²verborgen¹subject²x"), Reply));
    EXPECT_NE(Echo.Received.find("name=\"mailtype\""), std::string::npos);
    EXPECT_EQ(Echo.Received.find("verborgen"), std::string::npos);
    EXPECT_EQ(Echo.Received.find("subject"), std::string::npos);
    EXPECT_NE(Echo.Received.find("name=\"file1\"; filename=\"list.htm\""), std::string::npos);
    ASSERT_EQ(UserToken().size(), 32u);
    EXPECT_NE(Echo.Received.find(std::string(kUserHeader) + ": " + UserToken()), std::string::npos);
    EXPECT_FALSE(HttpPostForm(Echo.Url(), Path("data/geen.htm"), u"", Reply));
    EXPECT_EQ(U8(LastError), "Post file not found: " + Path8("data/geen.htm"));
}

TEST_F(Online, HostsThatMisbehave) {
    HttpSetTimeouts(2, 2);
    std::vector<std::u16string> Lines;
    {
        TRawServer Silent(TRawServer::Silent);
        const auto Start = std::chrono::steady_clock::now();
        EXPECT_FALSE(HttpGetLines(Silent.Url(), Lines, true));
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(8));
        EXPECT_EQ(U8(LastError), "Time-out: 127.0.0.1:" + std::to_string(Silent.Port) + " antwoordde niet op tijd");
    }
    // Every failure of a transfer is told in the person's words, with the host it was for.
    const std::string Closed = getenv("MANDOLO_SERVICE");
    EXPECT_FALSE(HttpGetLines(Utf8ToText(Closed + "wad.php"), Lines, true));
    EXPECT_EQ(U8(LastError),
              "Geen verbinding met " + Closed.substr(7, Closed.size() - 8) + ": daar antwoordt geen server");
    EXPECT_FALSE(HttpGetLines(u"http://geen-server.invalid/x", Lines, true));
    EXPECT_EQ(U8(LastError), "Server niet gevonden: geen-server.invalid (klopt het adres, en is er een netwerk?)");
    TRawServer Endless(TRawServer::Endless);
    EXPECT_FALSE(HttpGetLines(Endless.Url(), Lines, true));
    EXPECT_EQ(U8(LastError), "Antwoord te groot (meer dan 1024 KB)");
    // An abort asked for during a download stops it and leaves no file.
    TXBuzzHooks H;
    H.Label = [](std::u16string_view, int32_t) { XBuzzAbort = true; };
    SetXBuzzHooks(H);
    XBuzzAbort = false;
    EXPECT_FALSE(HttpGetFile(Endless.Url(), Path("data/big.brx")));
    EXPECT_EQ(U8(LastError), "Afgebroken");
    EXPECT_FALSE(FileExists(Path("data/big.brx")) || FileExists(Path("data/big.brx.tmp")));
    XBuzzAbort = false;
    TRawServer Refusing(TRawServer::Fixed, 200, "#9# Geen toegang");
    std::u16string Reply;
    EXPECT_TRUE(HttpPostForm(Refusing.Url(), u"", T("a²b"), Reply));
    EXPECT_FALSE(CheckReply(Reply));
    EXPECT_EQ(LastErrorCode, 9);
}

TEST_F(Online, ParametersLastLineWinsAndMessages) {
    Start(Standard() + "mail_url=x\nmail_url y\nmess=Welkom, tot ziens\npub1_file=a.htm,b.htm\npub1_time=5\n");
    Write("root/pub/a.htm", "<p>a</p>");
    Write("root/pub/b.htm", "<p>b</p>");
    ASSERT_TRUE(LoadServiceParams(0));
    EXPECT_EQ(U8(ServiceParams.mail_url), "y");
    ASSERT_EQ(Ui.Infos.size(), 1u);
    EXPECT_EQ(std::count(Ui.Infos[0].begin(), Ui.Infos[0].end(), u'\n'), 1);
    EXPECT_TRUE(FileExists(CacheFolder() + u"a.htm") && FileExists(CacheFolder() + u"b.htm"));
    std::u16string Page;
    EXPECT_TRUE(NextPubPage(Page));
    EXPECT_EQ(Page, CacheFolder() + u"a.htm");
    EXPECT_EQ(PubCountdown, 5);
    EXPECT_TRUE(NextPubPage(Page));
    EXPECT_EQ(Page, CacheFolder() + u"b.htm");
    EXPECT_EQ(PubCountdown, 5);
    // Without a connection: the cached page names and messages.
    Write("root/messages.txt", "1 Welkom\n7 Nieuw boek\n");
    LoadMessages(0);
    EXPECT_EQ(RxCount(rxMessages, 0), 2);
    LoadMessages(1);
    EXPECT_EQ(RxCount(rxMessages, 0), 1);
    EXPECT_EQ(RxLineId(rxMessages, 0), 7u);
    SetSettingText(u"", kServiceUrlSetting, 0); // the program's closed port
    ServiceParams = {};
    EXPECT_FALSE(LoadServiceParams(1));
    EXPECT_EQ(U8(LastError), "Geen server toegang!");
    EXPECT_EQ(U8(ServiceParams.pub1_file), "a.htm¹b.htm");
    EXPECT_TRUE(NextPubPage(Page));
    rxMessages = {};
    LoadMessages(0);
    EXPECT_EQ(RxCount(rxMessages, 0), 1);
}

TEST_F(Online, PageRotationTimes) {
    ServiceParams.pub1_file = T("a.htm¹b.htm");
    std::u16string Page;
    NextPubPage(Page);
    EXPECT_EQ(PubCountdown, 10);
    ServiceParams.pub1_time = T("0¹7");
    PubIndex = PubTimeIndex = 0;
    NextPubPage(Page);
    EXPECT_EQ(PubCountdown, 1);
    NextPubPage(Page);
    EXPECT_EQ(PubCountdown, 7);
    ServiceParams.pub1_file = u"a.htm";
    NextPubPage(Page);
    EXPECT_EQ(PubCountdown, 99999);
    ServiceParams.pub1_file.clear();
    EXPECT_FALSE(NextPubPage(Page));
}

TEST_F(Online, TestFileOverride) {
    SetSettingText(u"", kServiceUrlSetting, 0); // the program's closed port
    Write("prog/wad_test.txt", "mail_url=http://test/mail.php\nbooks_url=http://test/books/list.rx\n");
    EXPECT_TRUE(LoadServiceParams(0));
    EXPECT_EQ(U8(ServiceParams.mail_url), "http://test/mail.php");
    EXPECT_TRUE(Ui.Infos.empty());
    // With webwad the script named there is asked instead.
    Write("prog/wad_test.txt", "webwad=wad_test.php\n");
    EXPECT_FALSE(LoadServiceParams(1));
    ASSERT_EQ(Ui.Infos.size(), 1u);
    EXPECT_EQ(U8(Ui.Infos[0]), "Use of " + std::string(std::getenv("MANDOLO_SERVICE")) + "wad_test.php");
}

TEST_F(Online, UnsafeNamesFromTheServiceAreSkipped) {
    Start(Standard() + "books_deploy=../evil.brx,sub/x.brx,Kookboek.brx\npub1_file=../../etc/page.htm,ok.htm\n");
    Write("root/pub/ok.htm", "<p>ok</p>");
    Book("root/books/Kookboek.brx", 46001);
    EXPECT_EQ(DeployBooks({}), 1);
    EXPECT_TRUE(FileExists(Path("data/Kookboek.brx")));
    EXPECT_FALSE(FileExists(Path("evil.brx")) || FolderExists(Path("data/sub")));
    EXPECT_FALSE(FileExists(Path("etc/page.htm")));
    EXPECT_TRUE(FileExists(CacheFolder() + u"ok.htm"));
    std::u16string Line;
    EXPECT_FALSE(DownloadBook(u"../evil.brx", Line));
    // The service refuses a stored name with path parts.
    Write("data/x.htm", "x");
    EXPECT_FALSE(HttpPostNamed(Service->Url("cloud.php"), Path("data/x.htm"), u"../x.htm"));
    EXPECT_EQ(LastErrorCode, 3);
}

TEST_F(Online, NewDataFolderIsSeeded) {
    Start(Standard() + "books_deploy=Kookboek.brx\n");
    Book("root/books/Kookboek.brx", 46001);
    fs::create_directories(Path8("deploy"));
    Write("deploy/Cat.txt", "Soep\n");
    Write("deploy/Kookboek.brx", "the sample's copy, until the service's edition is here");
    // The sample data at once, without the service; its books come in the busy window and replace the sample's.
    std::vector<std::u16string> Seeded;
    ASSERT_TRUE(SeedNewDataFolder(Path("deploy/"), Seeded));
    EXPECT_EQ(Read("data/Cat.txt"), "Soep\n");
    EXPECT_EQ(Read("data/Kookboek.brx"), "the sample's copy, until the service's edition is here");
    EXPECT_EQ(DeployBooks(Seeded), 1);
    TRxP B;
    EXPECT_TRUE(OpenBook(B, Path("data/Kookboek.brx")));
    // A folder in use is not seeded again, and a book the person already has is not replaced.
    EXPECT_FALSE(SeedNewDataFolder(Path("deploy/"), Seeded));
    EXPECT_TRUE(Seeded.empty());
    Write("data/Kookboek.brx", "mine");
    EXPECT_EQ(DeployBooks({}), 0);
    EXPECT_EQ(Read("data/Kookboek.brx"), "mine");
    EXPECT_TRUE(CopyDeployFolder(Path("geen/")).empty()); // a missing folder is no error
}

TEST_F(Online, UpdatesKeepRatingsAndComments) {
    Start(Standard());
    Book("data/Kookboek.brx", 46000);
    Book("root/books/Kookboek.brx", 46100, "Erwtensoep nieuw");
    Book("root/books/Nieuw.brx", 46200);
    LoadAllBooks();
    const uint32_t Dish = ResolveDish(T("¹¹¹46000.5¹1").c_str());
    ASSERT_NE(Dish, 0u);
    RxReplaceLine(rxDishes, u"4", RxFindIndex(rxDishes, Dish, 0), dsRating, -1);
    RxAddLine(rxDishComments, u"Met roggebrood", Dish);
    MarkBookModified(RxItemInt(rxDishes, RxFindIndex(rxDishes, Dish, 0), dsBook, -1), false);
    SaveModifiedBooks();
    AutoUpdate = true;
    SeenWebBook = 0;
    CheckWebBooks();
    // The other published book is offered and counts as new.
    EXPECT_EQ(HighestWebBook, 46000);
    bool Offered = false;
    for (int32_t I = 0; I < RxCount(rxBookList, 0); ++I)
        Offered = Offered || (FieldStr(RxLineAt(rxBookList, I), 1) == u"Nieuw.brx" &&
                              !(FieldInt(RxLineAt(rxBookList, I), 0) & blLocal));
    EXPECT_TRUE(Offered);
    LoadAllBooks();
    const uint32_t After = ResolveDish(T("¹¹¹46000.5¹1").c_str());
    ASSERT_NE(After, 0u);
    const TTextPtr Line = RxFindLine(rxDishes, After, 0);
    EXPECT_EQ(U8(FieldStr(Line, dsName)), "Erwtensoep nieuw");
    EXPECT_EQ(FieldInt(Line, dsRating), 4);
    EXPECT_EQ(U8(TextStr(RxFindLine(rxDishComments, After, 0))), "Met roggebrood");
    // Downloading it renames the download into place.
    std::u16string NewLine;
    EXPECT_TRUE(DownloadBook(u"Nieuw.brx", NewLine));
    EXPECT_TRUE(FileExists(Path("data/Nieuw.brx")));
    EXPECT_FALSE(FileExists(Path("data/download.tmp")));
    EXPECT_EQ(FieldInt(NewLine.c_str(), 0), blLocal | blActive | blReadOnly);
}

TEST_F(Online, ANewerRevisionOfAnOwnBookIsNotMarked) {
    Start(Standard());
    Book("root/books/Kookboek.brx", 46100);
    Book("data/Kookboek.brx", 46000);
    TRxP B;
    ASSERT_TRUE(RxLoad(B, Path("data/Kookboek.brx")));
    RxReplaceLine(B, u"0", RxFindIndex(B, 1, 0), 2, -1); // the user's own book
    ASSERT_TRUE(RxSave(B, Path("data/Kookboek.brx"), true));
    CheckWebBooks();
    ASSERT_EQ(RxCount(rxBookList, 0), 1);
    EXPECT_FALSE(FieldInt(RxLineAt(rxBookList, 0), 0) & blUpdate);
}

TEST_F(Online, CloudCopyAndMail) {
    Start("slist_htm_url={base}cloud.php\nmail_url={base}mail.php\n");
    Book("data/Kookboek.brx", 46000);
    LoadAllData();
    EXPECT_TRUE(UploadShopList(true));
    EXPECT_EQ(Ui.Infos.back(), u"De boodschappenlijst staat in de cloud.\r\nOp de telefoon: " + CloudListAddress);
    // Without slist_rx_url only the page goes.
    const std::string User = "root/users/" + UserToken() + "/cloud/";
    EXPECT_TRUE(fs::exists(Path8(User + "sldata.htm")));
    EXPECT_FALSE(fs::exists(Path8(User + "sldata.rx")));
    EXPECT_NE(CloudListAddress.find(u"/cloud/"), std::u16string::npos);
    // Mail: the history keeps the newest first, without duplicates, at most 7.
    Write("data/menu.htm", "<p>menu</p>");
    EXPECT_TRUE(MailDocument(Path("data/menu.htm"), u"", 2));
    EXPECT_EQ(Ui.Proposed, u"Mandolo: Planning");
    for (const char16_t *A : {u"a@x.nl", u"b@x.nl", u"c@x.nl", u"d@x.nl", u"e@x.nl", u"f@x.nl", u"b@x.nl"})
        RememberRecipient(A);
    const std::vector<std::u16string> H = MailHistory();
    EXPECT_EQ(H, (std::vector<std::u16string>{u"b@x.nl", u"f@x.nl", u"e@x.nl", u"d@x.nl", u"c@x.nl", u"a@x.nl",
                                              u"kok@example.nl"}));
    RememberRecipient(u"g@x.nl");
    EXPECT_EQ(MailHistory().size(), 7u);
    EXPECT_EQ(MailHistory().back(), u"a@x.nl");
    // A dish file goes under the dish's name.
    const uint32_t Dish = ResolveDish(T("¹¹¹46000.5¹1").c_str());
    RxReplaceLine(rxDishes, u"Soep", RxFindIndex(rxDishes, Dish, 0), dsName, -1);
    EXPECT_TRUE(ForwardDish(Dish)) << U8(LastError) << (Ui.Errors.empty() ? "" : U8(Ui.Errors.back()));
    EXPECT_EQ(Ui.Proposed, u"Mandolo: Soep");
    bool Found = false;
    for (const auto &E : fs::recursive_directory_iterator(Path8("root/outbox")))
        Found = Found || E.path().filename() == "Soep.drx";
    EXPECT_TRUE(Found);
    Ui.To.clear();
    EXPECT_FALSE(MailDocument(Path("data/menu.htm"), u"", 2)); // cancelled
}

// A mail the service refuses says why, and the address is not remembered as one that worked.
TEST_F(Online, AFailedMailSaysWhy) {
    Start("mail_url={base}nergens.php\n");
    Write("data/menu.htm", "<p>menu</p>");
    Ui.To = u"nieuw@x.nl";
    EXPECT_FALSE(MailDocument(Path("data/menu.htm"), u"", 2));
    ASSERT_FALSE(Ui.Errors.empty());
    EXPECT_EQ(U8(Ui.Errors.back()).rfind("Fout bij verzenden van mail: ", 0), 0u) << U8(Ui.Errors.back());
    EXPECT_NE(Ui.Errors.back().find(u"404"), std::u16string::npos) << U8(Ui.Errors.back());
    const std::vector<std::u16string> History = MailHistory();
    EXPECT_EQ(std::find(History.begin(), History.end(), u"nieuw@x.nl"), History.end());
}

TEST_F(Online, ServiceErrorsAndNoService) {
    Start("slist_htm_url={base}nergens.php\n");
    EXPECT_FALSE(UploadShopList(true));
    EXPECT_EQ(Ui.Errors.front(), u"Upload error");
    Ui.Errors.clear();
    EXPECT_FALSE(MailDocument(Path("data/x.htm"), u"", 1));
    EXPECT_EQ(Ui.Errors, std::vector<std::u16string>{u"Service niet beschikbaar!"});
    // The service's own text for code 9.
    TRawServer Refusing(TRawServer::Fixed, 200, "#9# Lijst te groot");
    ServiceParams.slist_htm_url = Refusing.Url("cloud.php");
    Ui.Errors.clear();
    EXPECT_FALSE(UploadShopList(true));
    EXPECT_EQ(Ui.Errors, std::vector<std::u16string>{u"Lijst te groot"});
}

TEST_F(Online, SlowClientsLeaveOthersServed) {
    Start(Standard());
    // More connections than the server has workers, each stopping after its first header line.
    std::vector<int> Slow;
    for (int I = 0; I < 48; ++I) {
        Slow.push_back(ConnectTo(Service->Port));
        const std::string Part = "GET /wad.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        send(Slow.back(), Part.data(), Part.size(), MSG_NOSIGNAL);
    }
    HttpSetTimeouts(2, 3);
    std::string Body;
    EXPECT_TRUE(HttpGet(Service->Url("wad.php"), Body)) << U8(LastError);
    EXPECT_NE(Body.find("mail_url="), std::string::npos);
    for (int S : Slow)
        close(S);
}

// Over HTTPS the gate admits a connection once its TLS hello is complete: hellos that never complete hold no worker,
// and the service keeps answering.
TEST_F(Online, OverHttpsUnfinishedHellosLeaveOthersServed) {
    const std::string Key = Path8("key.pem"), Cert = Path8("cert.pem");
    if (std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + Key +
                     "' -out '" + Cert + "' >/dev/null 2>&1")
                        .c_str()) != 0)
        GTEST_SKIP() << "openssl is not installed";
    TServiceProcess Tls(Path8("root"), {"--cert", Cert, "--key", Key});
    ASSERT_GT(Tls.Port, 0);
    std::vector<int> Slow;
    for (int I = 0; I < 48; ++I) {
        Slow.push_back(ConnectTo(Tls.Port));
        // A handshake record announcing 512 bytes, of which 9 come.
        const char Part[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc";
        send(Slow.back(), Part, sizeof Part - 1, MSG_NOSIGNAL);
    }
    const std::string Url = "https://127.0.0.1:" + std::to_string(Tls.Port) + "/help/";
    EXPECT_EQ(std::system(("curl -sfk -m 3 '" + Url + "' | grep -q 'Aan de slag'").c_str()), 0);
    for (int S : Slow)
        close(S);
    // A certificate without its key is refused at the start, with the reason; so is a pipe in the place of either.
    TServiceProcess Halfway(Path8("root"), {"--cert", Cert});
    EXPECT_EQ(Halfway.Port, 0);
    ASSERT_EQ(mkfifo(Path8("pijp.pem").c_str(), 0600), 0);
    const int Status =
        std::system(("timeout 20 '" MANDOLO_SERVICE "' --root '" + Path8("root") + "' --listen 127.0.0.1:0 --cert '" +
                     Path8("pijp.pem") + "' --key '" + Key + "' 2>'" + Path8("start.txt") + "'")
                        .c_str());
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 1) << Status;
    EXPECT_EQ(Read("start.txt"), "mandolo-service: " + Path8("pijp.pem") + " is no regular file\n");
}

// How long the slowest of Count requests of a normal client at From (GET Path with Token, or over HTTPS when Tls) took
// to be answered 200, each a quarter second after the last; 99999 when one was not.
long SlowestAnswerMs(int Port, const std::string &Path, const std::string &Token, const char *From, bool Tls,
                     int Count = 8) {
    long Slowest = 0;
    for (int K = 0; K < Count; ++K) {
        const auto Begin = std::chrono::steady_clock::now();
        bool Ok = false;
        if (Tls) {
            const std::string Cmd = "curl -sk -o /dev/null -w '%{http_code}' -m 20 --interface " + std::string(From) +
                                    " -H 'X-Mandolo-User: " + Token + "' https://127.0.0.1:" + std::to_string(Port) +
                                    Path;
            FILE *P = popen(Cmd.c_str(), "r");
            char Code[8] = {};
            if (P) {
                Ok = std::fgets(Code, sizeof Code, P) && std::string(Code) == "200";
                pclose(P);
            }
        } else {
            const int S = ConnectTo(Port, From);
            const std::string Get =
                "GET " + Path + " HTTP/1.1\r\nHost: x\r\nX-Mandolo-User: " + Token + "\r\nConnection: close\r\n\r\n";
            timeval Wait{20, 0};
            setsockopt(S, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof Wait);
            send(S, Get.data(), Get.size(), MSG_NOSIGNAL);
            char Buf[64] = {};
            Ok = S >= 0 && recv(S, Buf, sizeof Buf - 1, 0) > 0 && std::strncmp(Buf, "HTTP/1.1 200", 12) == 0;
            close(S);
        }
        const long Ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Begin).count();
        Slowest = std::max(Slowest, Ok ? Ms : 99999L);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return Slowest;
}

// Clients of a few addresses that hold what they can: bodies sent just above the minimum rate, a large book read
// slowly, TLS handshakes that never end (begun again as soon as they are dropped). However many workers one address
// may have, a few addresses together hold no more than the heavy share, and a handshake holds none: a normal client
// of another address is answered throughout.
TEST_F(Online, AFewAddressesCannotHoldTheService) {
    const std::string Key = Path8("key.pem"), Cert = Path8("cert.pem");
    if (std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + Key +
                     "' -out '" + Cert + "' >/dev/null 2>&1")
                        .c_str()) != 0)
        GTEST_SKIP() << "openssl is not installed";
    Write("root/params.txt", Standard());
    Write("root/books/Groot.brx", std::string(12u << 20, 'x'));
    std::atomic<bool> Attacking{true};
    std::vector<std::thread> Attackers;
    const auto Stop = [&] {
        Attacking = false;
        for (std::thread &T : Attackers)
            T.join();
        Attackers.clear();
        Attacking = true;
    };
    const auto From = [](int Address, int K) { return "127.0.43." + std::to_string(Address * 16 + K % 16 + 1); };

    TServiceProcess Plain(Path8("root"));
    ASSERT_GT(Plain.Port, 0);
    const std::string Token = IssueToken(Plain.Port);
    // Forty bodies over five addresses (as many workers as each may have), each just small enough to be read into
    // memory and sent just above the minimum rate (10 KB a second); begun again when done.
    for (int K = 0; K < 40; ++K)
        Attackers.emplace_back([&, K] {
            while (Attacking) {
                const int S = ConnectTo(Plain.Port, ("127.0.42." + std::to_string(K % 5 + 1)).c_str());
                const std::string Head =
                    "POST /mail.php HTTP/1.1\r\nHost: x\r\nX-Mandolo-User: " + Token +
                    "\r\nContent-Type: multipart/form-data; boundary=GRENS\r\nContent-Length: 64000\r\n\r\n"
                    "--GRENS\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"lijst.htm\"\r\n\r\n";
                send(S, Head.data(), Head.size(), MSG_NOSIGNAL);
                const std::string Piece(1000, 'x');
                for (int Sent = 0; Attacking && Sent < 63 && send(S, Piece.data(), Piece.size(), MSG_NOSIGNAL) > 0;
                     ++Sent)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                close(S);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long SlowBodies = SlowestAnswerMs(Plain.Port, "/wad.php", Token, "127.0.44.1", false);
    Stop();
    // 32 readers of a 12 MB book over four addresses, each taking a kilobyte a second.
    for (int K = 0; K < 32; ++K)
        Attackers.emplace_back([&, K] {
            while (Attacking) {
                const int S = ConnectTo(Plain.Port, ("127.0.45." + std::to_string(K % 4 + 1)).c_str());
                const int Small = 4096;
                setsockopt(S, SOL_SOCKET, SO_RCVBUF, &Small, sizeof Small);
                const std::string Get = "GET /books/Groot.brx HTTP/1.1\r\nHost: x\r\nX-Mandolo-User: " + Token +
                                        "\r\nConnection: close\r\n\r\n";
                send(S, Get.data(), Get.size(), MSG_NOSIGNAL);
                char Buf[1024];
                while (Attacking && recv(S, Buf, sizeof Buf, 0) > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                close(S);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long SlowReaders = SlowestAnswerMs(Plain.Port, "/wad.php", Token, "127.0.44.2", false);
    Stop();

    TServiceProcess Tls(Path8("root"), {"--cert", Cert, "--key", Key});
    ASSERT_GT(Tls.Port, 0);
    const std::string TlsToken = IssueToken(Plain.Port) /* any known token of the same root */;
    // 32 handshakes over four addresses: a whole hello, then nothing; begun again when dropped.
    for (int K = 0; K < 32; ++K)
        Attackers.emplace_back([&, K] {
            SSL_CTX *Ctx = SSL_CTX_new(TLS_client_method());
            while (Attacking) {
                const int S = ConnectTo(Tls.Port, From(K % 4, K).c_str());
                fcntl(S, F_SETFL, fcntl(S, F_GETFL) | O_NONBLOCK);
                SSL *Ssl = SSL_new(Ctx);
                SSL_set_fd(Ssl, S);
                SSL_set_connect_state(Ssl);
                SSL_do_handshake(Ssl); // the hello goes out; the rest never comes
                char Buf[64];
                while (Attacking && recv(S, Buf, sizeof Buf, MSG_PEEK) != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                SSL_free(Ssl);
                close(S);
            }
            SSL_CTX_free(Ctx);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long Handshakes = SlowestAnswerMs(Tls.Port, "/wad.php", TlsToken, "127.0.44.3", true);
    Stop();

    // Well within the seconds that the attacks held a normal client before (27 s, and failed requests); the
    // benchmark measures the figures that a quiet machine gives.
    EXPECT_LT(SlowBodies, 3000);
    EXPECT_LT(SlowReaders, 3000);
    EXPECT_LT(Handshakes, 3000);
    std::printf("slowest normal answer: slow bodies %ld ms, slow readers %ld ms, endless handshakes %ld ms\n",
                SlowBodies, SlowReaders, Handshakes);
}

// The service's memory as the kernel counts it: its peak, in megabytes.
// A figure of /proc/PID/status in megabytes ("VmHWM:", the peak resident size; "VmRSS:", the resident size now).
long StatusMegabytes(pid_t Pid, const char *Name) {
    std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind(Name, 0) == 0) return std::atol(Line.c_str() + std::strlen(Name)) / 1024;
    return -1;
}

long PeakMegabytes(pid_t Pid) {
    return StatusMegabytes(Pid, "VmHWM:");
}

long ResidentMegabytes(pid_t Pid) {
    return StatusMegabytes(Pid, "VmRSS:");
}

// Sends Head and then up to Total bytes of body in pieces (chunked when Chunked), as fast as the service takes
// them; the service's answer, as far as it came.
std::string Upload(int Port, const std::string &Head, size_t Total, bool Chunked) {
    const int S = ConnectTo(Port);
    if (S < 0) return {};
    send(S, Head.data(), Head.size(), MSG_NOSIGNAL);
    const std::string Piece(65536, 'x');
    char Size[32];
    std::snprintf(Size, sizeof Size, "%zx\r\n", Piece.size());
    for (size_t Sent = 0; Sent < Total; Sent += Piece.size()) {
        if ((Chunked && send(S, Size, std::strlen(Size), MSG_NOSIGNAL) <= 0) ||
            send(S, Piece.data(), Piece.size(), MSG_NOSIGNAL) <= 0 ||
            (Chunked && send(S, "\r\n", 2, MSG_NOSIGNAL) <= 0))
            break; // the service closed: it has answered
    }
    if (Chunked) send(S, "0\r\n\r\n", 5, MSG_NOSIGNAL);
    shutdown(S, SHUT_WR);
    std::string Answer;
    char Buf[4096];
    for (ssize_t N; (N = recv(S, Buf, sizeof Buf, 0)) > 0;)
        Answer.append(Buf, static_cast<size_t>(N));
    close(S);
    return Answer;
}

// A body larger than its request may bring is refused while it arrives, chunked or not, and the service never holds
// it: a mail of 100 MB, a cloud list of 10 MB.
TEST_F(Online, BodiesAreRefusedAtTheirLimitWhileTheyArrive) {
    Start(Standard());
    const std::string Token = IssueToken(Service->Port);
    const std::string Form = "POST /mail.php HTTP/1.1\r\nHost: x\r\nX-Mandolo-User: " + Token +
                             "\r\nContent-Type: multipart/form-data; boundary=GRENS\r\n";
    const std::string Chunked = Form + "Transfer-Encoding: chunked\r\n\r\n";
    EXPECT_EQ(Upload(Service->Port, Chunked, 100u << 20, true).rfind("HTTP/1.1 413", 0), 0u);
    EXPECT_EQ(
        Upload(Service->Port, Form + "Content-Length: 104857600\r\n\r\n", 100u << 20, false).rfind("HTTP/1.1 413", 0),
        0u);
    const std::string Cloud = "POST /cloud.php HTTP/1.1\r\nHost: x\r\nX-Mandolo-User: " + Token +
                              "\r\nContent-Type: multipart/form-data; boundary=GRENS\r\nTransfer-Encoding: "
                              "chunked\r\n\r\n";
    EXPECT_EQ(Upload(Service->Port, Cloud, 10u << 20, true).rfind("HTTP/1.1 413", 0), 0u);
    EXPECT_LT(PeakMegabytes(Service->Pid()), 64);
    EXPECT_FALSE(fs::exists(Path8("root/users/" + Token + "/cloud")));
    EXPECT_TRUE(fs::is_empty(Path8("root/outbox")));
    // What fits is taken as before.
    Write("data/menu.htm", "<p>menu</p>");
    EXPECT_TRUE(MailDocument(Path("data/menu.htm"), u"", 2));
}

// Forty mails of 15 MB at once from forty addresses (a burst a household's small server may get): each is answered,
// taken or refused for now (503 with Retry-After) or for want of room in the mail queue ("#11#"); the bodies go to
// disk as they come, so the service stays small during the burst and after it, the queue stays within its quota, and
// a client of another address is answered meanwhile.
TEST_F(Online, ABurstOfLargeMailsIsBoundedAsAWhole) {
    Write("root/params.txt", Standard());
    TServiceProcess Busy(Path8("root"), {"--inflight", "48", "--mail-quota", "100"});
    ASSERT_GT(Busy.Port, 0);
    const std::string Token = IssueToken(Busy.Port);
    const std::string Form = "--GRENS\r\nContent-Disposition: form-data; name=\"mailto\"\r\n\r\nthuis@example.nl\r\n"
                             "--GRENS\r\nContent-Disposition: form-data; name=\"subject\"\r\n\r\nLijst\r\n"
                             "--GRENS\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"lijst.htm\"\r\n"
                             "Content-Type: text/html\r\n\r\n" +
                             std::string(15u << 20, 'x') + "\r\n--GRENS--\r\n";
    const std::string Head =
        "POST /mail.php HTTP/1.1\r\nHost: x\r\nX-Mandolo-User: " + Token +
        "\r\nContent-Type: multipart/form-data; boundary=GRENS\r\nContent-Length: " + std::to_string(Form.size()) +
        "\r\nConnection: close\r\n\r\n";
    std::atomic<bool> Bursting{true};
    std::atomic<int> Asked{0}, Answered{0};
    std::thread Normal([&] {
        while (Bursting) {
            ++Asked;
            const std::string Memo = RawGet(Busy.Port, "/memo.php", Token);
            Answered += Memo.rfind("HTTP/1.1 200", 0) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::vector<std::string> Answers(40);
    std::vector<std::thread> Senders;
    for (int K = 0; K < 40; ++K)
        Senders.emplace_back([&, K] {
            const int S = ConnectTo(Busy.Port, ("127.0.37." + std::to_string(K + 1)).c_str());
            if (S < 0) return;
            send(S, Head.data(), Head.size(), MSG_NOSIGNAL);
            send(S, Form.data(), Form.size(), MSG_NOSIGNAL);
            shutdown(S, SHUT_WR);
            char Buf[4096];
            for (ssize_t N; (N = recv(S, Buf, sizeof Buf, 0)) > 0;)
                Answers[static_cast<size_t>(K)].append(Buf, static_cast<size_t>(N));
            close(S);
        });
    for (std::thread &T : Senders)
        T.join();
    Bursting = false;
    Normal.join();
    int Taken = 0, Later = 0, Full = 0;
    for (const std::string &A : Answers) {
        Taken += A.find("Mail verzonden #ok#") != std::string::npos;
        Later += A.rfind("HTTP/1.1 503", 0) == 0 && A.find("Retry-After: ") != std::string::npos;
        Full += A.find("#11#") != std::string::npos;
    }
    EXPECT_EQ(Taken + Later + Full, 40) << "every mail is answered, taken or refused saying why";
    EXPECT_GT(Taken, 0);
    EXPECT_GT(Later + Full, 0);
    // One after another, until the queue is full: then refused, saying so.
    bool Refused = false;
    for (int K = 0; K < 8 && !Refused; ++K) {
        const std::string A = Upload(Busy.Port, Head + Form, 0, false);
        Refused = A.find("#11#") != std::string::npos;
        ASSERT_TRUE(Refused || A.find("Mail verzonden #ok#") != std::string::npos) << A.substr(0, 200);
    }
    EXPECT_TRUE(Refused);
    uintmax_t Queued = 0;
    for (const auto &E : fs::recursive_directory_iterator(Path8("root/outbox")))
        if (E.is_regular_file()) Queued += E.file_size();
    EXPECT_LE(Queued, 100u << 20);
    EXPECT_TRUE(fs::is_empty(Path8("root/spool")));
    EXPECT_LT(PeakMegabytes(Busy.Pid()), 64);
    EXPECT_LT(ResidentMegabytes(Busy.Pid()), 64);
    EXPECT_GT(Asked, 0);
    EXPECT_EQ(Answered, Asked);
}

// Forty connections of one address that send their headers and then a byte every second hold no more than their
// share of the workers: another address's requests are all answered within a second meanwhile.
TEST_F(Online, SlowBodiesCostOnlyTheirOwnAddress) {
    Start(Standard());
    const std::string Token = IssueToken(Service->Port);
    std::vector<int> Slow;
    for (int I = 0; I < 40; ++I) {
        Slow.push_back(ConnectTo(Service->Port));
        const std::string Head = "POST /mail.php HTTP/1.1\r\nHost: x\r\nX-Mandolo-User: " + Token +
                                 "\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\nx";
        send(Slow.back(), Head.data(), Head.size(), MSG_NOSIGNAL);
    }
    std::atomic<bool> Dripping{true};
    std::thread Drip([&] {
        while (Dripping) {
            for (int S : Slow)
                send(S, "x", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int Answered = 0;
    for (int K = 0; K < 10; ++K) {
        const auto Begin = std::chrono::steady_clock::now();
        const int S = ConnectTo(Service->Port, "127.0.0.2");
        ASSERT_GE(S, 0);
        const std::string Get =
            "GET /wad.php HTTP/1.1\r\nHost: x\r\nX-Mandolo-User: " + Token + "\r\nConnection: close\r\n\r\n";
        send(S, Get.data(), Get.size(), MSG_NOSIGNAL);
        timeval Wait{1, 0};
        setsockopt(S, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof Wait);
        char Buf[256] = {};
        const ssize_t N = recv(S, Buf, sizeof Buf - 1, 0);
        close(S);
        const auto Ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Begin).count();
        if (N > 0 && std::strncmp(Buf, "HTTP/1.1 200", 12) == 0 && Ms < 1000) ++Answered;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Dripping = false;
    Drip.join();
    for (int S : Slow)
        close(S);
    EXPECT_EQ(Answered, 10);
}

// The gate is the only way in: the service listens on one socket, the one it was told.
TEST_F(Online, TheServiceListensOnlyBehindItsGate) {
    Start(Standard());
    std::set<std::string> Own;
    for (const auto &E : fs::directory_iterator("/proc/" + std::to_string(Service->Pid()) + "/fd")) {
        std::error_code Error;
        const std::string Target = fs::read_symlink(E.path(), Error).string();
        if (Target.rfind("socket:[", 0) == 0) Own.insert(Target.substr(8, Target.size() - 9));
    }
    int Listening = 0;
    for (const char *Table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream In(Table);
        std::string Line;
        std::getline(In, Line);
        while (std::getline(In, Line)) {
            std::istringstream Fields(Line);
            std::string F[10];
            for (std::string &X : F)
                Fields >> X;
            if (F[3] == "0A" && Own.count(F[9])) ++Listening; // state LISTEN, inode
        }
    }
    EXPECT_EQ(Listening, 1);
}

// Links in the served folders: one to a file elsewhere on the machine is not served; one to a file of the folder is.
TEST_F(Online, OnlyFilesInsideTheirFolderAreServed) {
    fs::create_directories(Path8("root/site"));
    Write("root/site/soep.htm", "<p>soep</p>");
    Write("geheim.txt", "geheim");
    fs::create_symlink(Path8("geheim.txt"), Path8("root/site/geheim.htm"));
    fs::create_symlink("/etc/passwd", Path8("root/pub/passwd.htm"));
    fs::create_symlink(Path8("root/site/soep.htm"), Path8("root/site/ook.htm"));
    Start(Standard());
    const std::string Token = IssueToken(Service->Port);
    EXPECT_EQ(RawGet(Service->Port, "/site/geheim.htm", Token).rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(RawGet(Service->Port, "/pub/passwd.htm", Token).rfind("HTTP/1.1 404", 0), 0u);
    const std::string Ok = RawGet(Service->Port, "/site/ook.htm", Token);
    EXPECT_EQ(Ok.rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_NE(Ok.find("<p>soep</p>"), std::string::npos);
}

// A picture of one pixel.
const std::string
    kPng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02"
         "\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x38\xe0\xe0\x00\x00\x03\x04"
         "\x01\x41\x99\xc2\x6b\x2c\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
         69);

std::string RecipePage(const std::string &Picture) {
    return R"(<script type="application/ld+json">{"@type":"Recipe","name":"Soep","image":")" + Picture +
           R"(","recipeIngredient":["2 uien"]}</script>)";
}

// A page may use its own host, but may not lead the import to another address of this machine or the private
// network, by its picture or a redirect; nothing is sent there. The household's own requests are not held to it.
TEST_F(Online, AnImportMayNotLeadToThisMachine) {
    TRawServer Elsewhere(TRawServer::Fixed, 200, kPng, "", "127.0.0.2"), Same(TRawServer::Fixed, 200, kPng);
    TRawServer ToElsewhere(TRawServer::Fixed, 200, RecipePage(Elsewhere.Url8("p.png")));
    TRawServer ToSame(TRawServer::Fixed, 200, RecipePage(Same.Url8("p.png")));
    TRawServer Redirect(TRawServer::Fixed, 302, "", "Location: " + Elsewhere.Url8("soep.htm") + "\r\n");
    const auto Import = [](const std::u16string &Url, TDishDraft &D) {
        const TRecipeFetch Fetch;
        std::vector<TImportedRecipe> R;
        if (!ReadRecipes(Url, R)) return "page: " + U8(LastError);
        return U8(FetchRecipePicture(R[0], D));
    };
    TDishDraft D;
    EXPECT_EQ(
        Import(ToElsewhere.Url("soep.htm"), D).rfind("afbeelding niet opgehaald: Adres niet toegestaan: 127.0.0.2", 0),
        0u);
    EXPECT_EQ(Import(Redirect.Url("soep.htm"), D).rfind("page: Adres niet toegestaan: 127.0.0.2", 0), 0u);
    EXPECT_EQ(Elsewhere.Accepted, 0);
    EXPECT_EQ(Import(ToSame.Url("soep.htm"), D), "");
    EXPECT_EQ(D.PicType, u"png");
    std::string Body;
    EXPECT_TRUE(HttpGet(Elsewhere.Url("p.png"), Body));

    // A file has no host of its own: a picture it names on this machine is refused, also the first address asked.
    const int Before = Same.Accepted;
    Write("recepten.csv", "name,ingredients,picture\nSoep,2 uien," + Same.Url8("p.png") + "\n");
    Write("opgeslagen.htm", RecipePage(Same.Url8("p.png")));
    struct TNotes : TRecipeSink {
        std::vector<std::string> Notes;
        bool Take(TFoundRecipe &&F) override {
            Notes.push_back(U8(F.Note));
            return true;
        }
    } Notes;
    ASSERT_TRUE(GatherRecipes({Path("recepten.csv"), Path("opgeslagen.htm")}, {}, Notes));
    ASSERT_EQ(Notes.Notes.size(), 2u);
    for (const std::string &Note : Notes.Notes)
        EXPECT_EQ(Note.rfind("afbeelding niet opgehaald: Adres niet toegestaan: 127.0.0.1", 0), 0u) << Note;
    EXPECT_EQ(Same.Accepted, Before);
}

// A host that drips its page stays above the stall limit; the import's deadline ends it.
TEST_F(Online, AnImportEndsAtItsDeadline) {
    TRawServer Drip(TRawServer::Drip);
    SetSetting(2, kImportFetchSetting, 0);
    const auto Start = std::chrono::steady_clock::now();
    std::vector<TImportedRecipe> R;
    {
        const TRecipeFetch Fetch;
        EXPECT_FALSE(ReadRecipes(Drip.Url("soep.htm"), R));
    }
    SetSetting(0, kImportFetchSetting, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60));
    EXPECT_FALSE(LastError.empty());
    // Outside the import the deadline is lifted again.
    TRawServer Page(TRawServer::Fixed, 200, RecipePage("p.png"));
    std::string Body;
    EXPECT_TRUE(HttpGet(Page.Url(), Body));
}

// mandolo-cli on the test's folders; its exit status, its output in cli.txt.
int Cli(const std::string &Dir8, const std::string &Args) {
    const int Status = std::system(("'" MANDOLO_CLI "' --xpath '" + Dir8 + "prog' --xdatapath '" + Dir8 + "data' " +
                                    Args + " >'" + Dir8 + "cli.txt' 2>&1")
                                       .c_str());
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// The import fetches without the data folder's lock: another change of the folder goes through meanwhile, and the
// import still ends at its deadline.
TEST_F(Online, TheDataFolderIsFreeWhileAnImportFetches) {
    ASSERT_EQ(Cli(Dir8, "settings set 44 0 10"), 0);
    ASSERT_EQ(Cli(Dir8, "book new Web"), 0);
    const std::string Book = Read("cli.txt").substr(Read("cli.txt").find('\t') + 1, std::string::npos);
    TRawServer Drip(TRawServer::Drip);
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Import = fork();
    if (Import == 0) {
        const int Out = open(Path8("import.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(Out, 1), dup2(Out, 2);
        const std::string Prog = Path8("prog"), Data = Path8("data"), Url = Drip.Url8("soep.htm");
        const std::string Key = Book.substr(0, Book.find_first_of("\r\n"));
        execl(MANDOLO_CLI, MANDOLO_CLI, "--xpath", Prog.c_str(), "--xdatapath", Data.c_str(), "import", Url.c_str(),
              "--book", Key.c_str(), nullptr);
        _exit(127);
    }
    ASSERT_GT(Import, 0);
    for (int K = 0; K < 600 && Drip.Accepted == 0; ++K)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(Drip.Accepted, 1);
    EXPECT_EQ(Cli(Dir8, "plan text 'Nog boodschappen doen'"), 0) << Read("cli.txt");
    EXPECT_EQ(waitpid(Import, nullptr, WNOHANG), 0) << "the import had ended";
    int Status = 0;
    ASSERT_EQ(waitpid(Import, &Status, 0), Import);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 1) << Read("import.txt");
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(90));
    EXPECT_EQ(Cli(Dir8, "plan show"), 0);
    EXPECT_NE(Read("cli.txt").find("Nog boodschappen doen"), std::string::npos);
}

// A bulk import goes on past a broken recipe, a page that is not there and a page without a recipe, reports each, and
// a second run adds nothing.
TEST_F(Online, ABulkImportGoesOnAndASecondRunAddsNothing) {
    using namespace recipe_archives;
    Start(Standard());
    fs::create_directories(Path8("root/site"));
    Write("root/site/soep.png", kPng);
    Write("root/site/soep.htm", "<html><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"WebSoep\","
                                "\"image\":\"soep.png\",\"recipeIngredient\":[\"2 uien\"]}</script></html>");
    Write("root/site/leeg.htm", "<html><p>Geen recept</p></html>");
    Write("lijst.txt", TextToUtf8(Service->Url("site/soep.htm")) + "\n" + TextToUtf8(Service->Url("site/weg.htm")) +
                           "\n" + TextToUtf8(Service->Url("site/leeg.htm")) + "\n");
    std::vector<std::pair<std::string, std::string>> Entries;
    for (const char *Name : {"Erwtensoep", "Stamppot", "Hutspot"})
        Entries.push_back({std::string(Name) + ".paprikarecipe",
                           Gzip(PaprikaJson(Name, Name, "500 g spliterwten\n1 prei", "Kook."))});
    Entries.push_back({"Kapot.paprikarecipe", "geen gzip"});
    Write("export.paprikarecipes", Zip(Entries));
    Write("kapot.paprikarecipes", Zip({{"Kapot.paprikarecipe", "geen gzip"}}));
    ASSERT_EQ(Cli(Dir8, "book new Import"), 0);
    std::string Key = Read("cli.txt").substr(Read("cli.txt").find('\t') + 1);
    Key.resize(Key.find_first_of("\r\n"));
    const std::string Sources = "'" + Path8("export.paprikarecipes") + "' '" + Path8("lijst.txt") + "'";

    EXPECT_EQ(Cli(Dir8, "import " + Sources + " --book " + Key + " --report '" + Path8("rapport.tsv") + "'"), 2)
        << Read("cli.txt");
    const std::string Out = Read("cli.txt"), Report = Read("rapport.tsv");
    EXPECT_NE(Out.find("\nsummary\tregels 7\tbegrepen 7\tnieuwe producten "), std::string::npos) << Out;
    EXPECT_NE(Out.find("\tgeïmporteerd 4\t"), std::string::npos) << Out;
    EXPECT_NE(Out.find("\tmislukt 3"), std::string::npos) << Out;
    EXPECT_TRUE(Report.starts_with("toestand\tnaam\tbron\ttoelichting\n")) << Report;
    for (const char *Failed : {"mislukt\tKapot\t", "weg.htm\t", "leeg.htm\t"})
        EXPECT_NE(Report.find(Failed), std::string::npos) << Failed << "\n" << Report;
    ASSERT_EQ(Cli(Dir8, "books"), 0);
    EXPECT_NE(Read("cli.txt").find("\tImport\t\t4\n"), std::string::npos) << Read("cli.txt");

    EXPECT_EQ(Cli(Dir8, "import " + Sources + " --book " + Key), 2);
    EXPECT_EQ(Read("cli.txt").find("\nstored\t"), std::string::npos) << Read("cli.txt");
    EXPECT_NE(Read("cli.txt").find("\tongewijzigd 4\t"), std::string::npos) << Read("cli.txt");
    ASSERT_EQ(Cli(Dir8, "books"), 0);
    EXPECT_NE(Read("cli.txt").find("\tImport\t\t4\n"), std::string::npos);

    EXPECT_EQ(Cli(Dir8, "import '" + Path8("kapot.paprikarecipes") + "' --book " + Key), 1);
    EXPECT_NE(Read("cli.txt").find("mislukt\tKapot"), std::string::npos);
}

// Local files: only regular ones, their size known before a byte is read; a saved page's picture lies in its folder.
TEST_F(Online, AnImportReadsOnlyRegularFilesInTheirPlace) {
    std::vector<TImportedRecipe> R;
    ASSERT_EQ(mkfifo(Path8("pijp.mmf").c_str(), 0600), 0);
    for (const std::u16string &Odd : {std::u16string(u"/dev/zero"), Path("pijp.mmf")}) {
        EXPECT_FALSE(ReadRecipes(Odd, R));
        EXPECT_EQ(U8(LastError).rfind("Geen gewoon bestand", 0), 0u) << U8(LastError);
    }
    Write("groot.mmf", std::string((16u << 20) + 1, 'x'));
    EXPECT_FALSE(ReadRecipes(Path("groot.mmf"), R));
    EXPECT_EQ(U8(LastError).rfind("Bestand te groot", 0), 0u);

    fs::create_directories(Path8("pagina"));
    Write("buiten.png", kPng);
    Write("pagina/echt.png", kPng);
    fs::create_symlink("/dev/zero", Path8("pagina/nul.png"));
    fs::create_symlink(Path8("buiten.png"), Path8("pagina/buiten.png"));
    fs::create_symlink(Path8("pagina/echt.png"), Path8("pagina/link.png"));
    ASSERT_EQ(mkfifo(Path8("pagina/pijp.png").c_str(), 0600), 0);
    const std::pair<const char *, const char *> Cases[] = {
        {"nul.png", "afbeelding niet gebruikt: ligt buiten de map van de pagina"}, // /dev/zero
        {"pijp.png", "afbeelding niet gelezen: Geen gewoon bestand"},
        {"buiten.png", "afbeelding niet gebruikt: ligt buiten de map van de pagina"},
        {"link.png", ""},
        {"echt.png", ""},
    };
    for (const auto &[Picture, Note] : Cases) {
        Write("pagina/soep.htm", RecipePage(Picture));
        ASSERT_TRUE(ReadRecipes(Path("pagina/soep.htm"), R));
        TDishDraft D;
        EXPECT_EQ(U8(FetchRecipePicture(R[0], D)).rfind(Note, 0), 0u) << Picture;
        EXPECT_EQ(D.PicType.empty(), *Note != 0) << Picture;
    }
}

TEST_F(Online, TheWebBookListIsWholeForEveryRequest) {
    Book("root/books/Kookboek.brx", 46000);
    Start(Standard());
    const std::string Token = IssueToken(Service->Port);
    auto List = [&] {
        const std::string Answer = RawGet(Service->Port, "/books/booklist.rx", Token);
        const size_t Body = Answer.find("\r\n\r\n");
        return Body == std::string::npos ? std::string() : Answer.substr(Body + 4);
    };
    // The same lines every time (the file head carries the time it was made).
    auto Lines = [](const std::string &Image) {
        TRxP P;
        std::vector<std::string> L;
        if (!RxLoadImage(P, reinterpret_cast<const unsigned char *>(Image.data()), Image.size())) return L;
        for (int32_t I = 0; I < RxCount(P, 0); ++I)
            L.push_back(U8(RxLineAt(P, I)));
        return L;
    };
    const std::vector<std::string> First = Lines(List());
    ASSERT_EQ(First.size(), 1u);
    std::vector<std::string> Answers(16 * 20);
    std::vector<std::thread> Clients;
    for (int T = 0; T < 16; ++T)
        Clients.emplace_back([&, T] {
            for (int K = 0; K < 20; ++K)
                Answers[static_cast<size_t>(T * 20 + K)] = List();
        });
    for (std::thread &C : Clients)
        C.join();
    int Different = 0;
    for (const std::string &A : Answers)
        Different += Lines(A) != First;
    EXPECT_EQ(Different, 0);
    EXPECT_FALSE(fs::exists(Path8("root/.booklist.tmp")));
}

TEST_F(Online, TheOutboxKeepsEveryMailsRecordAsSent) {
    Start(Standard());
    Write("mail.txt", "the attachment");
    const std::string Post =
        "curl -s -H 'X-Mandolo-User: " + IssueToken(Service->Port) + "' -F mailto=kok@example.nl -F mailtype=3 ";
    const std::string Url = " http://127.0.0.1:" + std::to_string(Service->Port) + "/mail.php";
    auto Run = [](const std::string &Cmd) {
        std::string Out;
        if (FILE *P = popen(Cmd.c_str(), "r")) {
            char Buf[256];
            while (std::fgets(Buf, sizeof Buf, P))
                Out += Buf;
            pclose(P);
        }
        return Out;
    };
    // An attachment named like the record leaves the record as it is.
    EXPECT_EQ(Run(Post + "-F subject=Soep -F fname1=mail.txt -F file1=@" + Path8("mail.txt") + Url),
              "Mail verzonden #ok#");
    // A subject with a line break would add header lines to the record: refused.
    Write("subject.txt", "Soep\nTo: ander@example.nl");
    EXPECT_EQ(Run(Post + "-F 'subject=<" + Path8("subject.txt") + "'" + Url).rfind("#6#", 0), 0u);
    std::vector<fs::path> Boxes;
    for (const auto &E : fs::directory_iterator(Path8("root/outbox")))
        Boxes.push_back(E.path());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Read(fs::relative(Boxes[0] / "mail.txt", Dir8).string()),
              "To: kok@example.nl\nSubject: Soep\nKind: 3\nAttachment: mail.txt\n");
    EXPECT_EQ(Read(fs::relative(Boxes[0] / "files" / "mail.txt", Dir8).string()), "the attachment");
}

// A request of a user the service did not hand its token out to is refused: a made-up token, none, or one taken
// back. The program asks a token of its own (also in place of one it made itself before) and goes on. The list files
// of a token are the list's data and page, served as such and with a policy that lets no other script run; a token's
// lists have a quota of their own; tokens are handed out a few an hour to one address.
TEST_F(Online, TheServiceWantsItsUser) {
    Start(Standard());
    const std::string Base = "http://127.0.0.1:" + std::to_string(Service->Port) + "/";
    const auto Run = [](const std::string &Cmd) {
        std::string Out;
        if (FILE *P = popen(Cmd.c_str(), "r")) {
            char Buf[4096];
            while (std::fgets(Buf, sizeof Buf, P))
                Out += Buf;
            pclose(P);
        }
        return Out;
    };
    const auto Code = [&](const std::string &Args) { return Run("curl -s -o /dev/null -w '%{http_code}' " + Args); };
    EXPECT_EQ(Code(Base + "wad.php"), "401");
    EXPECT_EQ(Code("-H 'X-Mandolo-User: " + std::string(32, 'a') + "' " + Base + "wad.php"), "401");
    EXPECT_EQ(Code("-H 'X-Mandolo-User: " + std::string(32, 'a') + "' -F fname1=sldata.htm -F file1=@/dev/null " +
                   Base + "cloud.php"),
              "401");
    // A token the program made itself, as it did before the service handed them out: replaced, and the request made.
    SetSettingText(Utf8ToText(std::string(32, 'e')), 140, 0);
    std::string Body;
    EXPECT_TRUE(HttpGet(Service->Url("wad.php"), Body)) << U8(LastError);
    const std::string Mine = UserToken();
    ASSERT_EQ(Mine.size(), 32u);
    EXPECT_NE(Mine, std::string(32, 'e'));
    EXPECT_EQ(TextToUtf8(TextStr(GetSettingText(140, 0))), Mine);
    EXPECT_TRUE(fs::is_directory(Path8("root/users/" + Mine)));

    // The list's own files only, served with the types the phone needs and a policy of its own script alone.
    const std::string User = "-H 'X-Mandolo-User: " + Mine + "' ";
    Write("eigen.htm", "<html><script>alert(1)</script></html>");
    EXPECT_EQ(Run("curl -s " + User + "-F fname1=x.htm -F file1=@" + Path8("eigen.htm") + " " + Base + "cloud.php"),
              "#3# Ongeldige naam");
    const std::string Stored =
        Run("curl -s " + User + "-F fname1=sldata.htm -F file1=@" + Path8("eigen.htm") + " " + Base + "cloud.php");
    ASSERT_EQ(Stored.rfind("#ok# ", 0), 0u) << Stored;
    const std::string Page = Stored.substr(5);
    const std::string Head = Run("curl -s -D - -o /dev/null '" + Page + "'");
    EXPECT_NE(Head.find("Content-Type: text/html; charset=utf-8"), std::string::npos) << Head;
    EXPECT_NE(Head.find("X-Content-Type-Options: nosniff"), std::string::npos) << Head;
    EXPECT_NE(Head.find("Content-Security-Policy: default-src 'none'; script-src 'sha256-"), std::string::npos) << Head;
    EXPECT_EQ(Code("'" + Page.substr(0, Page.rfind('/') + 1) + "x.htm'"), "404");

    // A token sends a hundred mails a day; the next is refused, saying so.
    Write("data/lijst.htm", "<p>lijst</p>");
    std::u16string Reply;
    int Sent = 0;
    for (int K = 0; K < 101; ++K)
        Sent += HttpPostForm(Service->Url("mail.php"), Path("data/lijst.htm"), T("mailto²kok@example.nl"), Reply) &&
                CheckReply(Reply);
    EXPECT_EQ(Sent, 100);
    EXPECT_EQ(U8(Reply), "#14# Deze gebruiker heeft vandaag al 100 mails verstuurd; probeer het morgen opnieuw");

    // Taken back: refused, and its list no longer served.
    ASSERT_EQ(
        std::system(("'" MANDOLO_SERVICE "' --root '" + Path8("root") + "' --revoke " + Mine + " >/dev/null").c_str()),
        0);
    EXPECT_EQ(Code(User + Base + "wad.php"), "401");
    EXPECT_EQ(Code("'" + Page + "'"), "404");

    // Ten new users an hour from one address; another address is not held up by it.
    int Given = 0;
    for (int K = 0; K < 12; ++K)
        Given += !IssueToken(Service->Port, "127.0.41.1").empty();
    EXPECT_EQ(Given, 10);
    EXPECT_EQ(IssueToken(Service->Port, "127.0.41.2").size(), 32u);
}

} // namespace
