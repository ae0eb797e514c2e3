/*
 * Feeds MealMaster text to ReadMealMaster, once from a data file and otherwise from literals, and
 * checks the recipes that come out. The reader takes raw bytes, answers whether it found a recipe
 * and fills a vector; names, ingredient lines and preparation texts are compared as UTF-8.
 * LineTexts flattens the lines of one recipe so that a single comparison covers their order,
 * number and kind. Two of the lines go on through SplitIngredientText, which ties the reader's
 * output to the step that follows it.
 */
#include "kitchen/mealmaster.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "foundation/last_error.h"
#include "foundation/text.h"
#include "kitchen/ingredient_text.h"

namespace {

// Headings get "== " in front, so a heading taken for an ingredient, or the reverse, fails the
// comparison just as a wrong text does.
std::vector<std::string> LineTexts(const TImportedRecipe &R) {
    std::vector<std::string> Out;
    for (const TImportedLine &L : R.Lines)
        Out.push_back((L.IsText ? "== " : "") + TextToUtf8(L.Text));
    return Out;
}

// Three recipes: the column layout with a continuation and a heading, two ingredient columns, and the free layout.
TEST(MealMaster, ThreeRecipesInEveryLayout) {
    // Binary mode hands the reader the bytes as they are stored, line ends included.
    std::ifstream F(std::string(MANDOLO_TEST_DATA) + "/kitchen/data/three.mmf", std::ios::binary);
    const std::string Bytes(std::istreambuf_iterator<char>(F), {});
    std::vector<TImportedRecipe> R;
    ASSERT_TRUE(ReadMealMaster(Bytes, R));
    ASSERT_EQ(R.size(), 3u);

    EXPECT_EQ(TextToUtf8(R[0].Name), "Erwtensoep");
    EXPECT_EQ(R[0].Persons, 6 * kQuantityOne);
    ASSERT_EQ(R[0].Categories.size(), 2u);
    EXPECT_EQ(TextToUtf8(R[0].Categories[1]), "Winter");
    EXPECT_EQ(LineTexts(R[0]),
              (std::vector<std::string>{"500 g Spliterwten", "2 l Water", "1 Rookworst", "2 large Uien, gesnipperd",
                                        "1/2 tsp Zout", "== GARNERING", "1 bunch Peterselie"}));
    EXPECT_EQ(TextToUtf8(R[0].Text),
              "Was de erwten en kook ze in het water. Voeg de groenten toe.\r\n\r\nServeer met roggebrood.");

    EXPECT_EQ(TextToUtf8(R[1].Name), "Pancakes");
    EXPECT_EQ(R[1].Persons, 4 * kQuantityOne);
    EXPECT_EQ(LineTexts(R[1]), (std::vector<std::string>{"1 1/2 cup Flour", "2 tbsp Sugar", "3 large Eggs",
                                                         "1 pinch Salt", "2 cup Milk"}));

    EXPECT_EQ(TextToUtf8(R[2].Name), "Stamppot");
    EXPECT_EQ(LineTexts(R[2]), (std::vector<std::string>{"1 kg aardappelen", "500 g boerenkool", "1 rookworst"}));
    EXPECT_EQ(TextToUtf8(R[2].Text), "1. Kook de aardappelen met de kool. 2. Stamp alles fijn.");

    // The lines as the import splits them.
    const TIngredientSplit Flour = SplitIngredientText(R[1].Lines[0].Text);
    // 1 1/2 cup becomes 360 ml, at 240 ml to the cup.
    EXPECT_EQ(Flour.Amount, 360 * kQuantityOne);
    EXPECT_EQ(TextToUtf8(Flour.Unit), "ml");
    const TIngredientSplit Onions = SplitIngredientText(R[0].Lines[3].Text);
    EXPECT_EQ(TextToUtf8(Onions.Product), "Uien");
    EXPECT_EQ(TextToUtf8(Onions.Note), "gesnipperd; large");
}

TEST(MealMaster, NoRecipeAndAnUnendedOne) {
    std::vector<TImportedRecipe> R;
    EXPECT_FALSE(ReadMealMaster("Gewoon een tekstbestand.\n200 g bloem\n", R));
    EXPECT_EQ(LastError, u"Geen MealMaster-recepten");
    // A recipe cut off at the end of the file keeps what it had; 8-bit text is read as such.
    ASSERT_TRUE(ReadMealMaster("MMMMM----- Recipe via Meal-Master\n      Title: Cr\xE8me br\xFBl\xE9"
                               "e\n\n"
                               "    250 ml Room\n",
                               R));
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(TextToUtf8(R[0].Name), "Crème brûlée");
    ASSERT_EQ(R[0].Lines.size(), 1u);
    EXPECT_EQ(TextToUtf8(R[0].Lines[0].Text), "250 ml Room");
}

} // namespace
