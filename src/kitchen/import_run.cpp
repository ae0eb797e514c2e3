/*
 * Turns recipes found at a source into dishes of one book and decides for each whether a dish is
 * added, replaced or left alone. Store drives this: it fingerprints the recipe, lets Match find
 * the dish filed under its key, compares the prints kept in that dish's source field, and only
 * then drafts and stores. The source field is written in two steps, because the dish's own
 * fingerprint can only be taken once the dish is stored. What happened to each recipe collects in
 * FOutcomes, from which the counts and the exit status are worked out.
 */
#include "kitchen/import_run.h"

#include <algorithm>

#include "documents/html.h"
#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"

namespace {

// Null until SetPictureFit is called, and shared by all runs; PictureForDish then goes by the
// picture's format alone.
TPictureFit Fit = nullptr;

// FNV-1a, 64 bits, over texts and bytes each ended by a mark none of them holds.
class TFingerprint {
public:
    // The mark lies above any char16_t or byte value, so "ab", "c" and "a", "bc" give different
    // prints.
    void Add(std::u16string_view S) {
        for (const char16_t C : S)
            Mix(C);
        Mix(0x1FFFF);
    }
    // The cast keeps a byte of 0x80 or more from being sign-extended, so the print does not depend
    // on whether char is signed.
    void Add(std::string_view S) {
        for (const char C : S)
            Mix(static_cast<unsigned char>(C));
        Mix(0x1FFFF);
    }
    void Add(int64_t N) { Add(std::u16string_view(Utf8ToText(std::to_string(N)))); }
    std::u16string Text() const {
        static const char16_t Hex[] = u"0123456789abcdef";
        std::u16string Out(16, u'0');
        uint64_t V = H;
        // Fills from the last digit back, lowest four bits first; leading zeros stay, so the text
        // is 16 digits long whatever the value.
        for (int K = 15; K >= 0; --K, V >>= 4)
            Out[static_cast<size_t>(K)] = Hex[V & 15];
        return Out;
    }

private:
    void Mix(uint32_t C) { H = FnvMix(H, C); }
    uint64_t H = kFnvStart;
};

// The items of a dish's source field: key, the recipe's fingerprint, the dish's fingerprint.
std::vector<std::u16string> SourceItems(std::u16string_view Field) {
    std::vector<std::u16string> Items = SplitText(Field, kItemSep);
    // Missing items become empty texts, so callers may index 0 to 2 without checking, also for a
    // dish that has no source.
    Items.resize(3);
    return Items;
}

std::u16string OneLine(std::u16string S) {
    for (size_t At = S.find(u"\r\n"); At != std::u16string::npos; At = S.find(u"\r\n", At))
        S.replace(At, 2, u"; ");
    return S;
}

} // namespace

std::u16string_view ImportStateWord(TImportState State) {
    switch (State) {
    case TImportState::Imported:
        return u"geïmporteerd";
    case TImportState::Review:
        return u"nakijken";
    case TImportState::Unchanged:
        return u"ongewijzigd";
    case TImportState::Updated:
        return u"bijgewerkt";
    case TImportState::LocallyChanged:
        return u"lokaal gewijzigd";
    case TImportState::Failed:
        break;
    }
    return u"mislukt";
}

std::u16string ImportReportLine(const TImportOutcome &O) {
    std::u16string Line(ImportStateWord(O.State));
    for (const std::u16string *Item : {&O.Name, &O.Source, &O.Detail}) {
        Line += u'\t';
        for (const char16_t C : *Item)
            Line += C == u'\t' || C == u'\r' || C == u'\n' ? u' ' : C;
    }
    return Line;
}

std::u16string ImportReportTable(const std::vector<TImportOutcome> &Outcomes) {
    std::u16string Text = u"toestand\tnaam\tbron\ttoelichting\n";
    for (const TImportOutcome &O : Outcomes)
        Text += ImportReportLine(O) + u"\n";
    return Text;
}

void SetPictureFit(TPictureFit F) {
    Fit = F;
}

// Bytes is a copy that Fit may rewrite, so the size limit below is tested on the fitted picture. D
// changes only on success.
bool PictureForDish(std::string Bytes, TDishDraft &D, std::u16string &Why) {
    std::u16string Type;
    if (Fit) {
        if (!Fit(Bytes, Type, Why)) {
            Why = u"afbeelding niet gebruikt: " + Why;
            return false;
        }
    } else {
        const TPictureFormat F = PictureFormatOf(Bytes.data(), Bytes.size());
        Type = F == TPictureFormat::Jpeg  ? u"jpg"
               : F == TPictureFormat::Png ? u"png"
               : F == TPictureFormat::Gif ? u"gif"
                                          : u"";
        if (Type.empty()) {
            Why = u"afbeelding niet gebruikt: geen JPEG, PNG of GIF";
            return false;
        }
    }
    if (Bytes.size() > kDishMaxPicture) {
        Why = u"afbeelding niet gebruikt: groter dan " + Utf8ToText(std::to_string(kDishMaxPicture >> 20)) + u" MB";
        return false;
    }
    D.PicType = Type;
    D.PicData = StreamToBase64(Bytes.data(), Bytes.size());
    return true;
}

// The fields and their order are part of stored data: after a change here the prints in existing
// books no longer match, and the next run takes unchanged recipes for changed ones.
std::u16string RecipeFingerprint(const TImportedRecipe &R) {
    TFingerprint F;
    F.Add(R.Name);
    F.Add(R.Persons);
    for (const std::u16string &C : R.Categories)
        F.Add(C);
    // Ends the categories, whose number varies. Without it, categories "1" and "x" with no lines
    // would mix the same as no categories and one text line "x".
    F.Add(std::u16string_view(u"lines"));
    for (const TImportedLine &L : R.Lines) {
        F.Add(int64_t(L.IsText));
        F.Add(L.Text);
    }
    F.Add(R.Text);
    // Where a file lies is no part of the recipe: the same export read from elsewhere is the same.
    F.Add(IsWebAddress(R.Source) ? R.Source : std::u16string());
    F.Add(R.PictureUrl);
    F.Add(std::string_view(R.Picture));
    return F.Text();
}

namespace {

// Lines must come in recipe order from both callers; otherwise the print taken at the store and
// the one taken later would differ, and an untouched dish would pass for changed by the person.
std::u16string FingerprintOf(TTextPtr Dish, uint32_t DishId, std::span<const int32_t> Lines) {
    TFingerprint F;
    for (const int32_t Field : {dsName, dsPersons, dsCategories, dsPage, dsDescription})
        F.Add(FieldStr(Dish, Field));
    for (int32_t I : Lines)
        F.Add(TextStr(RxLineAt(rxIngs, I)));
    F.Add(TextStr(RxFindLine(rxDishTexts, DishId, 0)));
    F.Add(TextStr(RxFindLine(rxDishPics, DishId, 0)));
    return F.Text();
}

// The fingerprint of a dish just stored, whose lines are the last of rxIngs: found without indexing every line of
// the kitchen again, which a thousand stores in a row would do a thousand times.
std::u16string StoredDishFingerprint(uint32_t DishId) {
    std::vector<int32_t> Lines;
    for (int32_t I = RxCount(rxIngs, 0) - 1; I >= 0 && RxLineId(rxIngs, I) == DishId; --I)
        Lines.insert(Lines.begin(), I);
    return FingerprintOf(FindDish(DishId), DishId, Lines);
}

} // namespace

std::u16string DishFingerprint(uint32_t DishId) {
    const TTextPtr Dish = FindDish(DishId);
    return Dish ? FingerprintOf(Dish, DishId, DishIngredientLines(DishId)) : std::u16string();
}

TImportRun::TImportRun(uint32_t BookId, bool DryRun) : FDryRun(DryRun) {
    Reread(BookId);
}

// FPlaces is dropped because it was built from the old FBySource. FKeysTaken stays, so a place
// used earlier in the run is not given out twice.
void TImportRun::Reread(uint32_t BookId) {
    FBook = BookId;
    FKeys = TProductKeys();
    FNames = TProductNames();
    FNames.Build();
    FBySource.clear();
    FPlaces.clear();
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I) {
        const TTextPtr Dish = RxLineAt(rxDishes, I);
        if (static_cast<uint32_t>(FieldInt(Dish, dsBook)) != BookId) continue;
        const std::vector<std::u16string> Items = SourceItems(FieldStr(Dish, dsSource));
        if (!Items[0].empty()) FBySource[Items[0]] = {RxLineId(rxDishes, I), Items[1]};
    }
}

// With A at KEY and B at KEY#2, an incoming B finds KEY#2 by its print; a new recipe C then gets
// KEY, the first place not taken, and so stands for A's dish. The caller must put Placed in
// FKeysTaken, or the next recipe of this key could get the same place.
uint32_t TImportRun::Match(const std::u16string &Key, const std::u16string &Print, std::u16string &Placed) {
    const auto Placing = [&Key](int32_t N) { return N == 1 ? Key : Key + u"#" + IntStrNZ(N); };
    // The dishes of this key lie at its places without a gap, unless the person deleted one: a dish whose recipe is
    // unchanged is looked for at every place up to the first that holds none.
    const auto [Places, New] = FPlaces.try_emplace(Key);
    TPlaces &K = Places->second;
    if (New)
        for (int32_t N = 1;; ++N) {
            const auto It = FBySource.find(Placing(N));
            if (It == FBySource.end()) break;
            K.ByPrint[It->second.Print].push_back(N);
        }
    // A place once taken by this run stays taken: it leaves the list for good.
    if (const auto Same = K.ByPrint.find(Print); Same != K.ByPrint.end())
        for (std::deque<int32_t> &At = Same->second; !At.empty(); At.pop_front()) {
            const std::u16string Place = Placing(At.front());
            const auto It = FBySource.find(Place);
            // FBySource and the dishes can change after the list was built, so the place, its
            // print and its dish are tested again.
            if (!FKeysTaken.contains(Place) && It != FBySource.end() && It->second.Print == Print &&
                FindDish(It->second.Dish)) {
                Placed = Place;
                return It->second.Dish;
            }
        }
    // Else the first place this run has not taken.
    while (FKeysTaken.contains(Placing(K.NextFree)))
        ++K.NextFree;
    Placed = Placing(K.NextFree);
    const auto It = FBySource.find(Placed);
    // With 0 the caller adds a new dish under Placed.
    return It != FBySource.end() && FindDish(It->second.Dish) ? It->second.Dish : 0;
}

// The returned reference points into FOutcomes and holds only until the next Store, which may move
// the vector. ResultOut is filled only when the recipe gets through to the end, not when it failed
// or its dish was left alone.
const TImportOutcome &TImportRun::Store(TFoundRecipe &&Found, TImportResult *ResultOut) {
    TImportedRecipe &R = Found.Recipe;
    TImportOutcome O;
    O.Name = CleanDishName(R.Name);
    O.Source = R.Source;
    if (!Found.Error.empty()) {
        O.Detail = Found.Error;
        FOutcomes.push_back(std::move(O));
        return FOutcomes.back();
    }
    // Must come before the picture bytes are moved out of R below, as they are part of the print.
    const std::u16string SourcePrint = RecipeFingerprint(R);
    std::u16string Key;
    // A recipe without a key matches nothing, so a second run adds it again.
    const uint32_t Existing = R.Key.empty() ? 0 : Match(R.Key, SourcePrint, Key);
    // Also done in a dry run, so that two recipes of one key get separate places there too.
    if (!Key.empty()) FKeysTaken.insert(Key);
    TDishDraft Old;
    if (Existing) {
        DishDraftOf(Existing, Old);
        const std::vector<std::u16string> Items = SourceItems(Old.Source);
        O.DishId = Existing;
        // An unchanged source settles it, even when the person has edited the dish.
        if (Items[1] == SourcePrint) {
            O.State = TImportState::Unchanged;
        } else if (Items[2] != DishFingerprint(Existing)) {
            O.State = TImportState::LocallyChanged;
            O.Detail = u"de bron is gewijzigd, maar het gerecht ook: het gerecht is gehouden";
        }
        // Failed is the starting value and here means undecided: the source changed and the dish
        // did not, so the dish is replaced below.
        if (O.State != TImportState::Failed) {
            FOutcomes.push_back(std::move(O));
            return FOutcomes.back();
        }
    }
    TImportResult Result = DraftOfRecipe(R, FKeys);
    for (const TImportLine &L : Result.Lines) {
        ++Lines;
        if (L.IsText || !L.Split.Understood)
            ++TextLines;
        else
            ++Understood;
    }
    NewProducts += Result.Unknown;
    std::u16string Attention = ImportAttention(Result);
    if (!Found.Note.empty()) Attention += (Attention.empty() ? u"" : u"\r\n") + Found.Note;
    // A recipe that came without a single ingredient is no recipe yet: whatever its name, the person looks at it.
    if (std::none_of(Result.Lines.begin(), Result.Lines.end(), [](const TImportLine &L) { return !L.IsText; })) {
        ++Empty;
        Attention += (Attention.empty() ? u"" : u"\r\n") + std::u16string(u"geen ingrediënten gevonden");
    }
    if (!R.Picture.empty()) {
        std::u16string Why;
        if (!PictureForDish(std::move(R.Picture), Result.Draft, Why))
            Attention += (Attention.empty() ? u"" : u"\r\n") + Why;
    }
    O.Detail = OneLine(Attention);
    if (!FDryRun) {
        TDishDraft &D = Result.Draft;
        if (Existing) D.Rating = Old.Rating; // the person's stars stay
        D.Source = Key.empty() ? std::u16string() : Key + char16_t(kItemSep) + SourcePrint;
        const uint32_t Id = StoreDish(Existing, FBook, D, true, &FNames);
        if (!Id) {
            // When a replacement fails, DishId still names the existing dish.
            O.State = TImportState::Failed;
            O.Detail = LastError;
            FOutcomes.push_back(std::move(O));
            return FOutcomes.back();
        }
        // The dish's fingerprint as stored, to tell later whether the person changed it.
        if (!Key.empty()) {
            // The source field is no part of the dish's print, so adding the print to it does not
            // make that print stale.
            const std::u16string Source =
                FieldStr(FindDish(Id), dsSource) + char16_t(kItemSep) + StoredDishFingerprint(Id);
            RxReplaceLine(rxDishes, std::u16string_view(Source), DishIndex(Id), dsSource, -1);
            FBySource[Key] = {Id, SourcePrint};
        }
        O.DishId = Id;
    }
    // A replaced dish counts as Updated even when there is something to look at; Detail still
    // tells it.
    O.State = Existing ? TImportState::Updated : Attention.empty() ? TImportState::Imported : TImportState::Review;
    if (ResultOut) *ResultOut = std::move(Result);
    FOutcomes.push_back(std::move(O));
    return FOutcomes.back();
}

int32_t TImportRun::Count(TImportState State) const {
    int32_t N = 0;
    for (const TImportOutcome &O : FOutcomes)
        N += O.State == State;
    return N;
}

// Dishes left alone count as done. Ten outcomes with one failed give 2; three with three failed
// give 1, as does an empty run.
int TImportRun::ExitStatus() const {
    const int32_t Failed = Count(TImportState::Failed);
    const int32_t Done = static_cast<int32_t>(FOutcomes.size()) - Failed;
    return Done == 0 ? 1 : Failed > 0 || Empty > 0 ? 2 : 0;
}
