/*
 * Tests the template language: placeholders between # signs, and blocks and loops written as HTML
 * comments that end at an end marker. Rendering depends on global state, so the fixtures first
 * fill the record tables, the settings and the prepared dish, and a test changes only what it
 * needs. R and RS render a template and return HtmlOut as UTF-8 for an exact comparison.
 * ShopTemplate adds a shopping list view as ready-made lines, while ListPages has the list
 * computed from products and a planned dish and renders the built-in list templates.
 */
#include "documents/html_template.h"

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "documents/builders.h"
#include "documents/html.h"
#include "foundation/folders.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "records/rx_memory.h"

#include "test_text.h"
#include <stdlib.h>

namespace {

// One book (id 1) with one dish (id 5) of seven ingredient lines for 4 persons, and a shopping list view.
class Template : public testing::Test {
protected:
    void SetUp() override {
        for (TRxP *P : {&rxBooks, &rxDishes, &rxIngs, &rxDishTexts, &rxDishPics, &rxDishComments, &rxBookPics})
            RxNew(*P, rxIds4, 0);
        for (TRxP *P : {&rxPlanning, &rxListView, &rxShopList, &rxSpecWork})
            RxNew(*P, rxNoIds, 0);
        RxAddLine(rxBooks, T("¹¹¹46000.5¹Hollandse pot¹Mandolo¹HP¹1¹46000"), 1);
        // The page field is "12 " with a space at its end, which is where the double spaces in the
        // book line of Placeholders come from.
        RxAddLine(rxDishes, T("1¹7¹Erwtensoep¹4¹Soep¹12 ¹3¹"), 5);
        // Fields: kind (1 is a heading), name, amount, unit as "singular,plural", and a note. The
        // heading, the amount 0 and the missing notes are there for the row tests.
        for (const char *Ing : {"0¹spliterwten¹500¹g", "0¹prei¹2¹stuk,stuks¹in ringen", "0¹winterwortel¹1¹stuk,stuks",
                                "1¹voor de garnering:", "0¹rookworst¹1¹stuk,stuks", "0¹peterselie¹0¹", "0¹water¹2¹l"})
            RxAddLine(rxIngs, T(Ing), 5);
        // These globals outlive a test, so each one starts from the same values.
        MainUrl = u"http://m.nl/";
        PicSize = 2;
        Printing = false;
        MultiShop = false;
        ShowMemo = false;
        // Comes after the tables are filled. With -10000 the dish gets the recipe's own number,
        // here 4 persons.
        PrepareDish(5, -10000);
    }
    static std::string R(std::string_view Template) {
        // The result lands in the global HtmlOut, which the next rendering overwrites, so a copy
        // is returned.
        RenderTemplate(T(Template));
        return U8(HtmlOut);
    }
};

TEST_F(Template, Placeholders) {
    // A name may follow a space and ignores case, but a space behind it makes the whole thing
    // text. Up to three numeric parameters are read, also hexadecimal with $ or negative; a
    // fourth, an empty or a non-numeric one leaves the text alone. In "##dishname#" the first #
    // has no name and stays. Loop and end names mean nothing outside a comment, and a known name
    // without a value here, such as ingname outside its loop, gives nothing.
    const std::pair<const char *, const char *> Cases[] = {
        {"<a href=\"#mainurl#\">", "<a href=\"http://m.nl/\">"},
        {"color:#324F5A;", "color:#324F5A;"},
        {"##dishname#", "#Erwtensoep"},
        {"#dishname##bookname#", "ErwtensoepHollandse pot"},
        {"# DishName#, #!dishname#, #dishname.1.$1F.-3#", "Erwtensoep, Erwtensoep, Erwtensoep"},
        {"#dishname.1.2.3.4#", "#dishname.1.2.3.4#"},
        {"#dishname #, #dishname.#, #dishname.x#", "#dishname #, #dishname.#, #dishname.x#"},
        {"#ingloop# #end# #onbekend# #", "#ingloop# #end# #onbekend# #"},
        {"#bookauthor#: #bookpage# (#bookcode#)", "Mandolo: pag.12  (12  HP)"},
        {"#dishqty#", "4 personen"},
        {"#ingname#|#ingtyp.1#|#print#|#menuname#|#shopmulti#", "||||"},
    };
    for (const auto &[Text, Want] : Cases)
        EXPECT_EQ(R(Text), Want) << Text;
    // The clock decides the value, so only the form is checked: parameter 1 gives the date, 4 the
    // time.
    EXPECT_TRUE(std::regex_match(R("#time.1#, om #time.4#"), std::regex(R"(\d\d/\d\d/\d{4}, om \d\d:\d\d)")));
}

TEST_F(Template, PageIsOnlyMarkedWhenItIsANumber) {
    // Only a whole number above zero gets "pag."; "0", "-3" and "12a" come out as they are.
    const std::pair<const char *, const char *> Cases[] = {{"12", "pag.12"}, {"12a", "12a"}, {"0", "0"},
                                                           {"", ""},         {"-3", "-3"},   {"IV", "IV"}};
    for (const auto &[Page, Want] : Cases) {
        RxReplaceLine(rxDishes, T(Page), 0, dsPage, -1);
        // Prepared again after its line has changed, so that the rendering cannot use what was
        // prepared before.
        PrepareDish(5, -10000);
        EXPECT_EQ(R("#bookpage#"), Want) << Page;
    }
}

TEST_F(Template, PlainValuesAreEscaped) {
    RxReplaceLine(rxDishes, T("Kip <script>alert(\"x\")</script> & 'rijst'"), 0, dsName, -1);
    PrepareDish(5, -10000);
    EXPECT_EQ(R("<h1>#dishname#</h1>"),
              "<h1>Kip &lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;rijst&#39;</h1>");
}

TEST_F(Template, PreparationAndComment) {
    // An empty preparation gives nothing, an empty comment the word "geen".
    EXPECT_EQ(R("#dishtxt#|#dishcomment#"), "|geen");
    // No PrepareDish follows: the texts are looked up while rendering. "<10 min>" is not taken for
    // a tag, so this text counts as plain: it is escaped and each line end, also a bare \n,
    // becomes "<br>" with \r\n.
    RxAddLine(rxDishTexts, T("Week de erwten.\r\nKook <10 min>."), 5);
    RxAddLine(rxDishComments, T("Lekker & snel\nmet brood"), 5);
    EXPECT_EQ(R("#dishtxt#|#dishcomment#"),
              "Week de erwten.<br>\r\nKook &lt;10 min&gt;.|Lekker &amp; snel<br>\r\nmet brood");
    // With real tags the text counts as HTML and is sanitized instead: the b stays, the onclick
    // and the script go.
    RxReplaceLine(rxDishTexts, T("<p onclick=\"x()\">Week <b>de</b> erwten.</p><script>x()</script>"), 0, -1, -1);
    EXPECT_EQ(R("#dishtxt#"), "<p>Week <b>de</b> erwten.</p>");
}

TEST_F(Template, Conditions) {
    // A block is kept when its name has a value; Printing is still false here, so the P drops out.
    EXPECT_EQ(R("a<!--#print#-->P<!--#end#-->b"), "ab");
    Printing = true;
    EXPECT_EQ(R("<body <!--#print#-->onload=\"window.print()\"<!--#end#-->>"), "<body onload=\"window.print()\">");
    EXPECT_FALSE(Printing); // every rendering clears it
    // An exclamation mark turns the condition round, so of these two blocks exactly one appears.
    EXPECT_EQ(R("<!--#!shopmulti#-->one<!--#end#--><!--#shopmulti#-->multi<!--#end#-->"), "one");
    MultiShop = true;
    EXPECT_EQ(R("<!--#!shopmulti#-->one<!--#end#--><!--#shopmulti#-->multi<!--#end#-->"), "multi");
    // Spaces and further words around the name are allowed in a marker, and a placeholder with
    // text, such as dishname, counts as true.
    EXPECT_EQ(R("<!-- #dishname# over de soep --><p>#dishname#</p><!--  #end#  -->"), "<p>Erwtensoep</p>");
    EXPECT_EQ(R("<!-- gewoon commentaar -->"), "<!-- gewoon commentaar -->");
}

TEST_F(Template, MalformedBlocksAreText) {
    // In the third case the open comment at the end leaves "<!--", and its print placeholder gives
    // nothing because Printing is off. A marker with a bad parameter or an unknown name starts no
    // block, so its end marker is stray as well.
    const std::pair<const char *, const char *> Cases[] = {
        // After a stray end marker, or a start marker without its end, the rest is text in which placeholders
        // (also those inside later markers) are still replaced.
        {"a<!--#end#-->b<!--#dishname#-->c<!--#end#-->#dishname#",
         "a<!--#end#-->b<!--Erwtensoep-->c<!--#end#-->Erwtensoep"},
        {"a<!--#dishname#-->#dishname#", "a<!--Erwtensoep-->Erwtensoep"},
        {"<!--#dishname#-->x<!--#end#--><!--#print#", "x<!--"},
        {"<!--#dishname.x#-->in<!--#end#-->", "<!--#dishname.x#-->in<!--#end#-->"},
        {"<!--#onbekend#-->in<!--#end#-->", "<!--#onbekend#-->in<!--#end#-->"},
        {"<!--#dishname# tekst na de naam -->in<!--#end#-->", "in"},
    };
    for (const auto &[Text, Want] : Cases)
        EXPECT_EQ(R(Text), Want) << Text;
}

TEST_F(Template, FiveLevelsOfBlocksAreRendered) {
    std::string Text;
    for (int Level = 1; Level <= 6; ++Level)
        Text += "<!--#dishname#-->" + std::to_string(Level);
    for (int Level = 1; Level <= 6; ++Level)
        Text += "<!--#end#-->";
    // Level 6 lies too deep and its text is lost, but its end marker is still matched: the "!"
    // follows the 5 directly.
    EXPECT_EQ(R(Text + "!"), "12345!");
}

TEST_F(Template, IngredientLoopRanges) {
    const std::pair<const char *, const char *> Cases[] = {
        {"ingloop", "1234567"}, {"ingloop.1.2", "1234"}, {"ingloop.2.2", "567"},    {"ingloop.1.1.0", "1234567"},
        {"ingloop.1", ""},      {"ingloop.3.2", ""},     {"ingloop.2.5.1", "2345"}, {"ingloop.3.0.1", "34567"},
        {"ingloop.8.0.1", ""},  {"ingloop.0.3.1", ""},   {"ingloop.6.9.1", "67"},   {"ingloop.3.3", "7"},
    };
    for (const auto &[Loop, Want] : Cases) {
        // Each row shows the number of its line: the ingredient name's position in this list.
        std::string Got;
        RenderTemplate(T(std::string("<!--#") + Loop + "#-->[#ingname#]<!--#end#-->"));
        const std::string Out = U8(HtmlOut);
        const char *Names[] = {
            "spliterwten", "prei", "winterwortel", "voor de garnering:", "rookworst", "peterselie", "water"};
        // The brackets make a name match only as a whole. Got follows the order of Names, so it
        // tells which lines came out, not in what order.
        for (size_t K = 0; K < 7; ++K)
            if (Out.find(std::string("[") + Names[K] + "]") != std::string::npos) Got += std::to_string(K + 1);
        EXPECT_EQ(Got, Want) << Loop;
    }
}

TEST_F(Template, IngredientRowsAndScaling) {
    // A line's note after its product; a line of before notes has none.
    const char *Row = "<!--#ingloop#--><p<!--#ingtyp.2#--> class=\"t\"<!--#end#-->>#ingqty# #ingname#"
                      "<!--#ingnote#-->, #ingnote#<!--#end#--></p><!--#end#-->";
    // The heading and the peterselie have no amount, so only the space before their name remains.
    // An amount of 1 takes the first word of the unit, 2 the second.
    EXPECT_EQ(R(Row),
              "<p>500 g spliterwten</p><p>2 stuks prei, in ringen</p><p>1 stuk winterwortel</p>"
              "<p class=\"t\"> voor de garnering:</p><p>1 stuk rookworst</p><p> peterselie</p><p>2 L water</p>");
    // Quantities count 10000 to the unit, so this is 3 persons of a recipe for 4: 500 g becomes
    // 375 g, and 2 stuks become 1,5, which takes the plural.
    PrepareDish(5, 30000);
    EXPECT_EQ(R("#dishqty#: <!--#ingloop.1.2.1#-->#ingqty# #ingname#, <!--#end#-->"),
              "3 personen: 375 g spliterwten, 1,5 stuks prei, ");
}

TEST_F(Template, PersonsOfTheRecipe) {
    // Recipe number, unit word, number asked for, result. A recipe for 0 counts as 1 person when
    // its own number is asked for (-10000), but a wanted 0 then gives an empty text.
    const std::tuple<const char *, const char *, Quantity, const char *> Cases[] = {
        {"0", "", -10000, "1 persoon"},           {"0", "", 0, ""},
        {"1", "", -10000, "1 persoon"},           {"4", "", 25000, "2,5 personen"},
        {"12", "stuk,stuks", -10000, "12 stuks"}, {"12", "stuk,stuks", 10000, "1 stuk"},
    };
    for (const auto &[Persons, Word, Wanted, Want] : Cases) {
        RxReplaceLine(rxDishes, T(Persons), 0, dsPersons, -1);
        RxReplaceLine(rxDishes, T(Word), 0, dsDescription, -1);
        PrepareDish(5, Wanted);
        EXPECT_EQ(R("#dishqty#"), Want) << Persons << " " << Wanted;
    }
    // The last case left the recipe at 12 stuks, which RenderDish takes when the number is 0. Dish
    // 0 replaces the whole template by a message.
    RenderDish(T("<p>#dishqty#</p>"), 5, 0);
    EXPECT_EQ(U8(HtmlOut), "<p>12 stuks</p>");
    RenderDish(T("<p>#dishqty#</p>"), 0, 0);
    EXPECT_EQ(U8(HtmlOut), "<h2 style=\"text-align: center; color: gray\">geen gerecht geselecteerd</h2>");
    // An unknown dish is no error: its placeholders are empty and its loop has no rows.
    PrepareDish(99, 10000);
    EXPECT_EQ(R("[#dishname#|#dishqty#|#bookname#]<!--#ingloop#-->x<!--#end#-->"), "[||]");
}

TEST_F(Template, PicturesFollowTheSizeChoice) {
    RxAddLine(rxBookPics, T("png¹Qk9P"), 1);
    // One letter per block that was kept: S, N and L for the three sizes, D for the dish's own
    // picture, B for the book's.
    auto Pics = [] {
        return R("<!--#dishbookpic.1#-->S<!--#end#--><!--#dishbookpic.2#-->N<!--#end#-->"
                 "<!--#dishbookpic.3#-->L<!--#end#--><!--#dishpic#-->D<!--#end#--><!--#bookpic#-->B<!--#end#-->");
    };
    // The dish has no picture yet, so dishbookpic falls back on the one of its book, while dishpic
    // stays empty.
    EXPECT_EQ(Pics(), "NB");
    PicSize = 3;
    EXPECT_EQ(Pics(), "LB");
    // Size 0 hides every picture, the book's included.
    PicSize = 0;
    EXPECT_EQ(Pics(), "");
    PicSize = 1;
    RxAddLine(rxDishPics, T("jpg¹/9j/\r\n4AAQ"), 5);
    EXPECT_EQ(Pics(), "SDB");
    EXPECT_EQ(R("#dishbookpic#|#bookpic#"), "data:image/jpg;base64,\r\n/9j/\r\n4AAQ|data:image/png;base64,\r\nQk9P");
    // A picture line that could break out of its attribute is no picture.
    RxReplaceLine(rxDishPics, T("jpg\"onerror=\"x¹AAAA"), 0, -1, -1);
    // The book's picture is spoiled as well, or dishbookpic could fall back on it and hide the
    // refusal.
    RxReplaceLine(rxBookPics, T("png¹AA\"AA"), 0, -1, -1);
    EXPECT_EQ(Pics(), "");
}

TEST_F(Template, StarsAndLogoAreBuiltInPictures) {
    const std::string Stars = R("#dishstars#");
    // This prefix is 24 characters long, which is where the substr(24) calls cut to reach the
    // picture itself.
    ASSERT_EQ(Stars.rfind("data:image/png;base64,\r\n", 0), 0u);
    std::string Png;
    Base64ToStream(T(Stars.substr(24)), Png);
    // Decoded and encoded again, so the data must be complete base64 and not just look alike.
    EXPECT_EQ(U8(StreamToBase64(Png.data(), Png.size())), U8(ResourceToBase64(u"STAR3", TResourceType::Image)));
    EXPECT_EQ(R("#logo#").substr(24), U8(ResourceToBase64(u"LOGO", TResourceType::Image)));
    // A rating above the highest picture gets five stars.
    RxReplaceLine(rxDishes, T("9"), 0, dsRating, -1);
    PrepareDish(5, -10000);
    EXPECT_EQ(R("#dishstars#").substr(24), U8(ResourceToBase64(u"STAR5", TResourceType::Image)));
}

class ShopTemplate : public Template {
protected:
    void SetUp() override {
        Template::SetUp();
        // The first field is the kind of line: 1 a shop, 2 an area, 3 a product. A line belongs to
        // the nearest shop and area above it, so the order matters.
        for (const char *Line : {"1¹Markt¹geschat € 3,60", "2¹Groente", "3¹prei¹2 stuks", "3¹wortel¹1 kg", "2¹Zuivel",
                                 "3¹melk¹1 l", "1¹Bakker", "2¹Brood", "3¹bolletjes¹6 stuks"})
            RxAddLine(rxListView, T(Line), 0);
        // The 1 in the second field makes zout a memo line; prei, without it, must not turn up
        // among the memo lines.
        RxAddLine(rxShopList, T("8¹1¹zout¹5 g"), 1);
        RxAddLine(rxShopList, T("8¹¹prei¹2 stuks"), 2);
    }
    static std::string RS(std::string_view Template) {
        RenderShopList(T(Template));
        return U8(HtmlOut);
    }
};

TEST_F(ShopTemplate, ShopAreaAndProductLoops) {
    // Each inner loop stays within the line of the loop around it, and shopname keeps its value
    // inside the areas.
    EXPECT_EQ(RS("<!--#shoploop#-->[#shopname#<!--#arealoop#-->(#shopname#:#areaname#<!--#productloop#-->"
                 "{#productname#=#productqty#}<!--#end#-->)<!--#end#-->]<!--#end#-->"),
              "[Markt(Markt:Groente{prei=2 stuks}{wortel=1 kg})(Markt:Zuivel{melk=1 l})]"
              "[Bakker(Bakker:Brood{bolletjes=6 stuks})]");
    // Directly inside a shop, the products of its first area.
    EXPECT_EQ(RS("<!--#shoploop.2.2#--><!--#productloop#-->#productname#<!--#end#--><!--#end#-->"), "bolletjes");
}

// A list page after a dish page with a picture of a megabyte: the page has no part of the dish, and the buffer of
// the large page is not kept for it.
TEST_F(ShopTemplate, AListAfterALargeDishPageKeepsNothingOfIt) {
    RxAddLine(rxDishPics, T("jpg¹") + std::u16string(1 << 20, u'A'), 5);
    PicSize = 2;
    RenderDish(T("<img src=\"#dishpic#\">"), 5, 0);
    // Makes sure the large page was really built; otherwise the check on the capacity would prove
    // nothing.
    ASSERT_GT(HtmlOut.size(), size_t(1) << 20);
    EXPECT_EQ(RS("<!--#shoplistloop#--><!--#shoplisttyp.3#-->#productname# <!--#end#--><!--#end#-->"),
              "prei wortel melk bolletjes ");
    // Capacity and not size: a short page could otherwise still hold the megabyte allocated for
    // the one before it.
    EXPECT_LT(HtmlOut.capacity(), size_t(1) << 17);
}

TEST_F(ShopTemplate, EveryLineOfTheList) {
    // A shop's estimated price where its packs have prices.
    EXPECT_EQ(RS("<!--#shoplistloop.1.1.0#--><!--#shoplisttyp.1#-->=#shopname#<!--#shopprice#--> #shopprice#"
                 "<!--#end#--><!--#end#--><!--#shoplisttyp.2#-->-#areaname#(#shopname#)<!--#end#-->"
                 "<!--#shoplisttyp.3#--> #productname#<!--#end#--><!--#end#-->"),
              "=Markt geschat € 3,60-Groente(Markt) prei wortel-Zuivel(Markt) melk=Bakker-Brood(Bakker) bolletjes");
    EXPECT_EQ(RS("<!--#shoploop#-->[#shopname#:#shopprice#]<!--#end#-->"), "[Markt:geschat € 3,60][Bakker:]");
}

TEST_F(ShopTemplate, MemoLinesOnlyWhenShown) {
    const char *Memo = "<!--#memoexists#-->MEMO:<!--#memoloop#--> #productname# #productqty#<!--#end#--><!--#end#-->";
    // The memo line is in the table, but with ShowMemo off even the block around the loop stays
    // away.
    EXPECT_EQ(RS(Memo), "");
    ShowMemo = true;
    EXPECT_EQ(RS(Memo), "MEMO: zout 5 g");
}

TEST_F(Template, MenuLines) {
    // Kind 0 is a dish, 1 and 2 are lines of text; menutyp counts from 1, so kind 0 answers to
    // menutyp.1. Dish 77 does not exist.
    for (const char *Line : {"5¹0¹Erwtensoep¹2", "¹1¹maandag 4 januari", "¹2¹Zelf brood bakken", "77¹0¹Weg¹1"})
        RxAddLine(rxPlanning, T(Line), 0);
    RenderMenu(T("<!--#!menuname#-->Planning<!--#end#--><!--#menuloop#-->[#menutyp.1##menutyp.2##menutyp.3#:"
                 "#menutext#<!--#menutyp.1#-->=#dishname# #dishqty#<!--#ingloop.1.2.1#--> #ingqty#<!--#end#-->"
                 "<!--#end#-->]<!--#end#-->"),
               false);
    // Two persons of a recipe for four halve the amounts to 250 g and 1 stuk. For the missing dish
    // the line's own text remains, with name and number empty.
    EXPECT_EQ(U8(HtmlOut), "Planning[1:Erwtensoep=Erwtensoep 2 personen 250 g 1 stuk][2:maandag 4 januari]"
                           "[3:Zelf brood bakken][1:Weg= ]");
    SpecCurrentName.clear();
    // Old text is put in on purpose: a special menu without a name must empty HtmlOut, not leave
    // it as it was.
    HtmlOut = u"oud";
    RenderMenu(T("<p>menu</p>"), true);
    EXPECT_EQ(U8(HtmlOut), "");
    SpecCurrentName = u"Kerst <2026>";
    // Special menus take their lines from rxSpecWork, so the planning lines added above do not
    // appear.
    RxAddLine(rxSpecWork, T("¹2¹Gourmetten"), 0);
    RenderMenu(T("<h1>#menuname#</h1><!--#menuloop#-->#menutext#<!--#end#-->"), true);
    EXPECT_EQ(U8(HtmlOut), "<h1>Kerst &lt;2026&gt;</h1>Gourmetten");
    // The name is global and would reach the next test.
    SpecCurrentName.clear();
}

// The same list on every page: the packs to take and what is in the house, on the window's page, the printed and
// browser page and the phone's page, as the command line prints them (all from the list's view).
class ListPages : public Template {
protected:
    void SetUp() override {
        Template::SetUp();
        char Templ[] = "/tmp/mandolo-pages-XXXXXX";
        Dir = std::string(mkdtemp(Templ)) + "/";
        // An empty folder, so that LoadProducts finds no products from the machine the test runs
        // on. The path ends in a slash because file names are put straight behind it.
        DataFolder = Utf8ToText(Dir);
        LoadProducts();
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::string Dir;
};

TEST_F(ListPages, EveryPageSaysThePacksAndWhatIsInTheHouse) {
    RxAddLine(rxProducts, T("0¹8¹spliterwten"), 0);
    RxAddLine(rxProducts, T("0¹8¹rookworst"), 0);
    TProductPack Kilo;
    // The dish needs 500 g, so one pack of 1 kg is taken, 500 g is left over and the total is its
    // price, 1,49.
    ASSERT_TRUE(ReadProductPack(u"pak 1 kg @ 1,49", Kilo));
    SetProductPacks(FindProduct(u"spliterwten"), {Kilo});
    // The mark moves rookworst to what is in the house, and it adds nothing to the total.
    SetProductStaple(FindProduct(u"rookworst"), true);
    AddPlanningDish(rxPlanning, 5);
    // The order counts: the list is computed from the planning and the products, and the view that
    // the pages render is built from that list.
    ComputeShopList();
    BuildListView();
    for (const char16_t *Name : {u"slist_viewer", u"slist_browser", u"slist_cloud"}) {
        RenderShopList(GetTemplate(Name));
        const std::string Page = U8(HtmlOut);
        EXPECT_NE(Page.find("1 pak (1 kg)"), std::string::npos) << U8(std::u16string_view(Name));
        EXPECT_NE(Page.find("nodig 500 g, over 500 g"), std::string::npos) << U8(std::u16string_view(Name));
        EXPECT_NE(Page.find("In huis"), std::string::npos) << U8(std::u16string_view(Name));
        EXPECT_NE(Page.find("Totaal geschat € 1,49"), std::string::npos) << U8(std::u16string_view(Name));
    }
}

} // namespace
