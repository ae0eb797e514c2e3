/*
 * Checks how recipe books travel between .brx files and the global tables: loading, saving,
 * exporting, filtering and merging. A typical test writes small files into a test folder, calls
 * LoadAllBooks, and then reads rxBooks, rxDishes, rxIngs and rxProducts or the files written back.
 * Those tables are global state, so loading has to come before the queries. Rows are tied together
 * by line ids, while a position in a table serves to reach a row's fields.
 */
#include "kitchen/cookbooks.h"

#include <functional>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/user_interface.h"
#include "kitchen/products.h"
#include "recording_ui.h"
#include "records/rx_files.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

class Cookbooks : public TestFolder {
protected:
    // DataFolder points at the test folder before anything is loaded. rxCategories is freed here
    // because one test compares the whole category list, and entries from an earlier test would
    // show up in it.
    void SetUp() override {
        TestFolder::SetUp();
        DataFolder = Dir;
        SetUserInterface(&Ui);
        LoadProducts();
        RxFree(rxCategories);
    }
    // Ui is a member of the fixture, so the global pointer to it has to be cleared before the
    // fixture is destroyed.
    void TearDown() override {
        SetUserInterface(nullptr);
        TestFolder::TearDown();
    }
    // A small book file: two dishes, one product in a standard area and one in a user area.
    void WriteBook(const std::string &Name, const char *Key, int32_t ReadOnly = 0) {
        TRxP B;
        RxNew(B, rxIds1, 0);
        B->rRecordId = 2;
        // The last argument is the kind of line: 1 the book, 2 a dish, 3 an ingredient, 4 a dish
        // text, 5 a comment, 8 a product. ¹ separates fields and ² separates values within one
        // field.
        RxAddLine(B, T("1¹1¹" + std::to_string(ReadOnly) + "¹" + Key + "¹Soepen¹Oma¹OS¹1¹45000"), 1);
        // The leading 1 is the dish number; the lines of kinds 3, 4 and 5 repeat it to say which
        // dish they belong to.
        RxAddLine(B, T("1¹Erwtensoep¹4¹Soep²Winter¹12¹3"), 2);
        RxAddLine(B, T("1¹¹Spliterwten¹500¹g"), 3);
        // The 1 in the second field makes this a heading among the ingredients, so Garnering must
        // not turn up as a product.
        RxAddLine(B, T("1¹1¹Garnering"), 3);
        RxAddLine(B, T("1¹¹Rookworst¹1¹stuk,stuks"), 3);
        RxAddLine(B, T("1¹Week de erwten.\r\nKook ze gaar."), 4);
        RxAddLine(B, T("1¹Lekker!"), 5);
        // Number 3 leaves a gap at 2, which the test of NextDishNumber relies on.
        RxAddLine(B, T("3¹Tomatensoep¹2¹Soep¹12-13"), 2);
        RxAddLine(B, T("3¹¹Tomaten¹1¹kg"), 3);
        // Rookworst and Tomaten are left out of the product lines on purpose: they have to come in
        // through the ingredients that name them.
        RxAddLine(B, T("¹1¹Spliterwten"), 8);
        // A failed ASSERT leaves this helper but not the test that called it, which then runs on
        // without the book file.
        ASSERT_TRUE(RxSave(B, Path(Name), true));
    }
    // Gives the position of the dish in rxDishes, or -1 if no name matches exactly. Turn it into
    // an id with RxLineId before looking up texts, comments or ingredients.
    int32_t DishIndex(const char *Name) {
        for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
            if (U8(RxItemStr(rxDishes, I, dsName, -1)) == Name) return I;
        return -1;
    }
    TRecordingUi Ui;
};

TEST_F(Cookbooks, NewBookFilesJoinTheListAndLoad) {
    WriteBook("soep.brx", "43000.5");
    // Two categories should come from this text: the line with the semicolon is skipped, the
    // quoted line gives just Soep, and the [Anders] header ends the part that counts. Soep is also
    // a category of the dishes and must still appear once.
    Write("Cat.txt", "; categorieen\r\nVoorgerecht\r\n\"Soep\", extra\r\n[Anders]\r\nNiet dit\r\n");
    LoadAllBooks();
    ASSERT_EQ(RxCount(rxBooks, 0), 1);
    EXPECT_EQ(U8(RxItemStr(rxBooks, 0, bkTitle, -1)), "Soepen");
    EXPECT_EQ(U8(RxItemStr(rxBooks, 0, bkPath, -1)), Path8("soep.brx"));
    EXPECT_EQ(RxCount(rxDishes, 0), 2);
    // Three ingredient lines of the first dish and one of the second; the heading counts as a line
    // too.
    EXPECT_EQ(RxCount(rxIngs, 0), 4);
    const uint32_t Soup = RxLineId(rxDishes, DishIndex("Erwtensoep"));
    EXPECT_EQ(U8(RxFieldOfId(rxDishTexts, Soup, -1, -1)), "Week de erwten.\r\nKook ze gaar.");
    EXPECT_EQ(U8(RxFieldOfId(rxDishComments, Soup, -1, -1)), "Lekker!");
    // Index 1 is the second ingredient line of the soup. The leading dish number of the file is
    // gone, because in memory the line id links it to its dish.
    EXPECT_EQ(U8(RxItemStr(rxIngs, RxFindIndex(rxIngs, Soup, 1), -1, -1)), "1¹Garnering");
    // Products: the one the book carries, and those its ingredients name.
    EXPECT_GE(FindProduct(u"Spliterwten"), 0);
    EXPECT_EQ(RxItemInt(rxProducts, FindProduct(u"Spliterwten"), prArea, -1), 1);
    EXPECT_GE(FindProduct(u"Tomaten"), 0);
    EXPECT_LT(FindProduct(u"Garnering"), 0);
    // Categories from Cat.txt (start section only) and from the dishes, sorted.
    std::vector<std::string> Cats;
    for (int32_t I = 0; I < RxCount(rxCategories, 0); ++I)
        Cats.push_back(U8(RxLineAt(rxCategories, I)));
    EXPECT_EQ(Cats, (std::vector<std::string>{"Soep", "Voorgerecht", "Winter"}));
    // The list holds the new book, active; loading wrote nothing, the next save writes it.
    EXPECT_FALSE(FileExists(Path("booklist.rx")));
    ASSERT_TRUE(SaveBookList());
    TRxP List;
    ASSERT_TRUE(RxLoad(List, Path("booklist.rx")));
    EXPECT_EQ(U8(RxLineAt(List, 0)), "5¹soep.brx¹Soepen¹Oma¹45000¹43000.5");
}

TEST_F(Cookbooks, TheStoredListHoldsTheLocalBooksWithoutUpdateMarks) {
    WriteBook("soep.brx", "43000.5");
    LoadBookList();
    // 13 is 8 + 4 + 1. The stored line below starts with 5, so saving drops the 8 and keeps the
    // other two marks.
    RxReplaceLine(rxBookList, std::u16string_view(u"13"), 0, 0, -1);        // local, active, update
    RxAddLine(rxBookList, T("2¹web.brx¹Van het web¹Kok¹46000¹46000.5"), 0); // offered on the web only
    ASSERT_TRUE(SaveBookList());
    TRxP List;
    ASSERT_TRUE(RxLoad(List, Path("booklist.rx")));
    // Two rows were in memory; the one with mark 2 must not reach the file.
    ASSERT_EQ(RxCount(List, 0), 1);
    EXPECT_EQ(U8(RxLineAt(List, 0)), "5¹soep.brx¹Soepen¹Oma¹45000¹43000.5");
}

TEST_F(Cookbooks, DeletedFilesLeaveTheList) {
    WriteBook("a.brx", "1");
    WriteBook("b.brx", "2");
    LoadAllBooks();
    // The stored list now names both books, so the second round has to remove a.brx from a list
    // that already knows it.
    ASSERT_TRUE(SaveBookList());
    EXPECT_EQ(RxCount(rxBooks, 0), 2);
    ASSERT_TRUE(DeleteFileForce(Path("a.brx")));
    LoadAllBooks();
    ASSERT_TRUE(SaveBookList());
    EXPECT_EQ(RxCount(rxBooks, 0), 1);
    TRxP List;
    ASSERT_TRUE(RxLoad(List, Path("booklist.rx")));
    EXPECT_EQ(RxCount(List, 0), 1);
}

TEST_F(Cookbooks, SaveAndLoadGiveTheSameBook) {
    WriteBook("soep.brx", "43000.5");
    LoadAllBooks();
    // Nothing has changed since loading, so the book is marked by hand to make SaveModifiedBooks
    // write it; saving must clear the mark again.
    MarkBookModified(RxLineId(rxBooks, 0), true);
    SaveModifiedBooks();
    EXPECT_EQ(RxItemInt(rxBooks, 0, bkModified, -1), 0);
    TRxP Saved;
    ASSERT_TRUE(OpenBook(Saved, Path("soep.brx")));
    std::vector<std::string> Lines;
    for (int32_t I = 0; I < RxCount(Saved, 0); ++I)
        Lines.push_back(std::to_string(RxLineId(Saved, I)) + ":" + U8(RxLineAt(Saved, I)));
    // The cast drops the time of day and leaves the whole day number, which is what the book line
    // ends with after a save.
    const std::string Today = std::to_string(static_cast<int>(DateTimeNow()));
    // The ten lines of WriteBook come back in the same order, with 45000 replaced by today's
    // number, and two product lines are added for ingredients the book had not listed.
    EXPECT_EQ(Lines, (std::vector<std::string>{
                         "1:1¹1¹0¹43000.5¹Soepen¹Oma¹OS¹1¹" + Today,
                         "2:1¹Erwtensoep¹4¹Soep²Winter¹12¹3",
                         "3:1¹¹Spliterwten¹500¹g",
                         "3:1¹1¹Garnering",
                         "3:1¹¹Rookworst¹1¹stuk,stuks",
                         "4:1¹Week de erwten.\r\nKook ze gaar.",
                         "5:1¹Lekker!",
                         "2:3¹Tomatensoep¹2¹Soep¹12-13",
                         "3:3¹¹Tomaten¹1¹kg",
                         "8:¹1¹Spliterwten",
                         "8:¹¹Rookworst", // products without area travel too
                         "8:¹¹Tomaten",
                     }));
}

TEST_F(Cookbooks, DishNumbersAndKeys) {
    // With an empty key in the file, loading has to make one up and mark the book as modified.
    WriteBook("soep.brx", "");
    LoadAllBooks();
    const uint32_t Book = RxLineId(rxBooks, 0);
    EXPECT_FALSE(RxItemStr(rxBooks, 0, bkKey, -1).empty());
    EXPECT_EQ(RxItemInt(rxBooks, 0, bkModified, -1), 1); // the new key is saved at the next save
    // The next number is the highest one plus 1: dishes 1 and 3 give 4, and the gap at 2 is not
    // filled. Once dish 3 is deleted, 1 is the highest and the answer is 2. A book without dishes
    // starts at 1.
    EXPECT_EQ(NextDishNumber(Book), 4);
    DeleteDish(RxLineId(rxDishes, DishIndex("Tomatensoep")));
    EXPECT_EQ(NextDishNumber(Book), 2);
    // Deleting the tomato soup takes its one ingredient along, leaving three of the four.
    EXPECT_EQ(RxCount(rxIngs, 0), 3);
    EXPECT_EQ(NextDishNumber(999), 1);
}

TEST_F(Cookbooks, PagesReadOnlyAndFilters) {
    WriteBook("soep.brx", "1", 1);
    LoadAllBooks();
    const uint32_t Book = RxLineId(rxBooks, 0);
    EXPECT_TRUE(BookReadOnly(Book));
    EXPECT_FALSE(BookReadOnly(0));
    // 12 comes from the dish line and OS from the line of its book.
    EXPECT_EQ(U8(BookCode(RxLineAt(rxDishes, DishIndex("Erwtensoep")))), "12 OS");
    const uint32_t Soup = RxLineId(rxDishes, DishIndex("Erwtensoep"));
    // The names form one string with ¹ before each. With false one match is enough, so the missing
    // kaas does no harm; with true all of them must be in the dish. Case does not count.
    EXPECT_TRUE(DishHasProducts(Soup, T("¹rookworst¹kaas").c_str(), false));
    EXPECT_FALSE(DishHasProducts(Soup, T("¹rookworst¹kaas").c_str(), true));
    EXPECT_TRUE(DishHasProducts(Soup, T("¹rookworst¹SPLITERWTEN").c_str(), true));
    std::vector<std::u16string> Items;
    AuthorFilterItems(Items);
    EXPECT_EQ(Items, (std::vector<std::u16string>{u"--- Alle ---", u"Oma"}));
    // Items still holds the author list, so this also checks that the call replaces the old
    // contents.
    CategoryFilterItems(Items);
    EXPECT_EQ(Items, (std::vector<std::u16string>{u"--- Alle ---", u"Soep", u"Winter"}));
    std::vector<TBookItem> Books;
    int32_t Selected;
    BookComboItems(Books, 0, Book, Selected);
    ASSERT_EQ(Books.size(), 1u); // one book: no "all" item
    EXPECT_EQ(Selected, 0);
    BookComboItems(Books, 1, Book, Selected); // read-only books cannot take dishes
    EXPECT_TRUE(Books.empty());
    EXPECT_EQ(Selected, -1);
}

// The dish list's choices, each alone and together; the sample book's two soups differ in rating, category and
// ingredients.
TEST_F(Cookbooks, TheDishListFilter) {
    WriteBook("soep.brx", "1");
    LoadAllBooks();
    const int32_t Pea = DishIndex("Erwtensoep"), Tomato = DishIndex("Tomatensoep");
    // The pea soup now has 4 stars and the tomato soup none, so the star cases can tell them
    // apart.
    RxReplaceLine(rxDishes, u"4", Pea, dsRating, -1);
    const uint32_t Book = RxLineId(rxBooks, 0);
    struct TCase {
        const char *What;
        std::function<void(TDishFilter &)> Choose;
        bool PeaShown, TomatoShown;
    };
    // A dish without a rating fails even "at least 1", while 4 stars pass "at least 3" but not "5
    // stars".
    const TCase Cases[] = {
        {"nothing chosen", [](TDishFilter &) {}, true, true},
        {"unrated", [](TDishFilter &F) { F.Stars = scUnrated; }, false, true},
        {"4 stars", [](TDishFilter &F) { F.Stars = scFour; }, true, false},
        {"5 stars", [](TDishFilter &F) { F.Stars = scFive; }, false, false},
        {"at least 3", [](TDishFilter &F) { F.Stars = scThreeUp; }, true, false},
        {"at least 1", [](TDishFilter &F) { F.Stars = scOneUp; }, true, false},
        {"the book", [Book](TDishFilter &F) { F.Book = Book; }, true, true},
        {"another book", [Book](TDishFilter &F) { F.Book = Book + 1; }, false, false},
        {"category in any case", [](TDishFilter &F) { F.Category = u"WINTER"; }, true, false},
        {"author, accents ignored", [](TDishFilter &F) { F.Author = u"Omá"; }, true, true},
        {"another author", [](TDishFilter &F) { F.Author = u"Opa"; }, false, false},
        {"one of the ingredients",
         [](TDishFilter &F) {
             // Each soup has one of the two, so mode 1 keeps both; mode 2 below asks for all the
             // names in one dish.
             F.SetIngredients({u"tomaten", u"rookworst"});
             F.IngredientMode = 1;
         },
         true, true},
        {"all of the ingredients",
         [](TDishFilter &F) {
             F.SetIngredients({u"Spliterwten", u"Rookworst"});
             F.IngredientMode = 2;
         },
         true, false},
        {"ingredients listed but the mode off", [](TDishFilter &F) { F.SetIngredients({u"Kaas"}); }, true, true},
        {"choices together",
         [](TDishFilter &F) {
             // Both soups are in Soep, so it is the star choice that removes the pea soup: choices
             // are combined with "and".
             F.Category = u"Soep";
             F.Stars = scUnrated;
         },
         false, true},
    };
    for (const TCase &C : Cases) {
        // A new filter for each case, so that no choice carries over into the next one.
        TDishFilter F;
        C.Choose(F);
        EXPECT_EQ(F.Keeps(RxLineAt(rxDishes, Pea), Pea), C.PeaShown) << C.What;
        EXPECT_EQ(F.Keeps(RxLineAt(rxDishes, Tomato), Tomato), C.TomatoShown) << C.What;
    }
}

TEST_F(Cookbooks, ExportLeavesUserAreaProductsOut) {
    WriteBook("soep.brx", "1");
    LoadAllBooks();
    const int32_t Rookworst = FindProduct(u"Rookworst");
    RxReplaceInt(rxProducts, 12, Rookworst, prArea, -1); // a user area
    // Area 3 counts as a standard area, so this product must be in the export while Rookworst, in
    // area 12, must not.
    RxReplaceInt(rxProducts, 3, FindProduct(u"Spliterwten"), prArea, -1);
    const uint32_t Soup = RxLineId(rxDishes, DishIndex("Erwtensoep"));
    EXPECT_FALSE(ExportDish(Soup, u"")); // the dialog was cancelled
    EXPECT_EQ(U8(Ui.Proposed), "Erwtensoep.drx");
    // The answer has no extension; the export has to add .drx, as the load below expects.
    Ui.FileAnswer = Path("uit/soep");
    ForceDir(Path("uit/"));
    ASSERT_TRUE(ExportDish(Soup, u""));
    TRxP D;
    ASSERT_TRUE(RxLoad(D, Path("uit/soep.drx")));
    EXPECT_EQ(D->rRecordId, 4u);
    // A dish file holds one dish, so its lines go without the leading dish number they have in a
    // book.
    EXPECT_EQ(U8(RxFieldOfId(D, 2, -1, -1)), "Erwtensoep¹4¹Soep²Winter¹12¹3");
    EXPECT_EQ(RxCount(D, 3), 3);
    EXPECT_EQ(U8(RxFieldOfId(D, 7, -1, -1)), "¹3¹Spliterwten");
    EXPECT_EQ(RxCount(D, 7), 1);
}

TEST_F(Cookbooks, NewCopiesKeepRatingsAndComments) {
    TRxP Old, New;
    RxNew(Old, rxIds1, 0);
    RxNew(New, rxIds1, 0);
    RxAddLine(Old, T("1¹Soep¹4¹¹¹5"), 2);
    // Dish 2 is missing from the new copy and must not be brought back by the merge.
    RxAddLine(Old, T("2¹Weg¹4¹¹¹4"), 2);
    RxAddLine(Old, T("1¹mijn opmerking"), 5);
    RxAddLine(New, T("1¹Soep nieuw¹4"), 2);
    RxAddLine(New, T("1¹hun opmerking"), 5);
    KeepUserData(Old, New);
    // Dishes are matched by number, not by name. The rating is the sixth field, so the shorter new
    // line is filled up with empty fields before the 5.
    EXPECT_EQ(U8(RxFieldOfId(New, 2, -1, -1)), "1¹Soep nieuw¹4¹¹¹5");
    EXPECT_EQ(RxCount(New, 2), 1);
    // The user's own comment replaces the one that came with the new copy; the count below shows
    // it is not added beside it.
    EXPECT_EQ(U8(RxFieldOfId(New, 5, -1, -1)), "1¹mijn opmerking");
    EXPECT_EQ(RxCount(New, 5), 1);
}

TEST_F(Cookbooks, InvalidBooksAreSkipped) {
    Write("kapot.brx", "Rx.2 nee");
    TRxP NotABook;
    RxAddLine(NotABook, u"x", 1);
    ASSERT_TRUE(RxSave(NotABook, Path("ander.brx"), true));
    WriteBook("nieuw.brx", "3");
    TRxP Newer;
    ASSERT_TRUE(RxLoad(Newer, Path("nieuw.brx")));
    // Apart from the 2 in its first two fields, this is the book the other tests load, so those
    // fields alone must cause the refusal.
    RxReplaceLine(Newer, u"2", 0, 0, -1);
    RxReplaceLine(Newer, u"2", 0, 1, -1);
    ASSERT_TRUE(RxSave(Newer, Path("nieuw.brx"), true));
    LoadAllBooks();
    EXPECT_EQ(RxCount(rxBooks, 0), 0);
    TRxP P;
    EXPECT_FALSE(OpenBook(P, Path("ander.brx")));
    EXPECT_EQ(U8(LastError), "Ongeldig boek bestand");
}

} // namespace
