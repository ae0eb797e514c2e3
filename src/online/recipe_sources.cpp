/*
 * Reads recipes from web pages, saved pages and recipe files and hands them one at a time to a
 * sink, with the picture's bytes where a recipe names a picture. GatherRecipes sorts the sources:
 * an address goes to GatherPage, a list of addresses sends each of its lines there too, and
 * another path goes to ReadRecipeSource with TWithPictures in front of the sink. Network reads
 * here run while a TRecipeFetch lives, which puts the deadline and the address limits on the
 * thread. A failure travels to the sink as a TFoundRecipe with Error filled, so false from the
 * gathering functions means that the sink stopped.
 */
#include "online/recipe_sources.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "documents/html.h"
#include "foundation/files.h"
#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"
#include "kitchen/import_run.h"
#include "kitchen/mealmaster.h"
#include "kitchen/web_recipe.h"
#include "online/http.h"

// The limits belong to the thread, not to the object: the end of one TRecipeFetch lifts the
// deadline for another that still lives on the same thread, so they are not to be nested.
TRecipeFetch::TRecipeFetch(bool FromFile) {
    HttpBeginOutside(!FromFile);
    HttpSetDeadline(ImportDeadlineMs());
}

TRecipeFetch::~TRecipeFetch() {
    HttpSetDeadline(0);
    HttpEndOutside();
}

int32_t ImportDeadlineMs() {
    const int32_t Seconds = GetSetting(kImportFetchSetting, 0, kImportFetchSeconds);
    // In milliseconds: a setting of 90 gives 90000, 0 or less gives 60000, and 7200 is cut to
    // 3600000, which also keeps the product within int32_t.
    return (Seconds > 0 ? std::min(Seconds, 3600) : kImportFetchSeconds) * 1000;
}

bool ReadRecipes(std::u16string_view Source, std::vector<TImportedRecipe> &Recipes) {
    Recipes.clear();
    const bool Web = IsWebAddress(Source);
    std::string Bytes;
    std::u16string Name(Source);
    if (Web) {
        if (!HttpGetPage(Source, Bytes, kWebPageMaxSize)) return false;
    } else {
        Name = AbsolutePath(Source);
        // The larger of the two caps, because whether the file is a page or MealMaster is known
        // only from its bytes.
        if (!ReadRegularFile(Bytes, Name, std::max(kWebPageMaxSize, kMealMasterMaxSize))) return false;
    }
    const std::u16string Ext = ExtractFileExt(Source);
    const bool Page = Web || Ext == u".htm" || Ext == u".html" || Bytes.find("<html") != std::string::npos ||
                      Bytes.find("<HTML") != std::string::npos;
    if (!Page) return ReadMealMaster(Bytes, Recipes);
    return ReadWebRecipes(Bytes, Name, Recipes);
}

bool FetchPictureBytes(const TImportedRecipe &R, std::string &Bytes, std::u16string &Why) {
    const std::u16string &Url = R.PictureUrl;
    if (IsWebAddress(Url)) {
        if (HttpGetPage(Url, Bytes, kRecipePictureSourceCap)) return true;
        Why = u"afbeelding niet opgehaald: " + LastError;
        return false;
    }
    // A saved page's picture: a regular file that, its links resolved, lies in the page's folder.
    std::error_code E;
    const std::filesystem::path Folder =
        std::filesystem::canonical(std::filesystem::path(TextToUtf8(ExtractFilePath(R.Source))), E);
    const std::filesystem::path File = std::filesystem::canonical(std::filesystem::path(TextToUtf8(Url)), E);
    // The closing slash makes the comparison end at a folder name: without it the folder "/a/page"
    // would also match "/a/page2/x.jpg".
    const std::string F = File.string(), P = Folder.string() + "/";
    if (E || F.compare(0, P.size(), P) != 0) {
        Why = u"afbeelding niet gebruikt: ligt buiten de map van de pagina";
        return false;
    }
    // Reads the resolved path that was compared, not the address as the page gave it.
    if (ReadRegularFile(Bytes, Utf8ToText(F), kRecipePictureSourceCap)) return true;
    Why = u"afbeelding niet gelezen: " + LastError;
    return false;
}

std::u16string FetchRecipePicture(const TImportedRecipe &R, TDishDraft &D) {
    std::string Bytes;
    std::u16string Why;
    if (FetchPictureBytes(R, Bytes, Why)) PictureForDish(std::move(Bytes), D, Why);
    return Why;
}

namespace {

// Fetches the picture of each recipe read from a file that names one by its address (a CSV's column, a recipe
// JSON's image), then hands the recipe on.
class TWithPictures : public TRecipeSink {
public:
    // Keeps references only, so Options and Sink must outlive this object.
    TWithPictures(const TGatherOptions &Options, TRecipeSink &Sink) : FOptions(Options), FSink(Sink) {}
    bool Take(TFoundRecipe &&Found) override {
        TImportedRecipe &R = Found.Recipe;
        if (Found.Error.empty() && R.Picture.empty() && !R.PictureUrl.empty()) {
            const bool Web = IsWebAddress(R.PictureUrl);
            // Called before the TRecipeFetch is made, so the time it takes does not count against
            // the deadline.
            if (Web && FOptions.BeforeNetwork) FOptions.BeforeNetwork();
            // Made for a web picture only, and gone at the end of this block, so the sink below
            // does not work under the deadline.
            std::optional<TRecipeFetch> Fetch;
            if (Web) Fetch.emplace(true);
            std::u16string Why;
            if (!FetchPictureBytes(R, R.Picture, Why)) {
                // A failed picture costs only the picture: partial bytes are dropped and the
                // recipe goes on with a note.
                R.Picture.clear();
                Found.Note = Why;
            }
        }
        Stopped = !FSink.Take(std::move(Found));
        return !Stopped;
    }
    // Tells GatherRecipes, after ReadRecipeSource returned false, whether the sink stopped or the
    // source could not be read.
    bool Stopped = false;

private:
    const TGatherOptions &FOptions;
    TRecipeSink &FSink;
};

// Returns the sink's answer: true means go on with the next source, although this one failed.
bool Failed(TRecipeSink &Sink, std::u16string_view Source, std::u16string Why) {
    TFoundRecipe F;
    F.Recipe.Source = std::u16string(Source);
    F.Recipe.Name = CleanDishName(ExtractFileName(Source));
    F.Error = std::move(Why);
    return Sink.Take(std::move(F));
}

// The recipes of one web page, with their pictures.
bool GatherPage(std::u16string_view Address, const TGatherOptions &Options, TRecipeSink &Sink) {
    if (Options.BeforeNetwork) Options.BeforeNetwork();
    std::vector<TImportedRecipe> Recipes;
    std::vector<std::u16string> Notes;
    {
        // One deadline covers the page and all its pictures together. The block ends before a good
        // recipe reaches the sink.
        const TRecipeFetch Fetch;
        // Cleared so that a page read without error but without recipes gets its own reason, not
        // one left from earlier.
        LastError.clear();
        if (!ReadRecipes(Address, Recipes) || Recipes.empty()) {
            const std::u16string Why = LastError.empty() ? u"geen recept op de pagina" : LastError;
            TFoundRecipe F;
            F.Recipe.Source = std::u16string(Address);
            F.Error = Why;
            return Sink.Take(std::move(F));
        }
        Notes.resize(Recipes.size());
        for (size_t K = 0; K < Recipes.size(); ++K)
            if (!Recipes[K].PictureUrl.empty() && !FetchPictureBytes(Recipes[K], Recipes[K].Picture, Notes[K]))
                Recipes[K].Picture.clear();
    }
    for (size_t K = 0; K < Recipes.size(); ++K) {
        TFoundRecipe F;
        F.Recipe = std::move(Recipes[K]);
        F.Note = std::move(Notes[K]);
        TImportedRecipe &R = F.Recipe;
        // A recipe without an address of its own gets the page's: alone it is "address", one of
        // two is "address#Name". Moving the elements out leaves Recipes.size() as it was.
        if (!IsWebAddress(R.Key))
            R.Key = Recipes.size() == 1 ? std::u16string(Address) : std::u16string(Address) + u"#" + R.Name;
        if (!Sink.Take(std::move(F))) return false;
    }
    return true;
}

} // namespace

bool GatherRecipes(const std::vector<std::u16string> &Sources, const TGatherOptions &Options, TRecipeSink &Sink) {
    for (const std::u16string &Source : Sources) {
        if (IsWebAddress(Source)) {
            if (!GatherPage(Source, Options, Sink)) return false;
            continue;
        }
        const std::u16string Path = AbsolutePath(Source);
        if (RecipeFormatOf(Path) == TRecipeFormat::Addresses) {
            std::string Bytes;
            std::vector<std::u16string> Addresses;
            if (!ReadRegularFile(Bytes, Path, kRecipeFileMaxSize)) {
                if (!Failed(Sink, Path, LastError)) return false;
                continue;
            }
            ReadAddressList(Bytes, Addresses);
            for (const std::u16string &Address : Addresses)
                if (!GatherPage(Address, Options, Sink)) return false;
            continue;
        }
        TWithPictures WithPictures(Options, Sink);
        // An old reason must not be reported for this source.
        LastError.clear();
        if (ReadRecipeSource(Path, Options.Columns, WithPictures)) continue;
        // Tested before Failed, which would otherwise hand another recipe to a sink that has
        // stopped.
        if (WithPictures.Stopped) return false;
        if (!Failed(Sink, Path, LastError.empty() ? u"kan niet gelezen worden" : LastError)) return false;
    }
    return true;
}
