// The two pages made for the program's own page view, shown in a QTextBrowser from the sample data. The screenshots
// are kept in the build folder (viewer_pages/) to be looked at.
#include <fstream>

#include <QApplication>
#include <QDir>
#include <QTextBrowser>
#include <QTextTable>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QUrl>

#include <gtest/gtest.h>

#include "documents/builders.h"
#include "windows/page_view.h"
#include "documents/html.h"
#include "foundation/fields.h"
#include "documents/html_template.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "kitchen/planning.h"
#include "kitchen/shop_list.h"
#include "records/rx_make_line.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

// The pictures of the page that the view could decode.
int Pictures(THtmlView &View) {
    int N = 0;
    // Walks the text blocks of the whole document, including those in table cells; an inline
    // picture is a fragment with an image format.
    for (QTextBlock B = View.document()->begin(); B.isValid(); B = B.next())
        for (auto It = B.begin(); !It.atEnd(); ++It) {
            const QTextCharFormat F = It.fragment().charFormat();
            // Asks the view itself to load the name, so a picture that is referenced but cannot be
            // decoded is not counted.
            if (F.isImageFormat() &&
                !View.loadResource(QTextDocument::ImageResource, QUrl(F.toImageFormat().name())).value<QImage>().isNull())
                ++N;
        }
    return N;
}

// Gives each test its own data folder with copies of the sample files, loaded afresh, and a view
// to show a page in.
class ViewerPages : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        // The folder must be set and the files written before LoadAllData runs.
        DataFolder = Dir;
        for (const char *Name : {"Kookboek.brx", "Cat.txt"})
            Write(Name, ReadAll(std::string(MANDOLO_DEPLOYZ) + "/" + Name));
        LoadAllData();
        View.resize(460, 900);
        // Saving a picture does not create folders, so the target has to exist before Shoot.
        QDir().mkpath(Shots());
    }
    static std::string ReadAll(const std::string &Path) {
        // Binary mode copies the bytes unchanged; a file that cannot be opened reads as an empty
        // string.
        std::ifstream F(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(F), {});
    }
    static QString Shots() { return QString::fromUtf8(MANDOLO_SHOTS); }
    void Shoot(const char *Name) {
        View.show();
        // Lets pending layout and paint events run before the view is grabbed.
        QApplication::processEvents();
        EXPECT_TRUE(View.grab().save(Shots() + "/" + Name));
    }
    // Counts text blocks that lie inside a table, not tables: one table of four cells already
    // gives at least 4.
    static int Tables(QTextDocument *Document) {
        int N = 0;
        for (QTextBlock B = Document->begin(); B.isValid(); B = B.next())
            if (QTextCursor(B).currentTable()) ++N;
        return N;
    }

    THtmlView View;
};

TEST_F(ViewerPages, DishBesideTheList) {
    const uint32_t Dish = ResolveDish(T("¹¹¹46000.5¹1").c_str());
    ASSERT_NE(Dish, 0u);
    // Stores the logo as a picture line under the book of this dish, found through dsBook. It has
    // to be there before the page is built, as the picture count at the end relies on it.
    RxAddLine(rxBookPics, u"png" + std::u16string(1, kFieldSep) + ResourceToBase64(u"LOGO", TResourceType::Image),
              static_cast<uint32_t>(RxItemInt(rxDishes, RxFindIndex(rxDishes, Dish, 0), dsBook, -1)));
    ShowDishSide(View, Dish);
    const QString Text = View.toPlainText();
    EXPECT_TRUE(Text.contains(u"Erwtensoep"));
    EXPECT_TRUE(Text.contains(u"benodigdheden voor 6 personen"));
    EXPECT_TRUE(Text.contains(u"Spliterwten"));
    EXPECT_TRUE(Text.contains(u"bereiding:"));
    EXPECT_GT(Tables(View.document()), 3);
    Shoot("dish_viewer.png");
    EXPECT_EQ(Pictures(View), 1);
}

TEST_F(ViewerPages, ShoppingListPreview) {
    for (int Number : {1, 4, 9}) {
        const uint32_t Dish = ResolveDish(T("¹¹¹46000.5¹" + std::to_string(Number)).c_str());
        ASSERT_NE(Dish, 0u);
        // The list is computed from the planning, so the dishes go in first, then ComputeShopList,
        // then the preview.
        AddPlanningDish(rxPlanning, Dish);
    }
    ShowMemo = true;
    ComputeShopList();
    ShopListPreview(View);
    const QString Text = View.toPlainText();
    EXPECT_TRUE(Text.contains(u"Spliterwten"));
    EXPECT_TRUE(Text.contains(u"MEMO"));
    Shoot("slist_viewer.png");
}

} // namespace

int main(int Argc, char **Argv) {
    // Qt picks its platform when the application object is built, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}
