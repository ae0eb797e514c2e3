/*
 * Turns the bytes of a recipe collection into TImportedRecipe records. ReadMealMaster decodes the
 * text and cuts it into line views, and TReader walks them, starting a recipe at a head line.
 * Within a recipe the state goes from header to ingredients to directions and not back, so where a
 * line stands decides how it is read. Ingredients are recognised by column positions first and by
 * a leading amount second, and columns are rewritten as plain text for the ingredient splitter.
 */
#include "kitchen/mealmaster.h"

#include <algorithm>

#include "foundation/last_error.h"
#include "foundation/text.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"

namespace {

// The unit codes of the column layout and the words SplitIngredientText knows them by.
struct TCode {
    // Codes are compared with their case, as "T" is a tablespoon and "t" a teaspoon. An empty Word
    // is a known code that adds no unit to the text.
    std::u16string_view Code, Word;
};
// clang-format off
const TCode kCodes[] = {
    {u"x",  u""},      {u"ea", u""},       {u"sm", u"small"}, {u"md", u"medium"}, {u"lg", u"large"},
    {u"cn", u"can"},   {u"pk", u"pack"},   {u"ct", u"pack"},  {u"pn", u"pinch"},  {u"ds", u"dash"},
    {u"dr", u""},      {u"bn", u"bunch"},  {u"sl", u"slice"}, {u"t",  u"tsp"},    {u"ts", u"tsp"},
    {u"T",  u"tbsp"},  {u"tb", u"tbsp"},   {u"fl", u"fl oz"}, {u"c",  u"cup"},    {u"pt", u"pint"},
    {u"qt", u"quart"}, {u"ga", u"gallon"}, {u"oz", u"oz"},    {u"lb", u"lb"},     {u"ml", u"ml"},
    {u"cb", u"ml"},    {u"cl", u"cl"},     {u"dl", u"dl"},    {u"l",  u"l"},      {u"mg", u"mg"},
    {u"cg", u"g"},     {u"dg", u"g"},      {u"g",  u"g"},     {u"kg", u"kg"},
};
// clang-format on

const TCode *FindCode(std::u16string_view Code) {
    for (const TCode &C : kCodes)
        if (C.Code == Code) return &C;
    return nullptr;
}

bool StartsNoCase(std::u16string_view S, std::u16string_view Prefix) {
    return S.size() >= Prefix.size() && LowerText(S.substr(0, Prefix.size())) == LowerText(Prefix);
}

bool IsHead(std::u16string_view L) {
    return (L.starts_with(u"MMMMM") || L.starts_with(u"-----")) &&
           LowerText(L).find(u"meal-master") != std::u16string::npos;
}

// The whole trimmed line must be the five marks, so "-----DOUGH-----" does not end a recipe.
bool IsEnd(std::u16string_view L) {
    const std::u16string T = TrimText(L);
    return T == u"MMMMM" || T == u"-----";
}

// "MMMMM-----DOUGH-----" or "-----DOUGH-----": a heading inside the ingredients; its text, or empty for none.
std::u16string Heading(std::u16string_view L) {
    if (!(L.starts_with(u"MMMMM") || L.starts_with(u"-----"))) return {};
    const size_t B = L.find_first_not_of(u"M-");
    if (B == std::u16string_view::npos) return {};
    // For "-----DOUGH-----" B is 5 and the last character that is no dash is at 9, so five
    // characters are taken: "DOUGH".
    return TrimText(L.substr(B, L.find_last_not_of(u"-") - B + 1));
}

bool AmountChar(char16_t C) {
    return (C >= u'0' && C <= u'9') || C == u' ' || C == u'/' || C == u'.' || C == u'-';
}

// One ingredient of the column layout at column 0 of Col: amount (7), space, unit (2), space, text. False when the
// columns do not hold one.
bool ColumnIngredient(std::u16string_view Col, std::u16string &Amount, std::u16string &Unit, std::u16string &Text) {
    if (Col.size() < 12 || Col[7] != u' ' || Col[10] != u' ') return false;
    for (size_t I = 0; I < 7; ++I)
        if (!AmountChar(Col[I])) return false;
    const std::u16string Code = TrimText(Col.substr(8, 2));
    if (!Code.empty() && !FindCode(Code)) return false;
    Amount = TrimText(Col.substr(0, 7));
    Unit = Code;
    Text = TrimText(Col.substr(11));
    return !Text.empty();
}

// Tells an amount from a step number by what follows the leading digits. "1.5 kg bloem" has a
// digit after the point and is an ingredient; "1. Meng" and "1) Meng" have a space there and are
// not. A line of digits alone counts as an ingredient.
bool FreeIngredient(std::u16string_view T) {
    if (T.empty() || T.size() > 120 ||
        !((T[0] >= u'0' && T[0] <= u'9') || T[0] == u'½' || T[0] == u'¼' || T[0] == u'¾'))
        return false;
    const size_t After = T.find_first_not_of(u"0123456789");
    return After == std::u16string_view::npos || !(T[After] == u'.' || T[After] == u')') ||
           (After + 1 < T.size() && T[After + 1] != u' ');
}

// Amount "2" with unit "c" and text "flour" gives "2 cup flour"; with unit "x" it gives "2 flour".
// A line without amount or unit is its text alone, with no space in front.
std::u16string IngredientText(const std::u16string &Amount, const std::u16string &Unit, const std::u16string &Text) {
    std::u16string R = Amount;
    const TCode *C = Unit.empty() ? nullptr : FindCode(Unit);
    if (C && !C->Word.empty()) R += (R.empty() ? u"" : u" ") + std::u16string(C->Word);
    if (!R.empty()) R += u' ';
    return R + Text;
}

// Reads recipes from line views into the caller's vector. It owns neither the characters nor Out,
// so both must outlive it.
class TReader {
public:
    TReader(std::vector<std::u16string_view> Lines, std::vector<TImportedRecipe> &Out)
        : L(std::move(Lines)), Out(Out) {}
    void Run() {
        for (size_t I = 0; I < L.size(); ++I)
            if (IsHead(L[I]) && Out.size() < kMealMasterMaxRecipes) I = Recipe(I + 1);
    }

private:
    size_t Recipe(size_t I);
    void Ingredient(TImportedRecipe &R, std::u16string_view Line);

    std::vector<std::u16string_view> L; // into the file's text
    std::vector<TImportedRecipe> &Out;
};

void TReader::Ingredient(TImportedRecipe &R, std::u16string_view Line) {
    std::u16string Amount, Unit, Text;
    // Two columns: the second starts at column 42 (index 41) when the line is that long.
    const std::u16string_view First = Line.substr(0, std::min<size_t>(Line.size(), 41));
    // A second column needs 41 characters before it and 12 of its own, hence more than 52. When
    // the tail does not parse as columns, the line is one long ingredient and is kept whole.
    const bool TwoColumns = Line.size() > 52 && ColumnIngredient(Line.substr(41), Amount, Unit, Text);
    std::vector<std::u16string_view> Columns{TwoColumns ? First : Line};
    if (TwoColumns) Columns.push_back(Line.substr(41));
    for (const std::u16string_view Col : Columns) {
        if (!ColumnIngredient(Col, Amount, Unit, Text)) continue;
        if (Amount.empty() && Unit.empty() && Text.starts_with(u"-") && !R.Lines.empty() && !R.Lines.back().IsText) {
            const size_t Rest = Text.find_first_not_of(u"- ");
            // As a remark after a comma: the splitter keeps it out of the product.
            std::u16string &Last = R.Lines.back().Text;
            // The size test keeps the subtraction from wrapping below zero. "1 cup butter"
            // followed by "- softened" becomes "1 cup butter, softened", cut at kDishMaxLineText.
            if (Rest != std::u16string::npos && Last.size() < kDishMaxLineText)
                Last += (u", " + Text.substr(Rest)).substr(0, kDishMaxLineText - Last.size());
            continue;
        }
        AddRecipeLine(R, {false, IngredientText(Amount, Unit, Text)});
    }
}

size_t TReader::Recipe(size_t I) {
    TImportedRecipe R;
    enum { Header, Ingredients, Directions } State = Header;
    std::u16string Para;
    const auto EndPara = [&] {
        AddRecipeStep(R, Para, u"\r\n\r\n");
        Para.clear();
    };
    for (; I < L.size(); ++I) {
        const std::u16string_view Line = L[I];
        if (IsEnd(Line) || IsHead(Line)) break;
        // Labels and free lines are tested on the trimmed text; the column tests need Line as it
        // stands, since leading spaces carry the positions.
        const std::u16string T = TrimText(Line);
        if (State == Header) {
            if (StartsNoCase(T, u"Title:")) {
                R.Name = TrimText(std::u16string_view(T).substr(6));
                continue;
            }
            if (StartsNoCase(T, u"Categories:")) {
                std::u16string_view C = std::u16string_view(T).substr(11);
                while (!C.empty()) {
                    const size_t Comma = std::min(C.find(u','), C.size());
                    const std::u16string One = TrimText(C.substr(0, Comma));
                    // Enough for the limit to find its categories and say it cut the rest.
                    if (!One.empty() && One != u"None" && R.Categories.size() < 64) R.Categories.push_back(One);
                    // Takes the comma off too, but the last name has none: of "Soups,Main" first 6
                    // characters go, then the remaining 4.
                    C.remove_prefix(std::min(Comma + 1, C.size()));
                }
                continue;
            }
            if (StartsNoCase(T, u"Yield:") || StartsNoCase(T, u"Servings:")) {
                R.Persons = PersonsOfYield(T);
                continue;
            }
            if (T.empty()) continue;
            // The first line that is neither blank nor a label falls through, so that it is itself
            // tested as an ingredient and not lost.
            State = Ingredients;
        }
        if (State == Ingredients) {
            if (const std::u16string H = Heading(Line); !H.empty()) {
                AddRecipeLine(R, {true, H});
                continue;
            }
            if (T.empty()) continue;
            std::u16string Amount, Unit, Text;
            if (ColumnIngredient(Line, Amount, Unit, Text)) {
                Ingredient(R, Line);
                continue;
            }
            // The free layout: a line that starts with an amount; a numbered step ("1. Meng ...") is a direction.
            if (FreeIngredient(T)) {
                AddRecipeLine(R, {false, T});
                continue;
            }
            // Falls through as well: this line is the first of the directions, and later lines
            // that start with an amount stay text.
            State = Directions;
        }
        if (T.empty()) {
            EndPara();
        } else if (Para.size() <= kDishMaxText) { // a paragraph longer than the whole text may be is cut anyway
            if (!Para.empty()) Para += u' ';
            Para += T;
        }
    }
    EndPara();
    LimitRecipe(R);
    // Directions alone, without a name or an ingredient line, make no recipe.
    if (!R.Name.empty() || !R.Lines.empty()) Out.push_back(std::move(R));
    return I;
}

} // namespace

bool ReadMealMaster(std::string_view Bytes, std::vector<TImportedRecipe> &Recipes) {
    Recipes.clear();
    if (Bytes.size() > kMealMasterMaxSize) {
        LastError = u"Bestand te groot";
        return false;
    }
    // UTF-8 when it reads as such, else the 8-bit text of older collections.
    std::u16string Text = FileBytesToText(Bytes);
    // One space for one tab keeps the other characters at their index, and the column test accepts
    // spaces but no tabs.
    std::replace(Text.begin(), Text.end(), u'\t', u' ');
    std::vector<std::u16string_view> Lines; // views of Text: a file of a million short lines is held once
    size_t B = 0;
    while (B <= Text.size()) {
        size_t E = Text.find_first_of(u"\r\n", B);
        if (E == std::u16string::npos) E = Text.size();
        Lines.push_back(std::u16string_view(Text).substr(B, E - B));
        // "\r\n" is one break. Counted as two it would put a blank line after the text line and so
        // end a paragraph of the directions there.
        if (E + 1 < Text.size() && Text[E] == u'\r' && Text[E + 1] == u'\n') ++E;
        B = E + 1;
    }
    TReader(std::move(Lines), Recipes).Run();
    if (Recipes.empty()) {
        LastError = u"Geen MealMaster-recepten";
        return false;
    }
    return true;
}
