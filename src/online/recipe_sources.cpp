#include "online/recipe_sources.h"

#include "documents/html.h"
#include "foundation/files.h"
#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "foundation/text_utils.h"
#include "kitchen/mealmaster.h"
#include "kitchen/web_recipe.h"
#include "online/http.h"

bool ReadRecipes(std::u16string_view Source, std::vector<TImportedRecipe> &Recipes) {
    Recipes.clear();
    const bool Web = IsWebAddress(Source);
    std::string Bytes;
    std::u16string Name(Source);
    if (Web) {
        if (!HttpGetPage(Source, Bytes, kWebPageMaxSize)) return false;
    } else {
        Name = AbsolutePath(Source);
        TMemPtr Data;
        size_t Size = 0;
        if (!LoadFileToMem(Data, Size, Name)) return false;
        Bytes.assign(reinterpret_cast<const char *>(Data.get()), Size);
    }
    const std::u16string Ext = ExtractFileExt(Source);
    const bool Page = Web || Ext == u".htm" || Ext == u".html" || Bytes.find("<html") != std::string::npos ||
                      Bytes.find("<HTML") != std::string::npos;
    if (!Page) return ReadMealMaster(Bytes, Recipes);
    TImportedRecipe R;
    if (!ReadWebRecipe(Bytes, Name, R)) return false;
    Recipes.push_back(std::move(R));
    return true;
}

std::u16string FetchRecipePicture(std::u16string_view Url, TDishDraft &D) {
    std::string Bytes;
    if (IsWebAddress(Url)) {
        if (!HttpGetPage(Url, Bytes, kRecipePictureCap)) return u"afbeelding niet opgehaald: " + LastError;
    } else {
        // A saved page's picture beside it.
        TMemPtr Data;
        size_t Size = 0;
        if (!LoadFileToMem(Data, Size, Url)) return u"afbeelding niet gelezen: " + LastError;
        if (Size > kRecipePictureCap) return u"afbeelding niet gebruikt: te groot";
        Bytes.assign(reinterpret_cast<const char *>(Data.get()), Size);
    }
    const TPictureFormat F = PictureFormatOf(Bytes.data(), Bytes.size());
    const char16_t *Type = F == TPictureFormat::Jpeg  ? u"jpg"
                           : F == TPictureFormat::Png ? u"png"
                           : F == TPictureFormat::Gif ? u"gif"
                                                      : nullptr;
    if (!Type) return u"afbeelding niet gebruikt: geen JPEG, PNG of GIF";
    D.PicType = Type;
    D.PicData = StreamToBase64(Bytes.data(), Bytes.size());
    return {};
}
