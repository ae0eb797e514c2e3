#include "online/recipe_sources.h"

#include <algorithm>
#include <filesystem>

#include "documents/html.h"
#include "foundation/files.h"
#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"
#include "kitchen/mealmaster.h"
#include "kitchen/web_recipe.h"
#include "online/http.h"

TRecipeFetch::TRecipeFetch() {
    HttpBeginOutside();
    HttpSetDeadline(ImportDeadlineMs());
}

TRecipeFetch::~TRecipeFetch() {
    HttpSetDeadline(0);
    HttpEndOutside();
}

int32_t ImportDeadlineMs() {
    const int32_t Seconds = GetSetting(kImportFetchSetting, 0, kImportFetchSeconds);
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
        if (!ReadRegularFile(Bytes, Name, std::max(kWebPageMaxSize, kMealMasterMaxSize))) return false;
    }
    const std::u16string Ext = ExtractFileExt(Source);
    const bool Page = Web || Ext == u".htm" || Ext == u".html" || Bytes.find("<html") != std::string::npos ||
                      Bytes.find("<HTML") != std::string::npos;
    if (!Page) return ReadMealMaster(Bytes, Recipes);
    return ReadWebRecipes(Bytes, Name, Recipes);
}

std::u16string FetchRecipePicture(const TImportedRecipe &R, TDishDraft &D) {
    const std::u16string &Url = R.PictureUrl;
    std::string Bytes;
    if (IsWebAddress(Url)) {
        if (!HttpGetPage(Url, Bytes, kRecipePictureCap)) return u"afbeelding niet opgehaald: " + LastError;
    } else {
        // A saved page's picture: a regular file that, its links resolved, lies in the page's folder.
        std::error_code E;
        const std::filesystem::path Folder =
            std::filesystem::canonical(std::filesystem::path(TextToUtf8(ExtractFilePath(R.Source))), E);
        const std::filesystem::path File = std::filesystem::canonical(std::filesystem::path(TextToUtf8(Url)), E);
        const std::string F = File.string(), P = Folder.string() + "/";
        if (E || F.compare(0, P.size(), P) != 0) return u"afbeelding niet gebruikt: ligt buiten de map van de pagina";
        if (!ReadRegularFile(Bytes, Utf8ToText(F), kRecipePictureCap)) return u"afbeelding niet gelezen: " + LastError;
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
