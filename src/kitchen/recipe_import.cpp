#include "kitchen/recipe_import.h"

#include "foundation/fields.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/products.h"

namespace {

constexpr int32_t kProductName = 2; // field of a product line

std::u16string IngLine(int32_t Kind, std::u16string_view Name, Quantity Amount, std::u16string_view Unit) {
    std::u16string L = Kind ? u"1" : u""; // kind 0 is stored empty
    L += kFieldSep;
    L += Name;
    if (Amount || !Unit.empty()) {
        L += kFieldSep;
        L += QuantityStr(Amount);
        if (!Unit.empty()) {
            L += kFieldSep;
            L += Unit;
        }
    }
    return L;
}

// Separators would split the line's fields: an imported text never carries them.
std::u16string Clean(std::u16string_view S) {
    return ControlsToSpaces(S, true);
}

} // namespace

Quantity PersonsOfYield(std::u16string_view Yield) {
    size_t P = Yield.find_first_of(u"0123456789");
    if (P == std::u16string_view::npos) return 0;
    int64_t N = 0;
    for (int Digits = 0; P < Yield.size() && Yield[P] >= u'0' && Yield[P] <= u'9' && Digits < 6; ++P, ++Digits)
        N = N * 10 + (Yield[P] - u'0');
    return N * kQuantityOne;
}

TProductKeys::TProductKeys() {
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I) {
        std::u16string Product = RxItemStr(rxProducts, I, kProductName, -1);
        if (std::u16string Key = ProductKey(Product); !Key.empty())
            ByKey.try_emplace(std::move(Key), std::move(Product));
    }
}

std::u16string TProductKeys::Match(std::u16string_view Name) const {
    if (Name.empty()) return {};
    const std::u16string Exact(Name);
    if (const int32_t I = FindProduct(TTextPtr(Exact.c_str())); I >= 0)
        return RxItemStr(rxProducts, I, kProductName, -1);
    const auto It = ByKey.find(ProductKey(Name));
    return It == ByKey.end() ? std::u16string() : It->second;
}

TImportResult DraftOfRecipe(const TImportedRecipe &R, const TProductKeys &Keys) {
    TImportResult Out;
    TDishDraft &D = Out.Draft;
    D.Name = Clean(R.Name);
    D.Persons = QuantityStr(R.Persons > 0 ? R.Persons : 4 * kQuantityOne);
    for (const std::u16string &C : R.Categories)
        D.Categories.push_back(Clean(C));
    // The source goes with the preparation: the description field is the word of the persons number.
    D.Text = Clean(R.Text);
    if (!R.Source.empty()) D.Text += (D.Text.empty() ? u"" : u"\r\n\r\n") + (u"Bron: " + Clean(R.Source));
    for (const TImportedLine &L : R.Lines) {
        TImportLine Line;
        Line.Source = Clean(L.Text);
        Line.IsText = L.IsText;
        if (!L.IsText) Line.Split = SplitIngredientText(Line.Source);
        if (L.IsText || !Line.Split.Understood) {
            // A heading, or a line the person has to make sense of: its text as it was.
            if (!L.IsText) ++Out.Unsplit;
            D.Ings.push_back(IngLine(1, Line.Source, 0, u""));
        } else {
            if (const std::u16string Known = Keys.Match(Line.Split.Product); !Known.empty()) {
                Line.Split.Product = Known;
                Line.Known = true;
            } else {
                ++Out.Unknown;
            }
            D.Ings.push_back(IngLine(0, Line.Split.Product, Line.Split.Amount, Line.Split.Unit));
        }
        Out.Lines.push_back(std::move(Line));
    }
    return Out;
}

std::u16string ImportAttention(const TImportResult &Result) {
    std::u16string Out;
    for (const TImportLine &L : Result.Lines) {
        if (L.IsText || L.Known) continue;
        if (!Out.empty()) Out += u"\r\n";
        Out += L.Split.Understood ? u"nieuw product: " + L.Split.Product : u"geen product gevonden: " + L.Source;
    }
    return Out;
}
