/*
 * Runs the page builders for dishes, menus and shopping lists and checks where each page ends up:
 * in a view, in a file, with the shell or with the mail hook. The fixture sends the data and the
 * written pages to a private folder and replaces the outside world by recorders, so no browser or
 * mail program starts. A test calls a builder with an action and then reads the file through Page,
 * or looks at View, Ui, Opened and Mailed. The hooks and record tables are global, which is why
 * SetUp refills and TearDown detaches them.
 */
#include "documents/builders.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "documents/html_template.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "recording_ui.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

class TRecordingView : public TPageView {
public:
    std::string Html, Base;
    int Scrolled = 0;
    // Copies both texts, since the views may not outlive the call; a second page replaces the
    // first.
    void LoadHtml(std::u16string_view H, std::u16string_view B) override { Html = U8(H), Base = U8(B); }
    void ScrollToTop() override { ++Scrolled; }
};

// At file scope, so that the hooks can reach them without captures; SetUp empties them for each
// test.
std::vector<std::u16string> Opened, Mailed;

// The pages are written into a private folder under the test folder (through XDG_RUNTIME_DIR).
class Builders : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        DataFolder = Path("data/");
        ASSERT_TRUE(ForceDir(DataFolder));
        Runtime = Path8("run");
        ASSERT_TRUE(ForceDir(Utf8ToText(Runtime)));
        const char *Old = std::getenv("XDG_RUNTIME_DIR");
        // Copied at once, because the setenv below may invalidate the pointer from getenv.
        OldRuntime = Old ? Old : "";
        setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
        SetUserInterface(&Ui);
        OldOpen = SetShellOpenHook([](std::u16string_view Target) {
            Opened.emplace_back(Target);
            return true;
        });
        Opened.clear(), Mailed.clear();
        for (TRxP *P : {&rxBooks, &rxDishes, &rxIngs, &rxDishTexts, &rxDishPics, &rxDishComments, &rxBookPics})
            RxNew(*P, rxIds4, 0);
        for (TRxP *P : {&rxPlanning, &rxShopList, &rxSpecWork, &rxExtraNeeds, &rxAreas, &rxShops})
            RxNew(*P, rxNoIds, 0);
        // Book 1, its dish 5, and a planning line that refers to the dish by that 5.
        RxAddLine(rxBooks, T("¹¹¹46000.5¹Hollandse pot¹Mandolo¹¹1¹46000"), 1);
        RxAddLine(rxDishes, T("1¹7¹Erwtensoep¹4"), 5);
        RxAddLine(rxPlanning, T("5¹0¹Erwtensoep¹4"), 0);
        SpecCurrentName.clear();
    }
    void TearDown() override {
        SetShellOpenHook(OldOpen);
        // Ui is a member and dies with the fixture, so the global pointer to it must go first.
        SetUserInterface(nullptr);
        MailDocumentHook = nullptr;
        // A variable that was empty before ends up unset.
        if (OldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", OldRuntime.c_str(), 1);
        TestFolder::TearDown();
    }
    std::string Page(const char *Name) const { return Read("run/mandolo/" + std::string(Name)); }

    TRecordingUi Ui;
    TRecordingView View;
    std::string Runtime, OldRuntime;
    TShellOpenHook OldOpen = nullptr;
};

// The built-in template is asked for first and the file is written after that, so the second call
// also shows that no earlier result is reused. A written page starts with a UTF-8 byte order mark
// and ends with a line break; a name without a template gives a red message as the page.
TEST_F(Builders, TemplateFromTheDataFolderReplacesTheBuiltInOne) {
    EXPECT_NE(GetTemplate(u"slist_browser").find(u"Aangemaakt op:"), std::u16string::npos);
    Write("data/slist_browser.htm", "<p>eigen lijst</p>");
    EXPECT_EQ(U8(GetTemplate(u"slist_browser")), "<p>eigen lijst</p>");
    ShopListDocument(scBrowser);
    EXPECT_EQ(Page("Shoplijst.htm"), "\xEF\xBB\xBF<p>eigen lijst</p>\r\n");
    ShopListPreview(View); // the preview keeps its own template
    EXPECT_EQ(View.Html.find("eigen lijst"), std::string::npos);
    EXPECT_EQ(U8(GetTemplate(u"slist_gone")), "<h4 style=\"text-align: center; color: red\">missing rsc slist_gone</h4>");
}

// The same template goes out twice. For daPrint the onload part is kept and the file is opened;
// for daShow it drops out, leaving the space in "<body >", and the page goes to the view with the
// data folder as its base. HtmlOut is empty afterwards and Opened still counts one, so showing
// opened nothing.
TEST_F(Builders, PrintingMarksOnlyThePrintedPage) {
    const std::u16string Template = u"<body <!--#print#-->onload=\"window.print()\"<!--#end#-->>#dishname#</body>";
    DishDocument(View, Template, 5, 0, daPrint);
    EXPECT_EQ(Page("Gerecht.htm"), "\xEF\xBB\xBF<body onload=\"window.print()\">Erwtensoep</body>\r\n");
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(U8(Opened[0]), Runtime + "/mandolo/Gerecht.htm");
    DishDocument(View, Template, 5, 0, daShow);
    EXPECT_EQ(View.Html, "<body >Erwtensoep</body>");
    EXPECT_EQ(View.Base, U8(DataFolder));
    EXPECT_EQ(View.Scrolled, 1);
    EXPECT_TRUE(HtmlOut.empty());
    EXPECT_EQ(Opened.size(), 1u);
}

TEST_F(Builders, SideViewerWithoutDish) {
    ShowDishSide(View, 0);
    EXPECT_EQ(View.Html, "<h2 style=\"text-align: center; color: gray\">geen gerecht geselecteerd</h2>");
    ShowDishSide(View, 5);
    EXPECT_NE(View.Html.find("Erwtensoep"), std::string::npos);
}

// Both menus use the name Menu.htm, so the second overwrites the first. The special menu without a
// name leaves only the byte order mark, yet is still opened, which makes two.
TEST_F(Builders, MenuPages) {
    MenuDocument(false, maBrowser);
    EXPECT_NE(Page("Menu.htm").find("Wat voor lekkers eten we de komende dagen?"), std::string::npos);
    EXPECT_NE(Page("Menu.htm").find("Erwtensoep"), std::string::npos);
    MenuDocument(true, maPrint); // a special menu without a name
    EXPECT_EQ(Page("Menu.htm"), "\xEF\xBB\xBF");
    EXPECT_EQ(Opened.size(), 2u);
}

TEST_F(Builders, MailAndCloudWithoutTheOnlinePart) {
    MenuDocument(false, maMail);
    ShopListDocument(scCloud);
    // Without a hook, both actions end in a message.
    EXPECT_EQ(Ui.Errors, (std::vector<std::u16string>{u"Mailen is niet beschikbaar",
                                                      u"De winkellijst in de cloud is niet beschikbaar"}));
    MailDocumentHook = [](std::u16string_view FileName, int32_t Kind) {
        // The kind is added as one digit, so that name and kind compare as one text: 1 for the
        // shopping list, 3 for the dish.
        Mailed.push_back(std::u16string(FileName) + u"|" + static_cast<char16_t>(u'0' + Kind));
        return true;
    };
    ShopListDocument(scMail);
    DishDocument(View, u"x", 5, 0, daMail);
    ASSERT_EQ(Mailed.size(), 2u);
    EXPECT_EQ(U8(Mailed[0]), Runtime + "/mandolo/Shoplijst.htm|1");
    EXPECT_EQ(U8(Mailed[1]), Runtime + "/mandolo/Gerecht.htm|3");
    EXPECT_TRUE(Opened.empty());
    ShopListDocument(scNone);
    EXPECT_TRUE(Opened.empty());
}

TEST_F(Builders, APageThatCannotBeWrittenStopsTheAction) {
    std::u16string Blocked;
    ASSERT_TRUE(TempPageName(u"Menu.htm", Blocked));
    // A folder with the page's own name makes writing the file fail, whatever the rights of the
    // user running the test. The builder then has to report it, open nothing and still empty
    // HtmlOut.
    ASSERT_TRUE(ForceDir(Blocked));
    MenuDocument(false, maBrowser);
    EXPECT_EQ(Ui.Errors, std::vector<std::u16string>{u"HTML save error"});
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(HtmlOut.empty());
}

} // namespace
