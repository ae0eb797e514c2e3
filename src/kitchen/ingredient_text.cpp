#include "kitchen/ingredient_text.h"

#include <algorithm>
#include <vector>

#include "foundation/text_compare.h"
#include "foundation/text_utils.h"

namespace {

// Units as recipes write them, and what the program keeps. Factor: program units per written unit, in 1/10000.
struct TUnitWord {
    std::u16string_view Words; // "|"-separated, lower case
    std::u16string_view Unit;  // the program's unit text
    Quantity Factor;           // kQuantityOne: the same unit
    std::u16string_view Shown; // the conversion told to the person; empty when none
};
// clang-format off
const TUnitWord kUnits[] = {
    // unit words                                                           unit             factor   conversion shown
    {u"g|gr|gram|grams|grammen|gramme",                                     u"g",            10000,   u""},
    {u"kg|kilo|kilos|kilogram|kilograms|kilogramme",                        u"kg",           10000,   u""},
    {u"mg|milligram|milligrams",                                            u"g",            10,      u"1 mg = 0,001 g"},
    {u"ml|milliliter|milliliters|millilitre|millilitres",                   u"ml",           10000,   u""},
    {u"cl|centiliter|centiliters",                                          u"cl",           10000,   u""},
    {u"dl|deciliter|deciliters",                                            u"dl",           10000,   u""},
    {u"l|liter|liters|litre|litres",                                        u"l",            10000,   u""},
    {u"el|eetlepel|eetlepels|eetl|tbsp|tbs|tablespoon|tablespoons|tb",      u"el",           10000,   u""},
    {u"tl|theelepel|theelepels|theel|tsp|teaspoon|teaspoons|ts",            u"tl",           10000,   u""},
    {u"cup|cups|c|kop|kopje|kopjes",                                        u"ml",           2400000, u"1 cup = 240 ml"},
    {u"oz|ounce|ounces",                                                    u"g",            283500,  u"1 oz = 28,35 g"},
    {u"lb|lbs|pound|pounds",                                                u"g",            4536000, u"1 lb = 453,6 g"},
    {u"floz|fl.oz",                                                         u"ml",           295700,  u"1 fl oz = 29,57 ml"},
    {u"pint|pints|pt",                                                      u"ml",           4732000, u"1 pint = 473,2 ml"},
    {u"quart|quarts|qt",                                                    u"ml",           9464000, u"1 quart = 946,4 ml"},
    {u"gallon|gallons|ga",                                                  u"ml",           37854000, u"1 gallon = 3785,4 ml"},
    {u"stuk|stuks|piece|pieces|st",                                         u"stuk,stuks",   10000,   u""},
    {u"blik|blikken|blikje|blikjes|can|cans|tin|tins",                      u"blik,blikken", 10000,   u""},
    {u"pak|pakken|pakje|pakjes|pack|packs|package|packages|packet|packets", u"pak,pakken",   10000,   u""},
    {u"bos|bossen|bosje|bosjes|bunch|bunches",                              u"bos,bossen",   10000,   u""},
    {u"teen|tenen|teentje|teentjes|clove|cloves",                           u"teen,tenen",   10000,   u""},
    {u"plak|plakken|plakje|plakjes|slice|slices",                           u"plak,plakken", 10000,   u""},
    {u"zakje|zakjes|sachet|sachets",                                        u"zakje,zakjes", 10000,   u""},
    {u"snuf|snufje|snufjes|pinch|pinches",                                  u"snuf",         10000,   u""},
    {u"mespunt|mespuntje",                                                  u"mespunt",      10000,   u""},
    {u"scheut|scheutje|dash|dashes",                                        u"scheut",       10000,   u""},
};
// clang-format on

// Words of size, kept out of the product ("3 large eggs": eggs).
const std::u16string_view kSizes[] = {u"large",       u"medium",      u"small", u"big",    u"groot",       u"grote",
                                      u"middelgroot", u"middelgrote", u"klein", u"kleine", u"extra-large", u"jumbo"};

struct TFraction {
    char16_t C;
    Quantity Q;
};
const TFraction kFractions[] = {{u'½', 5000}, {u'⅓', 3333}, {u'⅔', 6667}, {u'¼', 2500}, {u'¾', 7500},
                                {u'⅕', 2000}, {u'⅛', 1250}, {u'⅜', 3750}, {u'⅝', 6250}, {u'⅞', 8750}};

bool Digit(char16_t C) {
    return C >= u'0' && C <= u'9';
}

Quantity FractionOf(char16_t C) {
    for (const TFraction &F : kFractions)
        if (F.C == C) return F.Q;
    return -1;
}

// Web pages put no-break spaces where a space would do.
std::u16string Trim(std::u16string_view S) {
    return TrimText(S, u" \t\u00A0");
}

void AddNote(std::u16string &Note, std::u16string_view Part) {
    const std::u16string T = Trim(Part);
    if (T.empty()) return;
    if (!Note.empty()) Note += u"; ";
    Note += T;
}

// A number at P: "2", "0,5", "1.5", "1/2", "½", "1½", "1 1/2". Advances P past it; -1 when none is there.
Quantity ReadAmount(std::u16string_view S, size_t &P) {
    const size_t Start = P;
    if (P < S.size() && FractionOf(S[P]) >= 0) return FractionOf(S[P++]);
    if (P >= S.size() || !Digit(S[P])) return -1;
    int64_t Whole = 0;
    int Digits = 0;
    while (P < S.size() && Digit(S[P])) {
        if (++Digits > 7) { // no kitchen amount; not a number to read
            P = Start;
            return -1;
        }
        Whole = Whole * 10 + (S[P++] - u'0');
    }
    Quantity Q = Whole * kQuantityOne;
    if (P < S.size() && S[P] == u'/' && P + 1 < S.size() && Digit(S[P + 1])) {
        size_t D = P + 1;
        int64_t Den = 0;
        while (D < S.size() && Digit(S[D]) && Den < 100000)
            Den = Den * 10 + (S[D++] - u'0');
        if (Den == 0) return Q;
        P = D;
        return Whole * kQuantityOne / Den;
    }
    if (P + 1 < S.size() && (S[P] == u',' || S[P] == u'.') && Digit(S[P + 1])) {
        size_t D = P + 1;
        int64_t Frac = 0;
        int FracDigits = 0;
        while (D < S.size() && Digit(S[D])) {
            if (FracDigits < 4) Frac = Frac * 10 + (S[D] - u'0'), ++FracDigits;
            ++D;
        }
        // "1.500 g" in Dutch print is fifteen hundred; elsewhere a point or comma starts the decimals.
        if (S[P] == u'.' && D - P - 1 == 3) {
            P = D;
            return (Whole * 1000 + Frac) * kQuantityOne;
        }
        for (int K = FracDigits; K < 4; ++K)
            Frac *= 10;
        P = D;
        return Q + Frac;
    }
    // "1½", "1 ½", "1 1/2": a whole number and a fraction.
    size_t F = P;
    if (F < S.size() && FractionOf(S[F]) >= 0) {
        P = F + 1;
        return Q + FractionOf(S[F]);
    }
    while (F < S.size() && S[F] == u' ')
        ++F;
    if (F < S.size() && FractionOf(S[F]) >= 0) {
        P = F + 1;
        return Q + FractionOf(S[F]);
    }
    if (F + 2 < S.size() && Digit(S[F]) && S[F + 1] == u'/' && Digit(S[F + 2])) {
        size_t G = F;
        const Quantity Part = ReadAmount(S, G);
        if (Part >= 0 && Part < kQuantityOne) {
            P = G;
            return Q + Part;
        }
    }
    return Q;
}

const TUnitWord *FindUnit(std::u16string_view Word) {
    const std::u16string W = LowerText(Word);
    for (const TUnitWord &U : kUnits) {
        size_t B = 0;
        while (B <= U.Words.size()) {
            const size_t E = std::min(U.Words.find(u'|', B), U.Words.size());
            if (U.Words.substr(B, E - B) == W) return &U;
            B = E + 1;
        }
    }
    return nullptr;
}

// The next word at P (letters, and a point inside "fl.oz"); P after it.
std::u16string_view NextWord(std::u16string_view S, size_t P, size_t &End) {
    End = P;
    while (End < S.size() && S[End] != u' ' && S[End] != u',' && S[End] != u'(' && S[End] != u')')
        ++End;
    std::u16string_view W = S.substr(P, End - P);
    while (!W.empty() && W.back() == u'.')
        W.remove_suffix(1); // "el." and "tsp."
    return W;
}

// Takes a plural ending off a word of four letters or more; singular and plural of most Dutch and English words end
// the same ("uien"/"ui", "tomaten"/"tomaat", "wortels"/"wortel", "tomatoes"/"tomato", "berries"/"berry").
std::u16string Stem(std::u16string W) {
    const auto Ends = [&W](std::u16string_view E) { return W.size() >= E.size() + 2 && W.ends_with(E); };
    const auto Vowel = [](char16_t C) { return C == u'a' || C == u'e' || C == u'i' || C == u'o' || C == u'u'; };
    if (W.size() < 4) return W;
    if (Ends(u"'s")) return W.substr(0, W.size() - 2);
    if (Ends(u"ies")) return W.substr(0, W.size() - 3) + u"y";
    if (Ends(u"oes")) return W.substr(0, W.size() - 2);
    if (Ends(u"en")) {
        W.resize(W.size() - 2);
        const size_t N = W.size();
        // "kippen": kip; "tomaten": tomaat (an open syllable's vowel is written double in the singular).
        if (N >= 2 && W[N - 1] == W[N - 2] && !Vowel(W[N - 1])) {
            W.pop_back();
        } else if (N >= 3 && !Vowel(W[N - 1]) && Vowel(W[N - 2]) && !Vowel(W[N - 3]) && W[N - 2] != u'e' &&
                   W[N - 2] != u'i') {
            W.insert(W.begin() + static_cast<ptrdiff_t>(N - 1), W[N - 2]);
        }
        return W;
    }
    if (Ends(u"s") && W[W.size() - 2] != u's') return W.substr(0, W.size() - 1);
    return W;
}

char16_t Fold(char16_t C) {
    static const std::u16string_view From = u"àáâãäåçèéêëìíîïñòóôõöøùúûüýÿ";
    static const std::u16string_view To = u"aaaaaaceeeeiiiinoooooouuuuyy";
    C = LowCase(C);
    const size_t I = From.find(C);
    return I == std::u16string_view::npos ? C : To[I];
}

} // namespace

TIngredientSplit SplitIngredientText(std::u16string_view Text) {
    TIngredientSplit R;
    std::u16string S;
    // Brackets hold remarks: "(ca. 200 g)" goes to the note.
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'(') {
            const size_t E = Text.find(u')', I);
            AddNote(R.Note, Text.substr(I + 1, (E == std::u16string_view::npos ? Text.size() : E) - I - 1));
            if (E == std::u16string_view::npos) break;
            I = E;
        } else {
            S += Text[I] == u'\t' ? u' ' : Text[I];
        }
    }
    // What follows a comma describes it: "2 uien, gesnipperd".
    if (const size_t Comma = S.find(u','); Comma != std::u16string::npos) {
        // A decimal comma between digits is part of the amount.
        size_t C = Comma;
        while (C != std::u16string::npos && C > 0 && C + 1 < S.size() && Digit(S[C - 1]) && Digit(S[C + 1]))
            C = S.find(u',', C + 1);
        if (C != std::u16string::npos) {
            AddNote(R.Note, std::u16string_view(S).substr(C + 1));
            S.resize(C);
        }
    }
    S = Trim(S);
    size_t P = 0;
    Quantity Amount = ReadAmount(S, P);
    if (Amount >= 0) {
        // A range: the larger amount is what to buy.
        size_t Q = P;
        while (Q < S.size() && S[Q] == u' ')
            ++Q;
        size_t Dash = Q;
        if (Q < S.size() && (S[Q] == u'-' || S[Q] == u'–'))
            Dash = Q + 1;
        else if (S.substr(Q, 4) == u"tot " || S.substr(Q, 3) == u"to ")
            Dash = Q + (S[Q + 1] == u'o' && S[Q + 2] == u't' ? 4 : 3);
        if (Dash != Q) {
            while (Dash < S.size() && S[Dash] == u' ')
                ++Dash;
            size_t After = Dash;
            const Quantity Upper = ReadAmount(S, After);
            if (Upper >= 0) {
                AddNote(R.Note, std::u16string_view(S).substr(0, After));
                Amount = std::max(Amount, Upper);
                P = After;
            }
        }
        R.Amount = Amount;
        while (P < S.size() && S[P] == u' ')
            ++P;
        // The unit, glued ("200g") or a word of its own; "fl oz" is two words.
        size_t End = P;
        std::u16string_view W = NextWord(S, P, End);
        std::u16string Word(W);
        if (LowerText(Word) == u"fl" && End + 3 <= S.size() && LowerText(S.substr(End + 1, 2)) == u"oz") {
            Word = u"floz";
            End += 3;
        }
        if (const TUnitWord *U = FindUnit(Word)) {
            R.Unit = U->Unit;
            if (U->Factor != kQuantityOne) {
                R.Amount = QuantityMulDiv(Amount, U->Factor, kQuantityOne);
                // Whole grams and millilitres: the converted amount is no more exact than the recipe's.
                R.Amount = QuantityDiv(R.Amount, kQuantityOne) * kQuantityOne;
                AddNote(R.Note, U->Shown);
            }
            P = End;
        }
    }
    std::u16string Rest = Trim(std::u16string_view(S).substr(std::min(P, S.size())));
    // "1 cup of milk", "200 g van de bloem".
    for (std::u16string_view Of : {u"of ", u"van de ", u"van het ", u"van "})
        if (LowerText(Rest).starts_with(Of)) Rest = Trim(std::u16string_view(Rest).substr(Of.size()));
    // Words of size go to the note.
    for (bool Again = true; Again;) {
        Again = false;
        const size_t Space = Rest.find(u' ');
        const std::u16string First = LowerText(Rest.substr(0, Space));
        if (Space != std::u16string::npos &&
            std::find(std::begin(kSizes), std::end(kSizes), First) != std::end(kSizes)) {
            AddNote(R.Note, Rest.substr(0, Space));
            Rest = Trim(std::u16string_view(Rest).substr(Space));
            Again = true;
        }
    }
    R.Product = Rest;
    R.Understood = !R.Product.empty();
    return R;
}

std::u16string ProductKey(std::u16string_view Name) {
    std::u16string Key, Word;
    const auto Flush = [&] {
        if (Word.empty()) return;
        if (!Key.empty()) Key += u' ';
        Key += Stem(Word);
        Word.clear();
    };
    for (const char16_t C : Name) {
        const char16_t F = Fold(C);
        if ((F >= u'a' && F <= u'z') || Digit(F) || F > 0xFF || F == u'\'')
            Word += F;
        else
            Flush();
    }
    Flush();
    return Key;
}
