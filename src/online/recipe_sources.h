// Where imported recipes come from: a web address (fetched without the user's token, within the page size cap), a
// saved web page, or a MealMaster file; and a recipe page's picture.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kitchen/recipe_formats.h"
#include "kitchen/recipe_import.h"

inline constexpr size_t kRecipePictureCap = kDishMaxPicture;
// How long fetching one recipe page and its picture may take in all, unless setting 44 (seconds) says otherwise.
inline constexpr int32_t kImportFetchSeconds = 60;
inline constexpr uint32_t kImportFetchSetting = 44;

// The recipes of Source: an address ("http://", "https://") or a file; a page (an address, ".htm", ".html", or a
// file that holds "<html") gives its recipe, any other file its MealMaster recipes. A file must be a regular one of
// at most 16 MB (read no further). An address is fetched as TRecipeFetch sets it, while one lives. False with
// LastError.
bool ReadRecipes(std::u16string_view Source, std::vector<TImportedRecipe> &Recipes);
// The picture of R (a web address, or a saved page's file in the page's folder: a regular file that, its links
// resolved, lies there) as D's picture, fitted as PictureForDish fits it; else a note of why it was not taken (empty
// when it was).
std::u16string FetchRecipePicture(const TImportedRecipe &R, TDishDraft &D);
// The bytes of R's picture, as above, at most kRecipePictureSourceCap of them; false with a note of why not.
inline constexpr size_t kRecipePictureSourceCap = 16u << 20;
bool FetchPictureBytes(const TImportedRecipe &R, std::string &Bytes, std::u16string &Why);

// Where a run of imports reads.
struct TGatherOptions {
    TCsvColumns Columns;
    // Called before a page or picture is fetched from the network (the command line frees the data folder then).
    std::function<void()> BeforeNetwork;
};
// Hands every recipe of Sources to Sink, one at a time, each with its picture's bytes: files and folders in every
// format ReadRecipeSource reads, web addresses, and text files of web addresses (each page fetched in turn, within
// the import's deadline). It never stops at a broken recipe, a source that cannot be read or an address that does not
// answer: each is handed on as failed, with the reason. A recipe of a page is known by its own address when it names
// one, else by the page's (with "#" and its name when the page holds several). False only when Sink stopped it.
bool GatherRecipes(const std::vector<std::u16string> &Sources, const TGatherOptions &Options, TRecipeSink &Sink);
// The deadline of fetching one page with its picture: setting 44 in seconds (at most an hour), else (0 or none)
// kImportFetchSeconds.
int32_t ImportDeadlineMs();
// Fetching one recipe page and its picture, while the object lives: within the import's deadline, and a page on the
// internet may not lead to this machine or the private network (HttpBeginOutside). Both lifted at its end. FromFile:
// what is fetched is named by a file (a picture's address in an export or a saved page), which may lead to no address
// of this machine or the private network at all.
class TRecipeFetch {
public:
    explicit TRecipeFetch(bool FromFile = false);
    ~TRecipeFetch();
    TRecipeFetch(const TRecipeFetch &) = delete;
    TRecipeFetch &operator=(const TRecipeFetch &) = delete;
};
