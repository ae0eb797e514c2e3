#include "kitchen/book_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/user_interface.h"
#include "kitchen/cookbooks.h"
#include "kitchen/products.h"
#include "kitchen/recipe_import.h"
#include "recording_ui.h"
#include "records/rx_files.h"
#include "records/rx_search.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

struct CategoryCase {
    const char *name;
    std::vector<std::u16string> boxes;
    const char *stored;
};
const CategoryCase kCategoryCases[] = {
    {"CaseTwinsOnce", {u"Soep", u"soep", u"Vis"}, "Soep²Vis"},
    {"RepeatAfterAnother", {u"A", u"B", u"A"}, "A²B"},
    {"RepeatAfterEmpty", {u"A", u"", u"A"}, "A"},
    {"BlankBoxesLeftOut", {u"", u"  ", u"Vis"}, "Vis"},
    {"SeparatorsTypedAreDropped", {T("Vo¹or²gerecht"), u"", u""}, "Voorgerecht"},
};

void PrintTo(const CategoryCase &C, std::ostream *Out) {
    *Out << C.name;
}

class GatherCategoriesTest : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(GatherCategoriesTest, StoresEachCategoryOnce) {
    EXPECT_EQ(U8(GatherCategories(GetParam().boxes)), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Boxes, GatherCategoriesTest, ::testing::ValuesIn(kCategoryCases),
                         [](const auto &Info) { return std::string(Info.param.name); });

// A data folder with two books of the person's own and one published book.
class BookFiles : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        DataFolder = Dir;
        SetUserInterface(&Ui);
        LoadProducts();
        RxFree(rxCategories);
        WriteBook("eigen.brx", "44000.5", "Eigen", 0);
        WriteBook("tweede.brx", "44001.5", "Tweede", 0);
        WriteBook("uitgave.brx", "44002.5", "Uitgave", 1);
        LoadAllBooks();
    }
    void TearDown() override {
        SetUserInterface(nullptr);
        TestFolder::TearDown();
    }
    void WriteBook(const std::string &Name, const char *Key, const char *Title, int ReadOnly) {
        TRxP B;
        NewBookContainer(B);
        RxAddLine(B, T(std::string("1¹1¹") + std::to_string(ReadOnly) + "¹" + Key + "¹" + Title + "¹Oma¹OS¹1¹45000"),
                  1);
        RxAddLine(B, T("4¹Erwtensoep¹4¹Soep¹12"), 2);
        RxAddLine(B, T("4¹¹Spliterwten¹500¹g"), 3);
        RxAddLine(B, T("4¹jpg¹/9j/4A=="), 6);
        RxAddLine(B, T("png¹iVBORw0KGgo="), 7);
        ASSERT_TRUE(RxSave(B, Path(Name), true));
    }
    uint32_t Book(const char *Title) const {
        for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I)
            if (U8(RxItemStr(rxBooks, I, bkTitle, -1)) == Title) return RxLineId(rxBooks, I);
        return 0;
    }
    uint32_t Dish(const char *Name, uint32_t BookId) const {
        for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
            if (U8(RxItemStr(rxDishes, I, dsName, -1)) == Name &&
                static_cast<uint32_t>(RxItemInt(rxDishes, I, dsBook, -1)) == BookId)
                return RxLineId(rxDishes, I);
        return 0;
    }
    static TDishDraft Draft() {
        TDishDraft D;
        D.Name = u"Stamppot";
        D.Persons = u"2.5";
        D.Categories = {u"Winter", u"winter", u"Pot"};
        // A note is a field after the four a line always had, so a reader that knows four reads the line as before.
        D.Ings = {T("¹Boerenkool¹500¹g¹fijngesneden"), T("1¹Garnering"), T("¹Snoezelwortel¹2¹stuk,stuks")};
        D.Text = u"Kook alles.\r\nStamp het.";
        D.PicType = u"png";
        D.PicData = u"AAAA";
        // A product the catalogue lacks, in a standard area, as a dish file brings it.
        D.Products = {T("¹3¹Snoezelwortel")};
        return D;
    }
    TRecordingUi Ui;
};

TEST_F(BookFiles, ANewDishGetsTheNextNumberAndSurvivesAReload) {
    const uint32_t Eigen = Book("Eigen");
    const uint32_t Before = DishCounter;
    const uint32_t Id = StoreDish(0, Eigen, Draft(), false);
    EXPECT_EQ(Id, Before + 1);
    const TTextPtr Line = FindDish(Id);
    ASSERT_TRUE(Line);
    EXPECT_EQ(U8(Line), std::to_string(Eigen) + "¹5¹Stamppot¹2.5¹Winter²Pot");
    EXPECT_GE(RxFindText(rxCategories, u"Pot", 0, 0), 0);
    EXPECT_GE(FindProduct(u"Snoezelwortel"), 0);
    EXPECT_TRUE(SapModified);
    // A product no file brought is in the catalogue at once, in the area its name suggests ("...kool": vegetables),
    // or without area for the person to complete when nothing suggests one.
    const int32_t Kale = FindProduct(u"Boerenkool");
    ASSERT_GE(Kale, 0);
    EXPECT_EQ(U8(RxFieldOfId(rxAreas, static_cast<uint32_t>(RxItemInt(rxProducts, Kale, prArea, -1)), arName, -1)),
              "Groenten");
    TDishDraft Odd = Draft();
    Odd.Ings = {T("¹Snoezelkrul¹2")};
    ASSERT_TRUE(StoreDish(0, Eigen, Odd, false));
    EXPECT_EQ(RxItemInt(rxProducts, FindProduct(u"Snoezelkrul"), prArea, -1), 0);
    EXPECT_LT(FindProduct(u"Garnering"), 0); // a text line names no product
    // Marked with today as its revision; the other books are left alone.
    const int32_t B = RxFindIndex(rxBooks, Eigen, 0);
    EXPECT_EQ(RxItemInt(rxBooks, B, bkModified, -1), 1);
    EXPECT_EQ(RxItemInt(rxBooks, B, bkRevision, -1), static_cast<int32_t>(std::floor(DateTimeNow())));
    EXPECT_EQ(RxItemInt(rxBooks, RxFindIndex(rxBooks, Book("Tweede"), 0), bkModified, -1), 0);

    ASSERT_TRUE(SaveModifiedBooks());
    LoadAllBooks();
    const uint32_t Again = Dish("Stamppot", Book("Eigen"));
    ASSERT_NE(Again, 0u);
    TDishDraft D;
    ASSERT_TRUE(DishDraftOf(Again, D));
    EXPECT_EQ(D.Ings, Draft().Ings);
    EXPECT_EQ(U8(FieldStr(D.Ings[0].c_str(), igUnit)), "g");
    EXPECT_EQ(D.Text, Draft().Text);
    EXPECT_EQ(D.PicData, u"AAAA"); // a new dish takes the draft's picture
    EXPECT_EQ(RxItemInt(rxDishes, DishIndex(Again), dsNumber, -1), 5);
}

TEST_F(BookFiles, SavedIntoAnotherBookTheDishIsInBoth) {
    const uint32_t Old = Dish("Erwtensoep", Book("Eigen"));
    TDishDraft D;
    ASSERT_TRUE(DishDraftOf(Old, D));
    D.Name = u"Erwtensoep van oma";
    const uint32_t Id = StoreDish(Old, Book("Tweede"), D, false);
    EXPECT_NE(Id, Old);
    EXPECT_EQ(U8(FieldStr(FindDish(Old), dsName)), "Erwtensoep");
    EXPECT_EQ(RxItemInt(rxDishes, DishIndex(Id), dsNumber, -1), 5);
    // Its ingredients and its picture went along.
    EXPECT_EQ(DishIngredientLines(Id).size(), 1u);
    EXPECT_EQ(U8(RxFindLine(rxDishPics, Id, 0)), "jpg¹/9j/4A==");
}

TEST_F(BookFiles, AnEditKeepsThePictureUnlessItChanged) {
    const uint32_t Id = Dish("Erwtensoep", Book("Eigen"));
    TDishDraft D;
    ASSERT_TRUE(DishDraftOf(Id, D));
    D.PicType.clear(), D.PicData.clear();
    EXPECT_EQ(StoreDish(Id, Book("Eigen"), D, false), Id);
    EXPECT_TRUE(RxFindLine(rxDishPics, Id, 0));
    StoreDish(Id, Book("Eigen"), D, true);
    EXPECT_FALSE(RxFindLine(rxDishPics, Id, 0));
}

TEST_F(BookFiles, ADishFileComesBackWithPictureAndProducts) {
    const uint32_t Id = StoreDish(0, Book("Eigen"), Draft(), false);
    ASSERT_TRUE(ExportDish(Id, Path("stamppot.drx")));
    TDishDraft D;
    ASSERT_TRUE(ReadDishFile(Path("stamppot.drx"), D));
    EXPECT_EQ(D.Name, u"Stamppot");
    EXPECT_EQ(D.Persons, u"2.5");
    EXPECT_EQ(D.Categories, (std::vector<std::u16string>{u"Winter", u"Pot"}));
    EXPECT_EQ(D.Ings, Draft().Ings);
    EXPECT_EQ(D.PicType, u"png");
    EXPECT_EQ(D.PicData, u"AAAA");
    // The products of standard areas or without one travel along.
    std::vector<std::string> Products;
    for (const std::u16string &P : D.Products)
        Products.push_back(U8(FieldStr(P.c_str(), prName)));
    std::sort(Products.begin(), Products.end());
    EXPECT_EQ(Products, (std::vector<std::string>{"Boerenkool", "Snoezelwortel"}));

    // A book file is no dish file; a file that is not there says so.
    EXPECT_FALSE(ReadDishFile(Path("eigen.brx"), D));
    EXPECT_EQ(U8(LastError), "Ongeldig bestand");
    EXPECT_FALSE(ReadDishFile(Path("weg.drx"), D));
    EXPECT_NE(U8(LastError), "Ongeldig bestand");
}

// A dish file from elsewhere comes in within the limits of every imported dish, and says what it cut.
TEST_F(BookFiles, ADishFileIsHeldToTheLimitsOfEveryDish) {
    TDishDraft Big = Draft();
    Big.Name = u"\u202E" + std::u16string(300, u'n');
    Big.Categories.clear();
    for (int K = 0; K < 10; ++K)
        Big.Categories.push_back(u"Cat" + Utf8ToText(std::to_string(K)));
    Big.Ings.assign(600, T("¹Boerenkool¹500¹g"));
    Big.Text = std::u16string(70000, u'x');
    Big.PicData = std::u16string(6u << 20, u'A'); // 4.5 MB of picture in Base64
    const uint32_t Id = StoreDish(0, Book("Eigen"), Big, true);
    ASSERT_TRUE(ExportDish(Id, Path("groot.drx")));
    TDishDraft D;
    std::vector<std::u16string> Cuts;
    ASSERT_TRUE(ReadDishFile(Path("groot.drx"), D, &Cuts));
    EXPECT_EQ(D.Name, std::u16string(kDishMaxName, u'n'));
    EXPECT_EQ(D.Categories.size(), kDishMaxCategories);
    EXPECT_EQ(D.Ings.size(), kDishMaxLines);
    EXPECT_EQ(D.Text.size(), kDishMaxText);
    EXPECT_TRUE(D.PicData.empty() && D.PicType.empty());
    std::string Said;
    for (const std::u16string &C : Cuts)
        Said += U8(C) + "\n";
    EXPECT_EQ(Said, "naam ingekort tot 200 tekens\ncategorieën na de 3e weggelaten\nregels na de 500e weggelaten\n"
                    "bereiding na 65536 tekens weggelaten\nafbeelding groter dan 4 MB niet genomen\n");

    // A file that is no regular file is refused before anything is read: it might never end.
    EXPECT_FALSE(ReadDishFile(u"/dev/zero", D));
    ASSERT_EQ(mkfifo(Path8("pijp.drx").c_str(), 0600), 0);
    EXPECT_FALSE(ReadDishFile(Path("pijp.drx"), D));
}

TEST_F(BookFiles, BookHeaderAndPicture) {
    TRxP B;
    ASSERT_TRUE(OpenBook(B, Path("eigen.brx")));
    TBookProps P = BookPropsOf(B);
    EXPECT_EQ(U8(P.Title), "Eigen");
    EXPECT_EQ(P.Revision, 45000);
    P.Title = u"Eigen recepten";
    // Without a picture change the file keeps its picture line.
    ASSERT_TRUE(WriteBookFile(B, P, false, u"", u"", Path("eigen.brx")));
    ASSERT_TRUE(OpenBook(B, Path("eigen.brx")));
    EXPECT_EQ(U8(BookPropsOf(B).Title), "Eigen recepten");
    EXPECT_EQ(U8(RxFindLine(B, 7, 0)), "png¹iVBORw0KGgo=");
    EXPECT_EQ(RxCount(B, 2), 1);
    ASSERT_TRUE(WriteBookFile(B, P, true, u"", u"", Path("eigen.brx")));
    ASSERT_TRUE(OpenBook(B, Path("eigen.brx")));
    EXPECT_FALSE(RxFindLine(B, 7, 0));
}

TEST_F(BookFiles, NewBooksInOneMinuteGetNumberedNames) {
    std::u16string First, Second;
    ASSERT_TRUE(NewBookFile(u"Mijn boek", u"Ik", First));
    ASSERT_TRUE(NewBookFile(u"Nog een", u"", Second));
    // Both stamped with the same minute (unless the minute turned between them).
    ASSERT_EQ(First.substr(0, 5), u"Book_");
    if (First.size() == 25) {
        EXPECT_EQ(Second, First.substr(0, 21) + u"(1).brx");
    }
    TRxP B;
    ASSERT_TRUE(OpenBook(B, Dir + First));
    EXPECT_EQ(U8(BookPropsOf(B).Title), "Mijn boek");
    EXPECT_FALSE(BookPropsOf(B).Key.empty());
    LoadAllBooks();
    EXPECT_NE(Book("Mijn boek"), 0u); // active at the next load
}

TEST_F(BookFiles, ImportAndExportOfBookFiles) {
    std::filesystem::create_directories(Path8("elders"));
    std::u16string Line;
    ASSERT_TRUE(ExportBookFile(u"eigen.brx", Path("elders/eigen.brx")));
    EXPECT_EQ(Read("elders/eigen.brx"), Read("eigen.brx"));
    EXPECT_FALSE(ImportBookFile(Path("elders/eigen.brx"), Line));
    EXPECT_EQ(U8(LastError), "Boek bestaat reeds!");
    // Exporting over an existing file replaces it.
    ASSERT_TRUE(ExportBookFile(u"tweede.brx", Path("elders/eigen.brx")));
    EXPECT_EQ(Read("elders/eigen.brx"), Read("tweede.brx"));
    std::filesystem::rename(Path8("elders/eigen.brx"), Path8("elders/derde.brx"));
    ASSERT_TRUE(ImportBookFile(Path("elders/derde.brx"), Line));
    EXPECT_EQ(U8(Line).rfind("5¹derde.brx¹Tweede¹Oma", 0), 0u);
    EXPECT_TRUE(FileExists(Path("derde.brx")));
    // A published book keeps its read-only mark.
    ASSERT_TRUE(ExportBookFile(u"uitgave.brx", Path("elders/pub.brx")));
    ASSERT_TRUE(ImportBookFile(Path("elders/pub.brx"), Line));
    EXPECT_EQ(FieldInt(Line.c_str(), 0), blLocal | blActive | blReadOnly);
    Write("elders/kapot.brx", "geen boek");
    EXPECT_FALSE(ImportBookFile(Path("elders/kapot.brx"), Line));
    EXPECT_FALSE(FileExists(Path("kapot.brx")));
}

} // namespace

// The next number follows what the book holds now, through deletes between additions.
TEST_F(BookFiles, TheNextNumberFollowsDeletes) {
    const uint32_t Eigen = Book("Eigen");
    std::vector<uint32_t> Ids;
    for (int K = 0; K < 3; ++K)
        Ids.push_back(StoreDish(0, Eigen, Draft(), false));
    EXPECT_EQ(NextDishNumber(Eigen), 8);
    EXPECT_EQ(NextDishNumber(Book("Tweede")), 5);
    DeleteDish(Ids[2]); // the highest
    EXPECT_EQ(NextDishNumber(Eigen), 7);
    DeleteDish(Ids[0]); // one in the middle, then one more added
    const uint32_t Added = StoreDish(0, Eigen, Draft(), false);
    EXPECT_EQ(RxItemInt(rxDishes, DishIndex(Added), dsNumber, -1), 7);
    EXPECT_EQ(NextDishNumber(Eigen), 8);
    EXPECT_EQ(U8(FieldStr(FindDish(Ids[1]), dsNumber)), "6");
    EXPECT_FALSE(FindDish(Ids[0]));
}
