/*
 * Feeds recipe exports of several programs to ReadRecipeSource and, in the ImportRun tests, passes
 * what is read on to a TImportRun that stores it in a book. The sources are built in memory,
 * written in the test folder and read back from there, and a sink receives the recipes one by one,
 * good and failed alike. The earlier tests look at the parsed recipes, at broken entries and at
 * the limits on size and number. The later ones repeat imports into the same book to see which
 * dishes are new, unchanged, updated or kept, so there the order of the runs matters.
 */
#include "kitchen/recipe_formats.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/text.h"
#include "foundation/user_interface.h"
#include "kitchen/book_files.h"
#include "kitchen/cookbooks.h"
#include "kitchen/import_run.h"
#include "kitchen/kitchen.h"
#include "kitchen/products.h"
#include "recipe_archives.h"
#include "recording_ui.h"
#include "records/rx_files.h"
#include "records/rx_search.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

using namespace recipe_archives;
using nlohmann::json;

// Sorts what the reader hands over by whether Error is empty, keeping the order of arrival within
// each list. The tests index into both lists, so they rely on that order.
class TCollect : public TRecipeSink {
public:
    bool Take(TFoundRecipe &&Found) override {
        // A failed entry is kept whole, since the tests need its Error as well as the name in its
        // Recipe; of a good one the recipe is enough.
        Found.Error.empty() ? Read.push_back(std::move(Found.Recipe)) : Failed.push_back(std::move(Found));
        return true;
    }
    std::vector<TImportedRecipe> Read;
    std::vector<TFoundRecipe> Failed;
};

std::string U8(const std::u16string &S) {
    return TextToUtf8(S);
}

// Each program's export as it writes it, and the first recipe read from it.
struct FormatCase {
    const char *name;
    const char *file; // written in the test folder; "name/" makes a folder (of "name/entry" files)
    // Pairs of entry name and data. For a single file the entry name is not used and stays empty,
    // as the data goes to the path in file.
    std::vector<std::pair<std::string, std::string>> files;
    // The number of recipes in the whole source. The members after it describe the first one read,
    // so the order of entries in a source matters.
    size_t recipes;
    const char *recipe, *firstLine, *stepWord, *keyStart;
    // Zero when the source gives no number of persons, as with the CSV file without such a column
    // or the Tandoor recipe that counts pieces.
    double persons;
    // The size is enough to tell pictures apart, because the decoys in the archives have another
    // length; zero means that no picture is expected.
    size_t pictureBytes;
    // Column mapping in the form that ReadCsvColumns takes, meaning=header with commas between;
    // empty leaves the reader to its own header names.
    const char *columns = "";
    const char *source = nullptr; // the recipe's source, when it has one of its own
    // The default of -1 leaves the headings of a case unchecked, so that zero can still mean that
    // none are expected.
    int headings = -1;            // heading lines among the ingredients
};

// Builds the sources at run time, since the zip and gzip data come from the helpers. Some JSON
// values serve more than one case, to show that the same recipe is read from different containers.
std::vector<FormatCase> FormatCases() {
    const std::string Png = TinyPng();
    // The first recipe carries its picture as Base64 inside the JSON: 12 characters with one
    // padding sign stand for 8 bytes, the picture size that the archive case expects. The second
    // has no picture and is also used as a file of its own.
    const std::string Paprika1 = PaprikaJson("A1", "Erwtensoep", "500 g spliterwten\n1 prei",
                                             "Week de erwten.\nKook ze.", "iVBORw0KGgo="),
                      Paprika2 = PaprikaJson("B2", "Stamppot", "1 kg aardappelen", "Kook ze.");
    // The first ingredient has no ready text, so the line must be put together from its parts: 1,
    // kg, pompoen and the note give "1 kg pompoen, in blokjes". The word looked for, "Pureer",
    // stands in the second instruction, so reading just the first would fail.
    const json Mealie = {
        {"id", "4f1c"},
        {"name", "Pompoensoep"},
        {"recipeYield", "6 porties"},
        {"recipeIngredient",
         {{{"quantity", 1}, {"unit", {{"name", "kg"}}}, {"food", {{"name", "pompoen"}}}, {"note", "in blokjes"}},
          {{"title", "Afwerking"}, {"quantity", 0}, {"food", {{"name", "room"}}}, {"note", ""}},
          {{"originalText", "1 ui"}}}},
        {"recipeInstructions", {{{"text", "Fruit de ui."}}, {{"title", "Soep"}, {"text", "Pureer de soep."}}}},
        {"tags", {{{"name", "Herfst"}}}}};
    // The amounts are strings with three decimals; "250.000" has to come out as 250 and not as
    // 250000, giving the line "250 g bloem".
    const json Tandoor = {{"name", "Pannenkoeken"},
                          {"servings", 4},
                          {"steps",
                           {{{"name", ""},
                             {"instruction", "Meng alles tot een beslag."},
                             {"ingredients",
                              {{{"food", {{"name", "bloem"}}}, {"unit", {{"name", "g"}}}, {"amount", "250.000"}},
                               {{"food", {{"name", "melk"}}}, {"unit", {{"name", "ml"}}}, {"amount", "500.000"}}}}}}},
                          {"keywords", {{{"name", "Zoet"}}}}};
    // Used twice with different keys: as recipe.json in a folder of recipes its id gives
    // "nextcloud:1203", as a loose JSON file "json:1203".
    const json Nextcloud = {{"@context", "http://schema.org"},
                            {"@type", "Recipe"},
                            {"id", "1203"},
                            {"name", "Hutspot"},
                            {"recipeYield", 4},
                            {"recipeIngredient", {"1 kg winterpeen", "500 g uien"}},
                            {"recipeInstructions", {"Kook de groenten.", "Stamp ze fijn."}}};
    // As Mealie's exporter writes a recipe: its model without aliases (snake_case), a parsed ingredient, an unparsed
    // one (its amount disabled: the line is its note) and one whose display holds Mealie's fractions.
    const json MealieExport = {{"id", "9b2e4f60-1c2d-4e5f-8a9b-0c1d2e3f4a5b"},
                               {"name", "Erwtensoep"},
                               {"slug", "erwtensoep"},
                               {"recipe_yield", "6 porties"},
                               {"recipe_servings", 6.0},
                               {"org_url", "https://koken.example/erwtensoep"},
                               {"recipe_category", {{{"id", "c1"}, {"name", "Soep"}, {"slug", "soep"}}}},
                               {"tags", {{{"id", "t1"}, {"name", "Winter"}, {"slug", "winter"}}}},
                               {"recipe_ingredient",
                                {{{"quantity", 500.0},
                                  {"unit", {{"name", "gram"}, {"abbreviation", "g"}}},
                                  {"food", {{"name", "spliterwten"}}},
                                  {"note", ""},
                                  {"disable_amount", false},
                                  {"display", "500 gram spliterwten"},
                                  {"title", nullptr},
                                  {"original_text", "500 g spliterwten"}},
                                 {{"quantity", 1.0},
                                  {"unit", nullptr},
                                  {"food", nullptr},
                                  {"note", "2 uien, gesnipperd"},
                                  {"disable_amount", true},
                                  {"display", "2 uien, gesnipperd"},
                                  {"title", "Groenten"}}}},
                               {"recipe_instructions", {{{"id", "s1"}, {"title", ""}, {"text", "Week de erwten."}}}},
                               {"notes", {{{"title", "Tip"}, {"text", "Lekker met roggebrood."}}}},
                               {"settings", {{"disable_amount", false}}}};
    // A Mealie admin backup: every table of the server in database.json, the pictures under data/.
    const std::string Id = "5f6e2a0c-1b2c-4d3e-9f40-a1b2c3d4e5f6";
    // The ingredient rows stand in the wrong order on purpose: the row with position 0 comes
    // second, and its "500 g spliterwten" is the first line expected. Units and foods are found by
    // id in their own tables. A recipe_servings of 0 must not win over the 4 in recipe_yield, and
    // the second recipe has no rows in the other tables but still counts.
    const json Database = {
        {"alembic_version", {{{"version_num", "1"}}}},
        {"users", {{{"id", "u1"}, {"username", "kok"}}}},
        {"recipes",
         {{{"id", Id},
           {"name", "Erwtensoep"},
           {"slug", "erwtensoep"},
           {"recipe_yield", "4 personen"},
           {"recipe_servings", 0},
           {"org_url", "https://koken.example/erwtensoep"}},
          {{"id", "7a7a7a7a-0000-0000-0000-000000000001"}, {"name", "Appeltaart"}, {"recipe_yield", "1 taart"}}}},
        {"recipes_ingredients",
         {{{"id", 1},
           {"position", 1},
           {"recipe_id", Id},
           {"title", nullptr},
           {"note", ""},
           {"unit_id", "un1"},
           {"food_id", "fo1"},
           {"quantity", 2.0}},
          {{"id", 2},
           {"position", 0},
           {"recipe_id", Id},
           {"title", "Soep"},
           {"note", ""},
           {"unit_id", "un2"},
           {"food_id", "fo2"},
           {"quantity", 500.0}}}},
        {"ingredient_units", {{{"id", "un1"}, {"name", "stuks"}}, {{"id", "un2"}, {"name", "g"}}}},
        {"ingredient_foods", {{{"id", "fo1"}, {"name", "prei"}}, {{"id", "fo2"}, {"name", "spliterwten"}}}},
        {"recipe_instructions", {{{"id", "i1"}, {"recipe_id", Id}, {"position", 0}, {"text", "Week de erwten."}}}},
        {"categories", {{{"id", "c1"}, {"name", "Soep"}}}},
        {"recipes_to_categories", {{{"recipe_id", Id}, {"category_id", "c1"}}}},
        {"recipe_settings", {{{"id", 1}, {"recipe_id", Id}, {"disable_amount", nullptr}}}}};
    // Nextcloud's recipe of a page: its address in "url", its picture a path in the person's cloud files (full.jpg
    // beside it is that picture).
    const json NextcloudCloud = {{"@type", "Recipe"},
                                 {"id", "1204"},
                                 {"name", "Stamppot"},
                                 {"url", "https://koken.example/stamppot"},
                                 {"image", "/Recepten/Stamppot/full.jpg"},
                                 {"recipeYield", 4},
                                 {"recipeIngredient", {"1 kg aardappelen"}},
                                 {"recipeInstructions", {"Kook en stamp."}}};
    // Tandoor: a step whose first ingredient is a heading of the step's own name; eight pieces, not persons.
    const json TandoorSteps = {
        {"name", "Koekjes"},
        {"servings", 8},
        {"servings_text", "stuks"},
        {"steps",
         {{{"name", "Deeg"},
           {"instruction", "Kneed het deeg."},
           {"ingredients",
            {{{"is_header", true}, {"note", "Deeg"}},
             {{"food", {{"name", "bloem"}}}, {"unit", {{"name", "g"}}}, {"amount", "250.000"}}}}}}}};
    // The quoted fields hold a line break and a semicolon, which is also the separator here.
    // Splitting without regard to the quotes would lose "pureer" from the text and break the count
    // of two recipes.
    const std::string Csv = "Naam;Ingrediënten;Bereiding;Personen;Foto\n"
                            "Tomatensoep;\"1 kg tomaten\n1 ui\";\"Kook alles; pureer.\";4;\n"
                            "Linzensoep;250 g linzen;Kook ze.;2;\n";
    // These headers are tied to their meanings by the mapping in the CsvMapped case. The semicolon
    // inside the ingredients field parts two ingredients, so the first line is "1 kg appels".
    const std::string Mapped = "Titel,Wat je nodig hebt,Zo maak je het\n"
                               "Appelmoes,\"1 kg appels; 50 g suiker\",Kook de appels.\n";
    // The values follow the order of FormatCase's members, so a new member belongs after the
    // existing ones, with a default, or each row shifts. The expected key is a beginning: a
    // Tandoor recipe without an id is checked for "tandoor:" alone. The Nextcloud recipe that has
    // a web address is keyed by that address and not by its id 1204.
    return {
        {"PaprikaArchive",
         "export.paprikarecipes",
         {{"", Zip({{"Erwtensoep.paprikarecipe", Gzip(Paprika1)}, {"Stamppot.paprikarecipe", Gzip(Paprika2)}})}},
         2,
         "Erwtensoep",
         "500 g spliterwten",
         "Week",
         "paprika:A1",
         4,
         8},
        {"PaprikaOne",
         "Stamppot.paprikarecipe",
         {{"", Gzip(Paprika2)}},
         1,
         "Stamppot",
         "1 kg aardappelen",
         "Kook",
         "paprika:B2",
         4,
         0},
        {"Mealie",
         "mealie.zip",
         {{"", Zip({{"recipes/pompoensoep/pompoensoep.json", Mealie.dump()},
                    {"recipes/pompoensoep/images/min-original.webp", "RIFF"},
                    {"recipes/pompoensoep/images/original.webp", Png}})}},
         1,
         "Pompoensoep",
         "1 kg pompoen, in blokjes",
         "Pureer",
         "mealie:4f1c",
         6,
         Png.size()},
        {"MealieExport",
         "mealie-export.zip",
         {{"", Zip({{"recipes/erwtensoep/erwtensoep.json", MealieExport.dump()},
                    {"recipes/erwtensoep/images/original.webp", Png}})}},
         1,
         "Erwtensoep",
         "500 gram spliterwten",
         "roggebrood",
         "mealie:9b2e4f60",
         6,
         Png.size(),
         "",
         "https://koken.example/erwtensoep",
         1},
        {"MealieBackup",
         "mealie_2026.12.18.zip",
         {{"", Zip({{"database.json", Database.dump()},
                    {"data/recipes/" + Id + "/images/original.webp", Png},
                    {"data/users/u1/profile.webp", "RIFF"}})}},
         2,
         "Erwtensoep",
         "500 g spliterwten",
         "Week",
         "mealie:5f6e2a0c",
         4,
         Png.size(),
         "",
         "https://koken.example/erwtensoep",
         1},
        {"MealieBackupFolder",
         "backup/",
         {{"database.json", Database.dump()}, {"data/recipes/" + Id + "/images/original.webp", Png}},
         2,
         "Erwtensoep",
         "500 g spliterwten",
         "Week",
         "mealie:5f6e2a0c",
         4,
         Png.size()},
        {"PaprikaAccentedNames",
         "accenten.paprikarecipes",
         {{"", Zip({{"Crème brûlée.paprikarecipe",
                     Gzip(PaprikaJson("C1", "Crème brûlée", "4 eidooiers\n500 ml room", "Verwarm de room."))},
                    {"Erwtensoep.paprikarecipe", Gzip(Paprika1)},
                    {"Pâté.paprikarecipe", Gzip(PaprikaJson("P1", "Pâté", "500 g lever", "Bak."))}})}},
         3,
         "Crème brûlée",
         "4 eidooiers",
         "Verwarm",
         "paprika:C1",
         4,
         0},
        {"NextcloudCloudPicture",
         "Recepten/",
         {{"Stamppot/recipe.json", NextcloudCloud.dump()}, {"Stamppot/full.jpg", Png}},
         1,
         "Stamppot",
         "1 kg aardappelen",
         "stamp",
         "https://koken.example/stamppot",
         4,
         Png.size(),
         "",
         "https://koken.example/stamppot"},
        {"TandoorStepHeading",
         "koekjes.zip",
         {{"", Zip({{"1.zip", Zip({{"recipe.json", TandoorSteps.dump()}})}})}},
         1,
         "Koekjes",
         "250 g bloem",
         "Kneed",
         "tandoor:",
         0,
         0,
         "",
         nullptr,
         1},
        {"Tandoor",
         "tandoor.zip",
         {{"", Zip({{"1.zip", Zip({{"recipe.json", Tandoor.dump()}, {"image.png", Png}})}})}},
         1,
         "Pannenkoeken",
         "250 g bloem",
         "beslag",
         "tandoor:",
         4,
         Png.size()},
        {"NextcloudFolder",
         "Recipes/",
         {{"Hutspot/recipe.json", Nextcloud.dump()}, {"Hutspot/full.jpg", Png}, {"Leeg/notes.txt", "x"}},
         1,
         "Hutspot",
         "1 kg winterpeen",
         "Stamp",
         "nextcloud:1203",
         4,
         Png.size()},
        {"RecipeJson",
         "hutspot.json",
         {{"", Nextcloud.dump()}},
         1,
         "Hutspot",
         "1 kg winterpeen",
         "Kook",
         "json:1203",
         4,
         0},
        {"CsvDutchHeaders",
         "recepten.csv",
         {{"", Csv}},
         2,
         "Tomatensoep",
         "1 kg tomaten",
         "pureer",
         "csv:recepten.csv#",
         4,
         0},
        {"CsvMapped",
         "eigen.csv",
         {{"", Mapped}},
         1,
         "Appelmoes",
         "1 kg appels",
         "Kook",
         "csv:",
         0,
         0,
         "name=Titel,ingredients=Wat je nodig hebt,instructions=Zo maak je het"},
    };
}

// Puts the case name in gtest's messages in place of a dump of the struct's bytes.
void PrintTo(const FormatCase &C, std::ostream *Out) {
    *Out << C.name;
}

// TestFolder is itself a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second testing::Test base.
class RecipeFormats : public TestFolder, public testing::WithParamInterface<FormatCase> {};

// Writes the files of one case, reads the source with the case's columns and compares the first
// recipe member by member. The ASSERT lines guard the steps that would otherwise index into an
// empty list.
TEST_P(RecipeFormats, EachProgramsExportIsRead) {
    const FormatCase &C = GetParam();
    const std::string Top = C.file;
    for (const auto &[Entry, Data] : C.files) {
        // A trailing slash marks a folder case: "backup/" and "database.json" give
        // "backup/database.json". Without it the name is the file itself.
        const std::string Name = Top.ends_with("/") ? Top + Entry : Top;
        // Entries can lie several folders deep, such as data/recipes/<id>/images, and opening a
        // file for writing does not make its folders.
        std::filesystem::create_directories(std::filesystem::path(Path8(Name)).parent_path());
        Write(Name, Data);
    }
    TCsvColumns Columns;
    ASSERT_TRUE(ReadCsvColumns(Utf8ToText(C.columns), Columns)) << U8(LastError);
    TCollect Sink;
    ASSERT_TRUE(ReadRecipeSource(Path(Top), Columns, Sink)) << U8(LastError);
    // gtest evaluates the streamed message only when the check fails, and then Failed has a first
    // element to show.
    EXPECT_TRUE(Sink.Failed.empty()) << U8(Sink.Failed[0].Error);
    ASSERT_EQ(Sink.Read.size(), C.recipes);
    const TImportedRecipe &R = Sink.Read[0];
    EXPECT_EQ(U8(R.Name), C.recipe);
    ASSERT_FALSE(R.Lines.empty());
    // Headings are lines too, with IsText set, and can stand before the first ingredient: the
    // Tandoor step opens with the heading "Deeg" and its expected line is "250 g bloem".
    const auto Line = std::find_if(R.Lines.begin(), R.Lines.end(), [](const TImportedLine &L) { return !L.IsText; });
    EXPECT_EQ(U8(Line->Text), C.firstLine);
    EXPECT_NE(U8(R.Text).find(C.stepWord), std::string::npos) << U8(R.Text);
    EXPECT_TRUE(U8(R.Key).starts_with(C.keyStart)) << U8(R.Key);
    EXPECT_EQ(R.Persons, QuantityFromFloat(C.persons));
    EXPECT_EQ(R.Picture.size(), C.pictureBytes);
    // No case here is large enough for anything to be shortened, so an entry in Cuts means that
    // the reader dropped part of a recipe.
    EXPECT_TRUE(R.Cuts.empty()) << U8(R.Cuts[0]);
    if (C.source) {
        EXPECT_EQ(U8(R.Source), C.source);
    }
    if (C.headings >= 0) {
        // Counting the headings also catches doubles: in the Tandoor case the step's name and its
        // header ingredient are both "Deeg", and one heading must remain.
        EXPECT_EQ(std::count_if(R.Lines.begin(), R.Lines.end(), [](const TImportedLine &L) { return L.IsText; }),
                  C.headings);
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(, RecipeFormats, testing::ValuesIn(FormatCases()),
                         [](const auto &Info) { return std::string(Info.param.name); });

// A broken recipe is handed on as failed, named, with its reason; the recipes around it are read.
class RecipeSource : public TestFolder {};

// Mixes two good entries with four that fail at different stages: no gzip, cut-off JSON, an object
// without a name, and JSON nested too deep. After that come a truncated archive and a file that is
// no archive.
TEST_F(RecipeSource, ABrokenRecipeIsNamedAndTheOthersAreRead) {
    const std::string Good = Gzip(PaprikaJson("G", "Goed", "1 ui", "Snijd."));
    // A recipe nested sixteen million deep: 16 MB of "[" that would take more than a gigabyte as values.
    std::string Deep(16 << 20, '[');
    // Swaps the first bracket for the start of an object, so the nesting sits in the value of a
    // recipe's name.
    Deep.replace(0, 1, "{\"name\": ");
    // Both good entries hold the same recipe with the same uid, and both are expected back: the
    // reader does not merge doubles.
    Write("a.paprikarecipes", Zip({{"Goed.paprikarecipe", Good},
                                   {"Geen gzip.paprikarecipe", "{}"},
                                   {"Geen JSON.paprikarecipe", Gzip("{\"name\": ")},
                                   {"Leeg.paprikarecipe", Gzip("{}")},
                                   {"Diep.paprikarecipe", Gzip(Deep)},
                                   {"Nog een.paprikarecipe", Good}}));
    TCollect Sink;
    ASSERT_TRUE(ReadRecipeSource(Path("a.paprikarecipes"), {}, Sink));
    EXPECT_EQ(Sink.Read.size(), 2u);
    // The failed entries come in archive order, so index 0 is "Geen gzip", 1 "Geen JSON", 2 "Leeg"
    // and 3 "Diep". The names come from the entry names, as there is no recipe name to take.
    ASSERT_EQ(Sink.Failed.size(), 4u);
    EXPECT_EQ(U8(Sink.Failed[0].Recipe.Name), "Geen gzip");
    EXPECT_NE(U8(Sink.Failed[0].Error).find("gzip"), std::string::npos);
    EXPECT_EQ(U8(Sink.Failed[2].Recipe.Name), "Leeg");
    EXPECT_EQ(U8(Sink.Failed[3].Recipe.Name), "Diep");
    EXPECT_EQ(U8(Sink.Failed[3].Error), "geen Paprika-recept (JSON te diep genest (meer dan 64 niveaus))");

    // An archive cut off halfway: what came before is read, and the damage is told.
    std::string Zipped = Zip({{"Goed.paprikarecipe", Good}, {"Twee.paprikarecipe", Good}});
    // Searching from offset 4 passes over the first entry's header at offset 0 and finds the
    // second one. The cut leaves the first entry whole and also takes away the zip's directory,
    // which stands at the end of the file.
    Zipped.resize(Zipped.find("PK\x03\x04", 4) + 40); // within the second recipe's data
    Write("b.paprikarecipes", Zipped);
    TCollect Cut;
    // The result of the call is left open here; what counts is that the two entries are accounted
    // for and that the damage shows up as a failed one.
    ReadRecipeSource(Path("b.paprikarecipes"), {}, Cut);
    EXPECT_EQ(Cut.Read.size() + Cut.Failed.size(), 2u);
    EXPECT_FALSE(Cut.Failed.empty());

    // Not a source at all.
    Write("c.paprikarecipes", "nothing");
    TCollect None;
    EXPECT_FALSE(ReadRecipeSource(Path("c.paprikarecipes"), {}, None));
    EXPECT_FALSE(LastError.empty());
}

// A source with more recipes than are read: those within the limit are read, and a failed entry tells the cut.
TEST_F(RecipeSource, WhatLiesBeyondTheLimitIsToldNotDropped) {
    // The same twelve recipes are written as CSV rows, as archive entries and as folders, so one
    // loop can check the limit of ten for each kind of source.
    std::string Csv = "name,ingredients\n";
    std::vector<std::pair<std::string, std::string>> Entries;
    for (int K = 0; K < 12; ++K) {
        const std::string N = "Soep " + std::to_string(K);
        Csv += N + ",1 ui\n";
        Entries.push_back({N + ".paprikarecipe", Gzip(PaprikaJson(N + "-uid", N, "1 ui", "Kook."))});
        std::filesystem::create_directories(Path8("map/" + N));
        Write("map/" + N + "/recipe.json",
              R"({"@type": "Recipe", "name": ")" + N + R"(", "recipeIngredient": ["1 ui"]})");
    }
    Write("a.csv", Csv);
    Write("a.paprikarecipes", Zip(Entries));
    // The message differs by kind of source, because each counts something else: recipes in a CSV
    // file or a folder, files in an archive.
    const struct {
        const char *file, *cut;
    } Cases[] = {
        {"a.csv", "CSV-bestand met meer dan 10 recepten: de rest is niet gelezen"},
        {"a.paprikarecipes", "Archief met meer dan 10 bestanden: de rest is niet gelezen"},
        {"map", "Map met meer dan 10 recepten: de rest is niet gelezen"},
    };
    // A setting shared by the whole program, lowered so that twelve recipes are enough to pass it.
    RecipeSourceMaxEntries = 10;
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.file);
        TCollect Sink;
        EXPECT_TRUE(ReadRecipeSource(Path(C.file), {}, Sink));
        // Of the twelve, ten are read, and one failed entry stands for the remaining two together.
        EXPECT_EQ(Sink.Read.size(), 10u);
        ASSERT_EQ(Sink.Failed.size(), 1u);
        EXPECT_EQ(U8(Sink.Failed[0].Error), C.cut);
    }
    // The normal limit has to be back before other tests run in this process: an import further
    // down reads an archive of 1000 entries.
    RecipeSourceMaxEntries = kArchiveMaxEntries;

    // Entries of a few kilobytes that unpack to their limit: each is told as too large (not as "no gzip"), and the
    // archive as a whole unpacks to at most its budget.
    const std::string Bomb = Gzip(std::string(kArchiveEntryMaxSize + 1, '\0'));
    // Makes sure that the entry is small as stored, so that a refusal can only come from its
    // unpacked size.
    ASSERT_LT(Bomb.size(), 64u << 10);
    std::vector<std::pair<std::string, std::string>> Bombs;
    for (int K = 0; K < 40; ++K)
        Bombs.push_back({"Bom " + std::to_string(K) + ".paprikarecipe", Bomb});
    Write("bom.paprikarecipes", Zip(Bombs));
    TCollect Bombed;
    ASSERT_TRUE(ReadRecipeSource(Path("bom.paprikarecipes"), {}, Bombed));
    // Forty entries of 32 MB would unpack to 1280 MB, but a budget of 256 MB is used up after
    // about eight. Fewer than twelve failures, the closing notice included, shows that the reader
    // stopped there and did not work through all forty.
    ASSERT_LT(Bombed.Failed.size(), 12u);
    EXPECT_EQ(U8(Bombed.Failed[0].Error), "te groot in het archief (pakt uit tot meer dan 32 MB)");
    EXPECT_EQ(U8(Bombed.Failed.back().Error), "Archief pakt uit tot meer dan 256 MB: de rest is niet gelezen");

    // A CSV file of commas or of one endless field is no table of recipes: refused before it is held as fields.
    TCollect None;
    // The header is in order; the row after it has more than 15 million empty fields. This refuses
    // the file as a whole, with false and LastError, and leaves the sink empty for the next check.
    std::string Commas = "name,ingredients\n";
    Commas.append(15 << 20, ',');
    EXPECT_FALSE(ReadCsvRecipes(Commas, u"x.csv", {}, None));
    EXPECT_EQ(U8(LastError), "CSV-bestand met meer dan 256 kolommen");
    // The last quote is not closed, so the 2 MB that follow count as one field. Unlike too many
    // columns, this keeps what came before: the call succeeds, "Soep" is read and a failed entry
    // tells where reading ended.
    std::string Endless = "name,ingredients\nSoep,1 ui\n\"";
    Endless.append(2 << 20, 'x');
    ASSERT_TRUE(ReadCsvRecipes(Endless, u"x.csv", {}, None));
    EXPECT_EQ(None.Read.size(), 1u);
    ASSERT_EQ(None.Failed.size(), 1u);
    EXPECT_EQ(U8(None.Failed[0].Error), "CSV-bestand met een veld van meer dan 1 MB: de rest is niet gelezen");
}

// Small inputs given straight to the CSV, column and address list readers, without files on disk.
TEST(RecipeTexts, CsvAndAddressLists) {
    // A mapping names a meaning the reader knows.
    TCsvColumns Columns;
    EXPECT_FALSE(ReadCsvColumns(u"smaak=Smaak", Columns));
    // A header without a name column cannot be read; a row without a name fails alone.
    TCollect Found;
    // Without a name column no row could become a recipe, so the whole call fails instead of each
    // row.
    EXPECT_FALSE(ReadCsvRecipes("a,b\n1,2\n", u"x.csv", {}, Found));
    // The three bytes at the start are a UTF-8 byte order mark, which must not become part of the
    // header "name". The quoted fields hold a comma, a line break and doubled quotes, which stand
    // for one quote each.
    ASSERT_TRUE(ReadCsvRecipes("\xEF\xBB\xBFname,ingredients\n,1 ui\n\"Soep, dik\",\"2 uien\n\"\"oud\"\" brood\"\n",
                               u"x.csv", {}, Found));
    ASSERT_EQ(Found.Failed.size(), 1u);
    EXPECT_EQ(U8(Found.Failed[0].Error), "regel 2 zonder naam");
    ASSERT_EQ(Found.Read.size(), 1u);
    EXPECT_EQ(U8(Found.Read[0].Name), "Soep, dik");
    ASSERT_EQ(Found.Read[0].Lines.size(), 2u);
    EXPECT_EQ(U8(Found.Read[0].Lines[1].Text), "\"oud\" brood");

    std::vector<std::u16string> Addresses;
    // Comment lines and empty lines are skipped, and the spaces around an address are taken off.
    EXPECT_TRUE(ReadAddressList("# mijn lijst\nhttps://a.nl/soep\n\n  http://b.nl/x  \n", Addresses));
    EXPECT_EQ(Addresses, (std::vector<std::u16string>{u"https://a.nl/soep", u"http://b.nl/x"}));
    // One line that is no address refuses the list, even though the first line is a good one.
    EXPECT_FALSE(ReadAddressList("https://a.nl/soep\nMMMMM\n", Addresses));
}

// Imports into a book of the person's own, run again and again.
class ImportRun : public TestFolder {
protected:
    // The data folder is set before the products and books are loaded. The book is saved to disk
    // and read in by LoadAllBooks, so that the tests work on a book that was loaded in the normal
    // way.
    void SetUp() override {
        TestFolder::SetUp();
        DataFolder = Dir;
        SetUserInterface(&Ui);
        LoadProducts();
        TRxP B;
        NewBookContainer(B);
        RxAddLine(B, T("1¹1¹0¹44000.5¹Eigen¹Ik¹OS¹1¹45000"), 1);
        ASSERT_TRUE(RxSave(B, Path("eigen.brx"), true));
        LoadAllBooks();
        // The id is taken from the loaded table and not assumed from the line written above; it
        // must be read again after the books are reloaded.
        Book = RxLineId(rxBooks, 0);
    }
    // Ui is a member of this fixture and is destroyed with it, so the program's pointer to it is
    // cleared first.
    void TearDown() override {
        SetUserInterface(nullptr);
        TestFolder::TearDown();
    }
    // An archive of Count recipes; those numbered in Broken are damaged, each another way.
    std::string Archive(int Count, const std::vector<int> &Broken, const std::string &Changed = {}) {
        std::vector<std::pair<std::string, std::string>> Entries;
        for (int K = 0; K < Count; ++K) {
            const std::string N = std::to_string(K);
            // Uid and name depend only on the number, so two archives hold the same recipes as far
            // as identity goes. Changed goes into recipe 0 alone, which leaves the others as a
            // check that they stay unchanged.
            std::string Entry = Gzip(PaprikaJson("uid" + N, "Soep " + N, "500 g spliterwten\n1 prei\n2 el olie",
                                                 K == 0 ? Changed + "Kook." : "Kook."));
            const auto B = std::find(Broken.begin(), Broken.end(), K);
            if (B != Broken.end()) {
                // The damage follows the place in Broken, not the recipe's number. With {10, 500,
                // 999}, recipe 10 is no gzip, 500 holds cut-off JSON and 999 is an array where an
                // object is needed; any further ones are arrays too.
                const long Which = B - Broken.begin();
                Entry = Which == 0 ? "geen gzip" : Which == 1 ? Gzip("{\"name\": [") : Gzip("[]");
            }
            Entries.push_back({"Soep " + N + ".paprikarecipe", std::move(Entry)});
        }
        return Zip(Entries);
    }
    // Reads a file and stores each recipe as it comes in, through a local sink that refers to R.
    // The finished run is returned, so a test can look at its outcomes and counts.
    TImportRun Run(const std::string &File, bool DryRun = false) {
        TImportRun R(Book, DryRun);
        struct TInto : TRecipeSink {
            TImportRun &R;
            explicit TInto(TImportRun &Run) : R(Run) {}
            bool Take(TFoundRecipe &&F) override {
                R.Store(std::move(F));
                return true;
            }
        } Into(R);
        EXPECT_TRUE(ReadRecipeSource(Path(File), {}, Into)) << U8(LastError);
        return R;
    }
    // Counts the dishes of this book in the table in memory, without going by the numbers that a
    // run reports about itself.
    int32_t DishesInBook() const {
        int32_t N = 0;
        for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
            N += static_cast<uint32_t>(RxItemInt(rxDishes, I, dsBook, -1)) == Book;
        return N;
    }
    TRecordingUi Ui;
    uint32_t Book = 0;
};

// The first run must store all that can be read and name what cannot; the second run over the same
// file must add nothing.
TEST_F(ImportRun, AThousandRecipesWithThreeBrokenAndASecondRun) {
    Write("export.paprikarecipes", Archive(1000, {10, 500, 999}));
    const TImportRun First = Run("export.paprikarecipes");
    // Both states mean that the dish was stored; Review marks one for the person to look at. The
    // sum is checked because the split between them is not the point here.
    EXPECT_EQ(First.Count(TImportState::Imported) + First.Count(TImportState::Review), 997);
    EXPECT_EQ(First.Count(TImportState::Failed), 3);
    // Three failures among a thousand are enough for status 2, although the other 997 were stored.
    EXPECT_EQ(First.ExitStatus(), 2);
    EXPECT_EQ(DishesInBook(), 997);
    std::vector<std::string> Named;
    for (const TImportOutcome &O : First.Outcomes())
        if (O.State == TImportState::Failed) {
            Named.push_back(U8(O.Name));
            EXPECT_FALSE(O.Detail.empty());
        }
    EXPECT_EQ(Named, (std::vector<std::string>{"Soep 10", "Soep 500", "Soep 999"}));
    // Each good recipe has three ingredient lines, so 997 x 3 = 2991 lines, and each of them must
    // be understood.
    EXPECT_EQ(First.Lines, 997 * 3);
    EXPECT_EQ(First.Understood, 997 * 3);

    const TImportRun Second = Run("export.paprikarecipes");
    EXPECT_EQ(Second.Count(TImportState::Unchanged), 997);
    EXPECT_EQ(Second.Count(TImportState::Imported) + Second.Count(TImportState::Review), 0);
    EXPECT_EQ(DishesInBook(), 997);
}

// Follows one dish through three versions of its source. Recipe 0 changes each time and recipe 1
// stays the same, so the outcomes can be compared within a run.
TEST_F(ImportRun, AChangedRecipeIsUpdatedUnlessTheDishWasChangedToo) {
    Write("v1.paprikarecipes", Archive(2, {}));
    Write("v2.paprikarecipes", Archive(2, {}, "Week de erwten. "));
    const TImportRun First = Run("v1.paprikarecipes");
    ASSERT_EQ(First.ExitStatus(), 0);
    const uint32_t Dish = First.Outcomes()[0].DishId;
    TDishDraft D;
    ASSERT_TRUE(DishDraftOf(Dish, D));
    D.Rating = u"4"; // stars are the person's, not a change of the dish
    // Stores the rating before the next import, which must then still see the dish as untouched;
    // otherwise v2 would not give Updated.
    StoreDish(Dish, Book, D, false);

    // A dry run tells and changes nothing.
    const TImportRun Dry = Run("v2.paprikarecipes", true);
    // A dry run reports the state that the real run below also gives, but the stored text must
    // still lack the new words.
    EXPECT_EQ(Dry.Outcomes()[0].State, TImportState::Updated);
    ASSERT_TRUE(DishDraftOf(Dish, D));
    EXPECT_EQ(D.Text.find(u"Week"), std::u16string::npos);

    const TImportRun Second = Run("v2.paprikarecipes");
    EXPECT_EQ(Second.Outcomes()[0].State, TImportState::Updated);
    EXPECT_EQ(Second.Outcomes()[1].State, TImportState::Unchanged);
    // The id comes from the outcome and later from StoreDish, not from Dish, so the test does not
    // depend on a dish keeping its id when it is stored again.
    ASSERT_TRUE(DishDraftOf(Second.Outcomes()[0].DishId, D));
    EXPECT_NE(D.Text.find(u"Week"), std::u16string::npos);
    // The update replaces the text from the source but carries over the person's rating.
    EXPECT_EQ(D.Rating, u"4");
    EXPECT_EQ(DishesInBook(), 2);

    // The person edits the dish; the source changes again: the person's dish is kept.
    D.Text += u"\r\nMet mosterd.";
    // A change of the text, unlike the rating, does count as a change of the dish, so the next
    // version of the source must not overwrite it.
    const uint32_t Edited = StoreDish(Second.Outcomes()[0].DishId, Book, D, false);
    Write("v3.paprikarecipes", Archive(2, {}, "Week de erwten een nacht. "));
    const TImportRun Third = Run("v3.paprikarecipes");
    EXPECT_EQ(Third.Outcomes()[0].State, TImportState::LocallyChanged);
    ASSERT_TRUE(DishDraftOf(Edited, D));
    EXPECT_NE(D.Text.find(u"mosterd"), std::u16string::npos);
    // Keeping the person's version is not a failure, so the status stays 0.
    EXPECT_EQ(Third.ExitStatus(), 0);
}

// Two recipes of one name in a source that gives no ids of its own: both are kept, a second run finds both unchanged
// (also when the source lists them the other way round), and a change of one updates that one alone.
TEST_F(ImportRun, RecipesOfOneNameStayTwo) {
    // Makes one Meal-Master recipe from a title and an ingredient line. Joining two of them gives
    // a file with two recipes.
    const auto Mmf = [](const char *Name, const char *Line) {
        return std::string("MMMMM----- Recipe via Meal-Master (tm) v8.05\n\n      Title: ") + Name +
               "\n Categories: Taart\n      Yield: 6 servings\n\n    " + Line + "\n\n  Bak het.\n\nMMMMM\n\n";
    };
    // Makes a web page with two recipes as JSON-LD. Name and address are the same in both, so
    // neither can tell them apart and just the ingredient differs.
    const auto Page = [](const char *First, const char *Second) {
        const auto One = [](const char *Line) {
            return std::string(
                       R"({"@type":"Recipe","name":"Pannenkoeken","url":"https://koken.example/pannenkoeken",)") +
                   R"("recipeIngredient":[")" + Line + R"("]})";
        };
        return "<html><head><script type=\"application/ld+json\">[" + One(First) + "," + One(Second) +
               "]</script></head><body></body></html>";
    };
    // Three versions of a source: both recipes, the same two in reverse order, and both with
    // another amount in the second.
    struct TSource {
        const char *Name, *File;
        std::string Both, Swapped, SecondChanged;
    };
    const TSource Sources[] = {
        {"csv", "recepten.csv", "Naam;Ingrediënten\nPannenkoeken;250 g bloem\nPannenkoeken;300 g boekweitmeel\n",
         "Naam;Ingrediënten\nPannenkoeken;300 g boekweitmeel\nPannenkoeken;250 g bloem\n",
         "Naam;Ingrediënten\nPannenkoeken;250 g bloem\nPannenkoeken;350 g boekweitmeel\n"},
        {"mealmaster", "taarten.mmf", Mmf("Appeltaart", "1 kg appels") + Mmf("Appeltaart", "1 kg peren"),
         Mmf("Appeltaart", "1 kg peren") + Mmf("Appeltaart", "1 kg appels"),
         Mmf("Appeltaart", "1 kg appels") + Mmf("Appeltaart", "2 kg peren")},
        {"page", "pannenkoeken.htm", Page("250 g bloem", "300 g boekweitmeel"),
         Page("300 g boekweitmeel", "250 g bloem"), Page("250 g bloem", "350 g boekweitmeel")},
    };
    for (const TSource &S : Sources) {
        SCOPED_TRACE(S.Name);
        // The sources go into the same book one after another, so the expected counts are relative
        // to what was there before.
        const int32_t Before = DishesInBook();
        // Overwrites the file under the same name, runs the import and returns the states in the
        // order of the source. Review counts as Imported here, since the question is whether a
        // recipe is recognised.
        const auto States = [&](const std::string &Content) {
            Write(S.File, Content);
            std::vector<TImportState> Out;
            const TImportRun Done = Run(S.File);
            for (const TImportOutcome &O : Done.Outcomes())
                Out.push_back(O.State == TImportState::Review ? TImportState::Imported : O.State);
            return Out;
        };
        using enum TImportState;
        // Each step builds on the dishes left by the one before. Swapping must not pair recipes by
        // their place. Then 300 g becomes 350 g for the second recipe: it must be matched to its
        // old dish as Updated, and the same file once more must find nothing to do.
        EXPECT_EQ(States(S.Both), (std::vector{Imported, Imported}));
        EXPECT_EQ(DishesInBook(), Before + 2);
        EXPECT_EQ(States(S.Both), (std::vector{Unchanged, Unchanged}));
        EXPECT_EQ(States(S.Swapped), (std::vector{Unchanged, Unchanged}));
        EXPECT_EQ(States(S.SecondChanged), (std::vector{Unchanged, Updated}));
        EXPECT_EQ(States(S.SecondChanged), (std::vector{Unchanged, Unchanged}));
        EXPECT_EQ(DishesInBook(), Before + 2);
    }
}

// A recipe that comes in with a name and nothing to buy is stored for the person to look at, and the import's
// status says not all went well; the source of a recipe from a file is the file's name, not a path of this machine.
TEST_F(ImportRun, ARecipeWithoutIngredientsIsNoSuccess) {
    Write("mijn_recepten.paprikarecipes",
          Zip({{"Leeg.paprikarecipe", Gzip(PaprikaJson("L1", "Alleen een naam", "", "Kook iets."))},
               {"Soep.paprikarecipe", Gzip(PaprikaJson("S1", "Soep", "1 ui", "Kook."))}}));
    // Neither recipe is broken; the first has a name and directions but an empty ingredients
    // field.
    const TImportRun R = Run("mijn_recepten.paprikarecipes");
    ASSERT_EQ(R.Outcomes().size(), 2u);
    EXPECT_EQ(R.Outcomes()[0].State, TImportState::Review);
    EXPECT_EQ(U8(R.Outcomes()[0].Detail), "geen ingrediënten gevonden");
    EXPECT_EQ(R.Empty, 1);
    // Nothing failed, yet the one empty recipe is enough for the same status 2 that failed recipes
    // give.
    EXPECT_EQ(R.ExitStatus(), 2);
    TDishDraft D;
    DishDraftOf(R.Outcomes()[1].DishId, D);
    // The JSON has an empty source_url, so the file name takes its place in the text of the dish.
    EXPECT_NE(U8(D.Text).find("Bron: mijn_recepten.paprikarecipes"), std::string::npos) << U8(D.Text);
}

// The runs in the other tests find their dishes in memory. Here the book is saved and loaded again
// in between, so what the import needs to recognise a recipe must have been written to the book
// file.
TEST_F(ImportRun, TheSourceSurvivesSavingAndReading) {
    Write("v1.paprikarecipes", Archive(3, {}));
    Run("v1.paprikarecipes");
    ASSERT_TRUE(SaveBook(Book));
    LoadAllBooks();
    // Run and DishesInBook use Book, so it is read again from the newly loaded table.
    Book = RxLineId(rxBooks, 0);
    const TImportRun Again = Run("v1.paprikarecipes");
    // If the origin of the dishes were lost in the file, these three would come in as new dishes
    // instead.
    EXPECT_EQ(Again.Count(TImportState::Unchanged), 3);
}

} // namespace
