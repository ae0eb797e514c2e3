// Recipes of web pages and the dishes made of them. The pages are written for these tests.
#include "kitchen/web_recipe.h"

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/last_error.h"
#include "foundation/text.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/mealmaster.h"
#include "records/rx_search.h"

namespace {

// Returns only the text of each line and drops IsText, so a heading would look like an ingredient
// here. Tests that must tell the two apart build their own list, as the WebMarkup test does with
// its "# " prefix.
std::vector<std::string> Ingredients(const TImportedRecipe &R) {
    std::vector<std::string> Out;
    for (const TImportedLine &L : R.Lines)
        Out.push_back(TextToUtf8(L.Text));
    return Out;
}

TEST(WebRecipe, JsonLdObjectWithSteps) {
    const std::string Page = R"(<!DOCTYPE html><html><head><title>Soep</title>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"Recipe","name":"Tomatensoep &amp; balletjes",
 "recipeYield":"4 porties","recipeCategory":"Soep","keywords":"snel, vegetarisch, winter, feest",
 "image":["/img/soep.jpg"],
 "recipeIngredient":["1 kg tomaten","2 uien, gesnipperd","1 l bouillon"],
 "recipeInstructions":[{"@type":"HowToStep","text":"Fruit de <b>uien</b>."},{"@type":"HowToStep","text":"Kook alles 20 minuten."}]}
</script></head><body><h1>Tomatensoep</h1></body></html>)";
    TImportedRecipe R;
    ASSERT_TRUE(ReadWebRecipe(Page, u"https://koken.example/recepten/soep.html", R));
    // The name is written with &amp; inside a JSON string. JSON itself knows no character
    // references, so the reader has to decode them in a step of its own.
    EXPECT_EQ(TextToUtf8(R.Name), "Tomatensoep & balletjes");
    EXPECT_EQ(R.Persons, 4 * kQuantityOne);
    EXPECT_EQ(Ingredients(R), (std::vector<std::string>{"1 kg tomaten", "2 uien, gesnipperd", "1 l bouillon"}));
    // Tags inside a step are stripped, and each HowToStep becomes a line of its own, joined by CR
    // LF with none after the last.
    EXPECT_EQ(TextToUtf8(R.Text), "Fruit de uien.\r\nKook alles 20 minuten.");
    // The category comes first and the keywords follow in their order: Soep, snel, vegetarisch.
    // That fills the three places a dish has, so winter and feest are dropped. ASSERT stops the
    // test here, because the next lines index into the list.
    ASSERT_EQ(R.Categories.size(), 3u);
    EXPECT_EQ(TextToUtf8(R.Categories[0]), "Soep");
    EXPECT_EQ(TextToUtf8(R.Categories[2]), "vegetarisch");
    // A path starting with a slash is resolved against the host, not against the page's folder
    // /recepten/.
    EXPECT_EQ(TextToUtf8(R.PictureUrl), "https://koken.example/img/soep.jpg");
    EXPECT_EQ(TextToUtf8(R.Source), "https://koken.example/recepten/soep.html");
}

TEST(WebRecipe, GraphListOfTypesAndSections) {
    // The first script block is valid JSON-LD without a recipe, so the search has to go on to the
    // next block. There the recipe is the second node of an @graph, and its @type is a list in
    // which Recipe is only one entry.
    const std::string Page = R"(<html><head>
<script type="application/ld+json">[{"@type":"WebSite","name":"Site"}]</script>
<script type='application/ld+json'>{"@context":"https://schema.org","@graph":[{"@type":"WebPage","name":"Pagina"},
 {"@type":["Recipe","NewsArticle"],"name":"Pancakes","recipeYield":[4,"4 servings"],
  "image":{"@type":"ImageObject","url":"https://cdn.example/p.jpg"},
  "recipeIngredient":["1 1/2 cups flour","3 large eggs"],
  "recipeInstructions":[{"@type":"HowToSection","name":"Batter","itemListElement":[{"@type":"HowToStep","text":"Mix."}]},
   {"@type":"HowToSection","name":"Baking","itemListElement":[{"@type":"HowToStep","text":"Bake thin."}]}]}]}</script>
</head></html>)";
    TImportedRecipe R;
    ASSERT_TRUE(ReadWebRecipe(Page, u"https://pancakes.example/", R));
    EXPECT_EQ(TextToUtf8(R.Name), "Pancakes");
    // The yield is a list holding the number 4 and the text "4 servings". Both say the same, and
    // they must not be added up or read as 44.
    EXPECT_EQ(R.Persons, 4 * kQuantityOne);
    EXPECT_EQ(Ingredients(R), (std::vector<std::string>{"1 1/2 cups flour", "3 large eggs"}));
    // A section's name is kept as a line ahead of its own steps, so the grouping of the directions
    // survives in the flat text.
    EXPECT_EQ(TextToUtf8(R.Text), "Batter\r\nMix.\r\nBaking\r\nBake thin.");
    EXPECT_EQ(TextToUtf8(R.PictureUrl), "https://cdn.example/p.jpg");
}

TEST(WebRecipe, MicrodataWhereThereIsNoJsonLd) {
    // The author is a nested itemscope with a "name" of its own. That name belongs to the Person,
    // so "Oma" must neither replace "Appeltaart" nor be joined to it.
    const std::string Page = R"(<html><body><div itemscope itemtype="https://schema.org/Recipe">
<h1 itemprop="name">Appeltaart</h1><span itemprop="author" itemscope itemtype="https://schema.org/Person">
<span itemprop="name">Oma</span></span><meta itemprop="recipeYield" content="8">
<ul><li itemprop="recipeIngredient">1 kg appels</li><li itemprop="recipeIngredient">200 g   boter</li></ul>
<div itemprop="recipeInstructions">Schil de appels.</div><img itemprop="image" src="taart.jpg"></div></body></html>)";
    TImportedRecipe R;
    ASSERT_TRUE(ReadWebRecipe(Page, u"https://oma.example/taart/index.html", R));
    EXPECT_EQ(TextToUtf8(R.Name), "Appeltaart");
    EXPECT_EQ(R.Persons, 8 * kQuantityOne);
    // The run of spaces in "200 g   boter" collapses to one, as a browser would show it.
    EXPECT_EQ(Ingredients(R), (std::vector<std::string>{"1 kg appels", "200 g boter"}));
    EXPECT_EQ(TextToUtf8(R.Text), "Schil de appels.");
    // A relative address replaces the last part of the page's address: index.html goes, /taart/
    // stays.
    EXPECT_EQ(TextToUtf8(R.PictureUrl), "https://oma.example/taart/taart.jpg");
}

// A page saved on disk: its picture is a file in its folder or below, never one elsewhere.
TEST(WebRecipe, PicturesOfASavedPage) {
    // Reads a page saved at a fixed path with Src as its picture and returns the address that was
    // kept; an empty result means it was refused. The EXPECT_TRUE inside also holds for refused
    // pictures: a bad address costs the dish its picture, not the recipe.
    const auto Picture = [](const char *Src) {
        TImportedRecipe R;
        const std::string Page =
            std::string(R"(<script type="application/ld+json">{"@type":"Recipe","name":"x","image":")") + Src +
            "\"}</script>";
        EXPECT_TRUE(ReadWebRecipe(Page, u"/home/ik/Recepten/soep.htm", R));
        return TextToUtf8(R.PictureUrl);
    };
    EXPECT_EQ(Picture("soep_files/foto.jpg"), "/home/ik/Recepten/soep_files/foto.jpg");
    EXPECT_EQ(Picture("https://cdn.example/f.jpg"), "https://cdn.example/f.jpg");
    // Four ways to point outside the folder: an absolute path, a step up to the parent, a file:
    // address and a drive letter.
    for (const char *Elsewhere : {"/etc/passwd", "../geheim.jpg", "file:///etc/passwd", "C:/x.jpg"})
        EXPECT_EQ(Picture(Elsewhere), "") << Elsewhere;
}

// JSON-LD as Dutch and Belgian sites publish it: raw line breaks and tabs in its strings, character references in
// them, a yield as a list, a picture as a list of objects, the directions as one text; two recipes, two dishes.
TEST(WebRecipe, JsonLdAsSitesWriteIt) {
    // The \n and \t here are C++ escapes, so the reader gets real line breaks and a real tab
    // inside the JSON strings, which strict JSON forbids. The CDATA wrapper behind // is no JSON
    // either and has to be skipped at both ends.
    const std::string Page = "<html><script type=\"application/ld+json\">//<![CDATA[\n"
                             "[{\"@type\":\"Recipe\",\"name\":\"Cr&egrave;me br&#251;l&#xE9;e\",\"recipeYield\":[\"6\","
                             "\"6 personen\"],\"image\":[{\"@type\":\"ImageObject\",\"url\":\"/a.jpg\"}],"
                             "\"recipeIngredient\":[\"500 ml room\",\"6 eidooiers\"],\"recipeInstructions\":\"Verwarm "
                             "de room.\nKlop de dooiers\tmet suiker.\"},\n"
                             "{\"@type\":\"Recipe\",\"name\":\"Tweede\",\"image\":\"b.jpg\",\"recipeIngredient\":[\"1 "
                             "ui\"]}]\n//]]></script></html>";
    std::vector<TImportedRecipe> R;
    ASSERT_TRUE(ReadWebRecipes(Page, u"https://koken.example/toetjes/", R));
    ASSERT_EQ(R.size(), 2u);
    // The name mixes the three forms of a character reference: named (&egrave;), decimal (&#251;)
    // and hexadecimal (&#xE9;).
    EXPECT_EQ(TextToUtf8(R[0].Name), "Crème brûlée");
    EXPECT_EQ(R[0].Persons, 6 * kQuantityOne);
    // A raw line break or tab within one text becomes a single space. Only separate steps are put
    // on separate lines.
    EXPECT_EQ(TextToUtf8(R[0].Text), "Verwarm de room. Klop de dooiers met suiker.");
    EXPECT_EQ(TextToUtf8(R[0].PictureUrl), "https://koken.example/a.jpg");
    EXPECT_EQ(Ingredients(R[0]), (std::vector<std::string>{"500 ml room", "6 eidooiers"}));
    EXPECT_EQ(TextToUtf8(R[1].Name), "Tweede");
    // The page's address ends in a slash, so its last folder counts: b.jpg lands under /toetjes/,
    // while /a.jpg of the first recipe goes to the root of the host.
    EXPECT_EQ(TextToUtf8(R[1].PictureUrl), "https://koken.example/toetjes/b.jpg");
}

// Pages without schema.org data: the markup of recipe plugins, and the lists under a page's headings. Each is told
// as read without recipe data.
struct MarkupCase {
    // The name becomes the last part of the test's name, so GoogleTest needs it to be unique and
    // made of letters and digits only.
    const char *name, *html, *recipe;
    std::vector<std::string> lines; // "# heading" for a heading line
    const char *stepWord;
    int persons;
};

// Several pages carry lists that must stay out of the result: "Lekker!" under Reacties, "Soep"
// under Meer recepten. As the lines are compared as a whole, one such item taken along fails the
// case. Persons is 0 where the page names none, or only a number of pieces as in "8 stuks".
std::vector<MarkupCase> MarkupCases() {
    return {
        {"WpRecipeMaker",
         R"(<html><body><p>Een verhaal over soep.</p><div class="wprm-recipe-container"><div class="wprm-recipe">
            <h2 class="wprm-recipe-name">Uiensoep</h2><span class="wprm-recipe-servings">4</span>
            <div class="wprm-recipe-ingredient-group"><h4 class="wprm-recipe-group-name">Soep</h4><ul>
            <li class="wprm-recipe-ingredient"><span class="wprm-recipe-ingredient-amount">4</span>
            <span class="wprm-recipe-ingredient-name">uien</span>
            <span class="wprm-recipe-ingredient-notes">in ringen</span></li>
            <li class="wprm-recipe-ingredient"><span>1</span> <span>l</span> <span>bouillon</span></li></ul></div>
            <div class="wprm-recipe-instruction-group"><ul><li class="wprm-recipe-instruction">
            <div class="wprm-recipe-instruction-text">Fruit de uien glazig.</div></li></ul></div></div></div>
            <h3>Reacties</h3><ul><li>Lekker!</li></ul></body></html>)",
         "Uiensoep",
         {"# Soep", "4 uien (in ringen)", "1 l bouillon"},
         "glazig",
         4},
        {"TastyRecipes",
         R"(<div class="tasty-recipes"><h2 class="tasty-recipes-title">Pannenkoeken</h2>
            <span class="tasty-recipes-yield">8 stuks</span><div class="tasty-recipes-ingredients"><h4>Beslag</h4>
            <ul><li>250 g bloem</li><li>500 ml melk</li></ul></div>
            <div class="tasty-recipes-instructions"><ol><li>Klop het beslag.</li><li>Bak ze.</li></ol></div></div>)",
         "Pannenkoeken",
         {"# Beslag", "250 g bloem", "500 ml melk"},
         "Klop",
         0},
        {"HRecipe",
         R"(<article class="h-recipe"><h1 class="p-name">Hutspot</h1><p class="p-yield">4 personen</p>
            <ul><li class="p-ingredient">1 kg winterpeen</li><li class="p-ingredient">500 g uien</li></ul>
            <div class="e-instructions"><p>Kook de groenten.</p><p>Stamp ze fijn.</p></div></article>)",
         "Hutspot",
         {"1 kg winterpeen", "500 g uien"},
         "Stamp",
         4},
        {"HeadingsAndLists",
         R"(<html><head><title>Gehaktballen - Mijn Keuken</title></head><body><h1>Gehaktballen</h1>
            <p><em>Hoofdgerecht - 4 personen</em></p><p><strong>Wat heb je nodig:</strong></p>
            <ul><li>500 g gehakt</li><li>1 ei</li></ul><h5>Voor de saus</h5><ul><li>1 blik tomaten</li></ul>
            <p>Een lang verhaal over hoe oma dit altijd maakte, met veel liefde, op zondag, en hoe de hele familie
            dan aan tafel zat te wachten.</p><h3>Bereiding</h3><p>Draai balletjes.</p><p>Bak ze bruin.</p>
            <h2>Meer recepten</h2><ul><li>Soep</li></ul></body></html>)",
         "Gehaktballen",
         {"500 g gehakt", "1 ei", "# Voor de saus", "1 blik tomaten"},
         "bruin",
         4},
        {"TabsAndCards",
         R"(<h1>Rode curry</h1><div><div><h2>Ingrediënten</h2></div><div><h2>Bereiding</h2></div></div>
            <div class="grid"><div><div>rode paprika</div><div>1 stuk</div></div>
            <div><div>kokosmelk</div><div>400 ml</div></div></div>
            <ol><li>Snij de paprika.</li><li>Voeg de kokosmelk toe.</li></ol>)",
         "Rode curry",
         {"rode paprika 1 stuk", "kokosmelk 400 ml"},
         "kokosmelk toe",
         0},
    };
}

// Adds nothing to the base class; it only ties the tests below to the MarkupCase parameter.
class WebMarkup : public testing::TestWithParam<MarkupCase> {};

TEST_P(WebMarkup, APageWithoutRecipeDataIsReadFromItsMarkup) {
    const MarkupCase &C = GetParam();
    TImportedRecipe R;
    ASSERT_TRUE(ReadWebRecipe(C.html, u"https://koken.example/recept", R)) << TextToUtf8(LastError);
    EXPECT_EQ(TextToUtf8(R.Name), C.recipe);
    std::vector<std::string> Lines;
    // Headings are marked in the same list as the ingredients, so one comparison checks the texts,
    // their order and which lines are headings.
    for (const TImportedLine &L : R.Lines)
        Lines.push_back((L.IsText ? "# " : "") + TextToUtf8(L.Text));
    EXPECT_EQ(Lines, C.lines);
    // Only one telling word is looked for, so the exact layout of the directions is not pinned
    // down for these pages.
    EXPECT_NE(TextToUtf8(R.Text).find(C.stepWord), std::string::npos) << TextToUtf8(R.Text);
    EXPECT_EQ(R.Persons, C.persons * kQuantityOne);
    // The whole list is compared: the remark has to be there once, with no other beside it.
    EXPECT_EQ(R.Remarks, std::vector<std::u16string>{u"gelezen zonder receptgegevens: nakijken"});
}

// The generator names each run after its case, so a failure shows the kind of markup, such as
// HRecipe, instead of an index.
INSTANTIATE_TEST_SUITE_P(, WebMarkup, testing::ValuesIn(MarkupCases()),
                         [](const auto &Info) { return std::string(Info.param.name); });

// A <meta> holding every line in one, beside the lines themselves, is no line of its own.
TEST(WebRecipe, AMetaOfAllLinesIsNoLine) {
    TImportedRecipe R;
    // The meta's content is the two list items run together, so counting it would give three
    // lines. The items use the property "ingredients" where the meta uses "recipeIngredient"; both
    // names have to be understood.
    ASSERT_TRUE(ReadWebRecipe(R"(<div itemscope itemtype="https://schema.org/Recipe"><h1 itemprop="name">Soep</h1>
        <meta itemprop="recipeIngredient" content="1 ui 1 l bouillon"><ul><li itemprop="ingredients">1 ui</li>
        <li itemprop="ingredients">1 l bouillon</li></ul></div>)",
                              u"https://koken.example/soep", R));
    ASSERT_EQ(R.Lines.size(), 2u);
    EXPECT_EQ(TextToUtf8(R.Lines[1].Text), "1 l bouillon");
}

TEST(WebRecipe, PagesWithoutARecipe) {
    // The JSON is well formed and does hold a recipe, but under 100 nested arrays. The reader is
    // expected to give up on such depth and answer as for a page without a recipe.
    const std::string Deep = "<script type=\"application/ld+json\">" + std::string(100, '[') +
                             "{\"@type\":\"Recipe\",\"name\":\"x\"}" + std::string(100, ']') + "</script>";
    for (const std::string &Page :
         {std::string("<html><body><p>Geen recept hier.</p></body></html>"),
          std::string("<script type=\"application/ld+json\">{kapot</script>"), Deep, std::string()}) {
        TImportedRecipe R;
        EXPECT_FALSE(ReadWebRecipe(Page, u"https://x.example/", R)) << Page.substr(0, 40);
        EXPECT_EQ(LastError, u"Geen recept gevonden op deze pagina");
    }
}

// Every source of a dish is held to the same limits as it is read; each cut is said once.
TEST(RecipeLimits, EverySourceIsCutAndSaysSo) {
    // The three bytes are U+202E in UTF-8, a control that reverses the direction of the text after
    // it. It stands at the front of the name, so cutting the name to length would not remove it.
    const std::string Rlo = "\xE2\x80\xAE", LongName = Rlo + std::string(10000, 'n');
    // Puts commas between the copies but none after the last, so the result can stand inside a
    // JSON array as it is.
    const auto Repeat = [](int N, const std::string &Each) {
        std::string Out;
        for (int K = 0; K < N; ++K) {
            if (K) Out += ',';
            Out += Each;
        }
        return Out;
    };
    // Goes over five limits at once: the name, one ingredient of 1000 characters where 500 are
    // kept, 601 lines and 600 steps where 500 are kept, and five categories where three are.
    const std::string JsonLd = "<script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"" + LongName +
                               "\",\"recipeIngredient\":[\"" + std::string(1000, 'i') + "\"," +
                               Repeat(600, "\"1 ui\"") + "],\"recipeInstructions\":[" + Repeat(600, "\"Roer.\"") +
                               "],\"recipeCategory\":[" + Repeat(1, "\"a\",\"b\",\"c\",\"d\",\"e\"") + "]}</script>";
    // Two characters more than the 1000 wanted, as the first and last are overwritten with the
    // quotes that make it a JSON string.
    std::string LongStep(1002, 's');
    LongStep.front() = LongStep.back() = '"';
    // 100 steps of 1000 characters make 100000, over the 65536 a text may have but well under 500
    // steps. So only the limit on the text's length is met.
    const std::string LongSteps = "<script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"x\","
                                  "\"recipeInstructions\":[" +
                                  Repeat(100, LongStep) + "]}</script>";
    std::string Micro =
        "<div itemscope itemtype=\"https://schema.org/Recipe\"><h1 itemprop=\"name\">" + LongName + "</h1>";
    for (int K = 0; K < 600; ++K)
        Micro += "<li itemprop=\"recipeIngredient\">1 ui</li>";
    Micro += "</div>";
    std::string MealMaster = "MMMMM----- Recipe via Meal-Master\n      Title: " + LongName + "\n\n";
    for (int K = 0; K < 600; ++K)
        MealMaster += "      1    Ui\n";
    // The blank line before each "Roer." separates the paragraphs, so that they count as 600 steps
    // and not as one.
    for (int K = 0; K < 600; ++K)
        MealMaster += "\nRoer.\n";
    MealMaster += "MMMMM\n";

    const std::string Name = "naam ingekort tot 200 tekens", Lines = "regels na de 500e weggelaten",
                      Steps = "bereiding na de 500e stap weggelaten";
    // Cuts lists the messages in the order they are expected, since the lists are compared as a
    // whole. A source names only the limits it goes over: the microdata page has no directions,
    // hence no message about steps.
    const struct {
        const char *Source;
        std::string Bytes;
        bool Web;
        std::vector<std::string> Cuts;
    } Cases[] = {
        {"JSON-LD",
         JsonLd,
         true,
         {"regels langer dan 500 tekens ingekort", Lines, Steps, Name, "categorieën na de 3e weggelaten"}},
        {"long steps", LongSteps, true, {"bereiding na 65536 tekens weggelaten"}},
        {"microdata", Micro, true, {Lines, Name}},
        {"MealMaster", MealMaster, false, {Lines, Steps, Name}},
    };
    for (const auto &C : Cases) {
        // One element is made beforehand because ReadWebRecipe fills an existing recipe, Rs[0],
        // while ReadMealMaster is handed the whole vector.
        std::vector<TImportedRecipe> Rs(1);
        if (C.Web)
            ASSERT_TRUE(ReadWebRecipe(C.Bytes, u"https://x.example/", Rs[0])) << C.Source;
        else
            ASSERT_TRUE(ReadMealMaster(C.Bytes, Rs)) << C.Source;
        const TImportedRecipe &R = Rs[0];
        EXPECT_LE(R.Name.size(), kDishMaxName) << C.Source;
        EXPECT_EQ(R.Name.find(u'\u202E'), std::u16string::npos) << C.Source;
        EXPECT_LE(R.Lines.size(), kDishMaxLines) << C.Source;
        EXPECT_LE(R.Steps, kDishMaxSteps) << C.Source;
        EXPECT_LE(R.Text.size(), kDishMaxText) << C.Source;
        EXPECT_LE(R.Categories.size(), kDishMaxCategories) << C.Source;
        std::vector<std::string> Cuts;
        for (const std::u16string &Cut : R.Cuts)
            Cuts.push_back(TextToUtf8(Cut));
        // An exact comparison, so a limit met many times still gives one message: the JSON-LD page
        // has 101 lines too many and tells it once.
        EXPECT_EQ(Cuts, C.Cuts) << C.Source;
        // The dish made of it tells the same.
        EXPECT_NE(TextToUtf8(ImportAttention(DraftOfRecipe(R, TProductKeys()))).find("beperkt: " + C.Cuts[0]),
                  std::string::npos)
            << C.Source;
    }
}

// A saved page's picture address that is refused is told, as every other picture failure.
TEST(RecipeLimits, ARefusedPictureAddressIsTold) {
    TImportedRecipe R;
    ASSERT_TRUE(ReadWebRecipe(
        R"(<script type="application/ld+json">{"@type":"Recipe","name":"x","image":"../geheim.jpg"}</script>)",
        u"/home/ik/Recepten/soep.htm", R));
    // Reading succeeds although the picture is refused; the refusal is reported through the same
    // list as the cuts.
    ASSERT_EQ(R.Cuts.size(), 1u);
    EXPECT_EQ(TextToUtf8(R.Cuts[0]), "afbeelding niet genomen: ../geheim.jpg ligt buiten de map van de pagina");
}

// A yield counts persons when it says persons (or only a number); what a recipe makes is no number of persons.
TEST(RecipeImport, PersonsOfAYield) {
    // Of a range the lower number counts, so "4-6 personen" gives 4. A bare number or one after
    // "Voor" is taken as persons, but a thing named behind it undoes that: "Recept voor circa 12
    // American pancakes" gives 0.
    const std::pair<const char16_t *, int> Cases[] = {
        {u"4 personen", 4},
        {u"Serves 6", 6},
        {u"4", 4},
        {u"4-6 personen", 4},
        {u"4 tot 5 personen", 4},
        {u"8 stuks", 0},
        {u"1 taart", 0},
        {u"12 koekjes", 0},
        {u"Yield: 12 servings", 12},
        {u"Voor 4", 4},
        {u"6 porties", 6},
        {u"Servings: 2", 2},
        {u"", 0},
        {u"Recept voor circa 12 American pancakes", 0},
    };
    for (const auto &[Yield, Persons] : Cases)
        EXPECT_EQ(PersonsOfYield(Yield), Persons * kQuantityOne) << TextToUtf8(Yield);
}

// The dish made of a recipe: products the catalogue has under another form take its name, what the line says besides
// is its note; the rest is told.
TEST(RecipeImport, DraftWithCatalogueNames) {
    // The product table is shared by the whole process, so it is emptied before the test fills it
    // and again at the end; otherwise products would leak from one test into another.
    RxClear(rxProducts, 0);
    RxAddLine(rxProducts, u"\001\001Ui", 1);
    RxAddLine(rxProducts, u"\001\001Tomaat", 2);
    TImportedRecipe R;
    R.Name = u"Soep";
    R.Source = u"https://koken.example/soep";
    R.Lines = {{false, u"1 kg tomaten"},     {false, u"2 uien, gesnipperd"}, {true, u"Garnering"},
               {false, u"1 bos peterselie"}, {false, u"(naar smaak)"},       {false, u"1 ui\u202E"}};
    // R.Persons was never set, yet the draft below says "4": a recipe that names no number of
    // persons gets that as its default.
    const TImportResult D = DraftOfRecipe(R, TProductKeys());
    EXPECT_EQ(TextToUtf8(D.Draft.Persons), "4");
    EXPECT_TRUE(D.Draft.Description.empty()); // the persons word stays the usual one
    EXPECT_EQ(TextToUtf8(D.Draft.Text), "Bron: https://koken.example/soep");
    // Only ingredient lines are reported. "Garnering" is marked as a heading and is not looked up,
    // so it gives no message.
    EXPECT_EQ(TextToUtf8(ImportAttention(D)), "nieuw product: peterselie\r\ngeen product gevonden: (naar smaak)");
    ASSERT_EQ(D.Draft.Ings.size(), 6u);
    // A bidirectional control would show the line as another: it is left out, and the line is the catalogue's Ui.
    EXPECT_EQ(TextToUtf8(FieldStr(TTextPtr(D.Draft.Ings[5].c_str()), igName)), "Ui");
    // The line says "tomaten"; the plural is matched to the catalogue's Tomaat, and the draft
    // takes the catalogue's spelling.
    EXPECT_EQ(TextToUtf8(FieldStr(TTextPtr(D.Draft.Ings[0].c_str()), igName)), "Tomaat");
    EXPECT_EQ(TextToUtf8(FieldStr(TTextPtr(D.Draft.Ings[0].c_str()), igUnit)), "kg");
    EXPECT_EQ(TextToUtf8(FieldStr(TTextPtr(D.Draft.Ings[1].c_str()), igName)), "Ui");
    EXPECT_EQ(TextToUtf8(FieldStr(TTextPtr(D.Draft.Ings[1].c_str()), igNote)), "gesnipperd");
    EXPECT_EQ(FieldStr(TTextPtr(D.Draft.Ings[0].c_str()), igNote), u"");
    EXPECT_EQ(FieldInt(TTextPtr(D.Draft.Ings[2].c_str()), igKind), 1);
    EXPECT_EQ(TextToUtf8(FieldStr(TTextPtr(D.Draft.Ings[3].c_str()), igName)), "peterselie");
    // A line in which no product is found is kept as a text line, the same kind as the heading
    // above, so nothing of the recipe is lost.
    EXPECT_EQ(FieldInt(TTextPtr(D.Draft.Ings[4].c_str()), igKind), 1);
    // The two counters match the two messages above: Unknown for peterselie, a product the
    // catalogue lacks, and Unsplit for "(naar smaak)", which yields no product at all.
    EXPECT_EQ(D.Unknown, 1);
    EXPECT_EQ(D.Unsplit, 1);
    EXPECT_TRUE(D.Lines[0].Known);
    EXPECT_FALSE(D.Lines[3].Known);
    RxClear(rxProducts, 0);
}

} // namespace
