// Importing many recipes into one book of the person's own, and again later: each recipe becomes a dish that
// remembers where it came from, so that a second run of the same source adds nothing.
//   dish field dsSource: KEY ² SOURCE ² DISH — the recipe's key at its source (import: TImportedRecipe::Key), a
//   fingerprint of the recipe as the source gave it, and the dish's own fingerprint (DishFingerprint) as stored
// Run again: an unchanged recipe is left alone ("ongewijzigd"); a changed one replaces the dish ("bijgewerkt"),
// unless the person changed the dish since ("lokaal gewijzigd": the dish is kept). Recipes of one key in one source
// (two of one name in a file that gives no ids, a page whose recipes all name the page) are told apart by their place:
// the second is stored under "KEY#2", the third under "KEY#3"; an unchanged recipe finds its dish by its fingerprint
// whatever its place.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kitchen/products.h"
#include "kitchen/recipe_formats.h"
#include "kitchen/recipe_import.h"

enum class TImportState { Imported, Review, Unchanged, Updated, LocallyChanged, Failed };
// The word of the report: "geïmporteerd", "nakijken", "ongewijzigd", "bijgewerkt", "lokaal gewijzigd", "mislukt".
std::u16string_view ImportStateWord(TImportState State);

struct TImportOutcome {
    TImportState State = TImportState::Failed;
    std::u16string Name, Source;
    std::u16string Detail; // the lines to look at ("nieuw product: peterselie; ..."), or why it failed
    uint32_t DishId = 0;   // the dish stored or kept; 0 for none
};

// Makes picture bytes (JPEG, PNG, GIF or WebP) fit a dish: at most kPictureMaxSide pixels on the long side and
// kPictureMaxBytes, as JPEG or PNG; Type its extension. False with Why when they cannot be read. The programs set it
// (the picture library lies outside the core); without it a JPEG, PNG or GIF is kept as it comes, within the dish's
// picture limit.
inline constexpr int32_t kPictureMaxSide = 1600;
inline constexpr size_t kPictureMaxBytes = 1u << 20;
using TPictureFit = bool (*)(std::string &Bytes, std::u16string &Type, std::u16string &Why);
void SetPictureFit(TPictureFit Fit);
// Bytes as D's picture (type and Base64), fitted; false with Why ("afbeelding niet genomen: ...") otherwise.
bool PictureForDish(std::string Bytes, TDishDraft &D, std::u16string &Why);

// One recipe's row of the report: state, name, source, what to look at or why it failed, tab-separated (tabs and
// line breaks inside made blanks).
std::u16string ImportReportLine(const TImportOutcome &O);
// The report as a table: a header row, then a row per recipe, each ended by a line break.
std::u16string ImportReportTable(const std::vector<TImportOutcome> &Outcomes);

// A fingerprint of a recipe as read (16 hexadecimal digits).
std::u16string RecipeFingerprint(const TImportedRecipe &R);
// A fingerprint of the dish DishId as the person sees it (name, persons, categories, page, description, lines,
// preparation, picture; not the stars nor the source), 16 hexadecimal digits; empty when there is no such dish.
std::u16string DishFingerprint(uint32_t DishId);

class TImportRun {
public:
    // Into the book BookId (one of the person's own); DryRun stores nothing but tells what would happen.
    TImportRun(uint32_t BookId, bool DryRun);
    // After the kitchen was read again (its dish ids are new): the book BookId as it is now; outcomes stay.
    void Reread(uint32_t BookId);
    // Stores one recipe as found (its picture bytes in Recipe.Picture, fetched by the caller) and says how it went.
    // Result, when given, receives the dish made of it and its lines.
    const TImportOutcome &Store(TFoundRecipe &&Found, TImportResult *Result = nullptr);
    const std::vector<TImportOutcome> &Outcomes() const { return FOutcomes; }
    // How many recipes came to each state.
    int32_t Count(TImportState State) const;
    // 0: every recipe imported (or found unchanged); 2: some failed, or came without ingredients; 1: none imported
    // (or there was none).
    int ExitStatus() const;
    // Ingredient lines seen, understood, naming products new to the catalogue, kept as text; recipes stored without
    // an ingredient (to be looked at).
    int32_t Lines = 0, Understood = 0, NewProducts = 0, TextLines = 0, Empty = 0;

private:
    struct TSourced {
        uint32_t Dish = 0;
        std::u16string Print; // the recipe's fingerprint when it was stored
    };
    // The dish of this book that a recipe keyed Key with the fingerprint Print stands for (0: none) and, in Placed,
    // the key it is stored under.
    uint32_t Match(const std::u16string &Key, const std::u16string &Print, std::u16string &Placed);

    uint32_t FBook;
    bool FDryRun;
    TProductKeys FKeys;
    TProductNames FNames;
    // The places of one key (KEY, KEY#2, ...) as the book held them when the run first met the key: a recipe of a
    // source of thousands of one name finds its place without trying every place before it.
    struct TPlaces {
        std::unordered_map<std::u16string, std::deque<int32_t>>
            ByPrint;          // places by the recipe's fingerprint, lowest first
        int32_t NextFree = 1; // no place below it is free in this run
    };
    std::unordered_map<std::u16string, TSourced> FBySource; // dish by source key, in this book
    std::unordered_set<std::u16string> FKeysTaken;          // the keys this run has stored or found unchanged
    std::unordered_map<std::u16string, TPlaces> FPlaces;    // by key, made when the run first meets it
    std::vector<TImportOutcome> FOutcomes;
};
