/*
 * Turns kitchen amounts from typed or stored text into whole numbers and back into text for the
 * person. A Quantity counts ten-thousandths, so 1,5 is 15000, and amounts are rounded with halves
 * to even. ParseUnit brings an amount to its base unit (g, ml, mm) and a type number,
 * ScaleQuantity fits it to the persons, ShowUnit picks the unit to write and QuantityText joins
 * number and word. Units outside the standard table are lines of rxUserUnits, which ParseUnit adds
 * as it meets them; the line index is part of the type number, so that container must keep its
 * order.
 */
#include "kitchen/units.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "foundation/fields.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "records/rx_search.h"
#include "records/sections.h"

TRxP rxUserUnits;
// A copy made by BuildUnitNames: a unit ParseUnit adds later is in it only after the next call.
TRxP rxUnitNames;

namespace {

struct TUnitName {
    const char16_t *Name;
    int32_t Type;
    Quantity Factor; // to the base unit
};

// Looked up in this order: weights, then volumes, then lengths.
const TUnitName kStandardUnits[] = {
    {u"g", utWeight, 1},        {u"gr", utWeight, 1},      {u"gram", utWeight, 1},        {u"k", utWeight, 1000},
    {u"kg", utWeight, 1000},    {u"kilo", utWeight, 1000}, {u"kilogram", utWeight, 1000}, {u"ml", utVolume, 1},
    {u"cl", utVolume, 10},      {u"dl", utVolume, 100},    {u"l", utVolume, 1000},        {u"liter", utVolume, 1000},
    {u"mm", utLength, 1},       {u"cm", utLength, 10},     {u"dm", utLength, 100},        {u"m", utLength, 1000},
    {u"meter", utLength, 1000},
};

// The names the ingredient editor offers, in its order.
const char16_t *const kOfferedUnits[] = {u"g",  u"gr", u"gram", u"k",  u"kg", u"kilo", u"ml",
                                         u"cl", u"dl", u"L",    u"mm", u"cm", u"m",    u"meter"};

bool EqualNoCase(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (UpCase(A[I]) != UpCase(B[I])) return false;
    return true;
}

// Takes off spaces only; Trimmed below, used for typed text, takes off tabs as well.
std::u16string_view TrimSpaces(std::u16string_view S) {
    while (!S.empty() && S.front() == u' ')
        S.remove_prefix(1);
    while (!S.empty() && S.back() == u' ')
        S.remove_suffix(1);
    return S;
}

// Works on the magnitudes and puts the sign back at the end, so that negative amounts round as
// positive ones do. A tie goes to the even neighbour: 5/2 gives 2, 7/2 gives 4 and -7/2 gives -4.
// B must not be zero.
Quantity RoundHalfEven(__int128 A, __int128 B) {
    const bool Negative = (A < 0) != (B < 0);
    if (A < 0) A = -A;
    if (B < 0) B = -B;
    __int128 Q = A / B;
    const __int128 R = A % B;
    if (2 * R > B || (2 * R == B && (Q & 1))) ++Q;
    // Amounts beyond the 64-bit range stay at its ends.
    if (Q > INT64_MAX) Q = INT64_MAX;
    return static_cast<Quantity>(Negative ? -Q : Q);
}

} // namespace

Quantity QuantityDiv(Quantity A, Quantity B) {
    return RoundHalfEven(A, B);
}

// Scales by planned persons over the dish's persons, both quantities too: 300 g for 4, planned for
// 6, is 3000000 * 60000 / 40000 = 4500000, or 450 g. A dish without a positive number of persons
// counts as one for a single person, which also keeps the divisor from being zero.
Quantity ScaleQuantity(Quantity Amount, Quantity Planned, Quantity DishPersons) {
    return QuantityMulDiv(Amount, Planned, DishPersons > 0 ? DishPersons : kQuantityOne);
}

// The product is made in 128 bits, because two 64-bit quantities can overflow long before the
// division brings the result back into range.
Quantity QuantityMulDiv(Quantity A, Quantity B, Quantity C) {
    return RoundHalfEven(static_cast<__int128>(A) * B, C);
}

Quantity QuantityFromFloat(double X) {
    const double V = std::nearbyint(X * 10000.0); // the default rounding mode rounds halves to even
    // Written as a negated test so that NaN, which fails every comparison, ends here too instead
    // of reaching the cast, where it would be undefined. The result is one above the lowest value,
    // so it can still be negated.
    if (!(V > -9.2e18)) return INT64_MIN + 1;
    if (V > 9.2e18) return INT64_MAX;
    return static_cast<Quantity>(V);
}

std::u16string QuantityStr(Quantity Q) {
    return FloatStr(4, static_cast<double>(Q) / 10000.0);
}

namespace {

// The vulgar fractions a keyboard or a pasted recipe gives, as numerator and denominator.
struct TFractionChar {
    char16_t C;
    int32_t Num, Den;
};
constexpr TFractionChar kFractionChars[] = {
    {u'\u00BD', 1, 2}, {u'\u00BC', 1, 4}, {u'\u00BE', 3, 4}, {u'\u2153', 1, 3}, {u'\u2154', 2, 3},
    {u'\u2155', 1, 5}, {u'\u2156', 2, 5}, {u'\u2157', 3, 5}, {u'\u2158', 4, 5}, {u'\u2159', 1, 6},
    {u'\u215A', 5, 6}, {u'\u215B', 1, 8}, {u'\u215C', 3, 8}, {u'\u215D', 5, 8}, {u'\u215E', 7, 8},
};

// Reads the digits at P (at most MaxDigits of them) into V; false when there are none or too many.
bool ReadDigits(std::u16string_view S, size_t &P, int MaxDigits, int64_t &V, int &Count) {
    // P moves past the digits read, also when the answer is false, so a caller cannot try another
    // reading from the same P after a failure. The limit is checked before the digit is added,
    // which keeps V far from overflow.
    V = 0, Count = 0;
    while (P < S.size() && IsDigit(S[P])) {
        if (++Count > MaxDigits) return false;
        V = V * 10 + (S[P++] - u'0');
    }
    return Count > 0;
}

// Returns false in every case, so that a reader can set the error and leave in one statement. The
// message quotes the text as typed, with its outer blanks.
bool Refuse(std::u16string_view Text) {
    SetError(LastErrorCode, u"Hoeveelheid \"" + std::u16string(Text) +
                                u"\" is niet te lezen. Schrijf bijvoorbeeld 2, 0,5, 1/2 of 1 1/2.");
    return false;
}

// Text without the blanks and tabs at either end.
std::u16string_view Trimmed(std::u16string_view Text) {
    size_t B = 0, E = Text.size();
    while (B < E && (Text[B] == u' ' || Text[B] == u'\t'))
        ++B;
    while (E > B && (Text[E - 1] == u' ' || Text[E - 1] == u'\t'))
        --E;
    return Text.substr(B, E - B);
}

} // namespace

// No unit at all is accepted, and so is one closing point, as in "st."; a point alone is not. A
// comma is no letter, so the "singular,plural" form is refused here. LastError is set only on
// refusal.
bool IsTypedUnit(std::u16string_view Unit) {
    const std::u16string_view W = Trimmed(Unit);
    const std::u16string_view Letters = W.ends_with(u'.') ? W.substr(0, W.size() - 1) : W;
    // Letters of the Latin alphabets (with their accents); × and ÷ lie among them but are none.
    const auto Letter = [](char16_t C) {
        return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') ||
               (C >= 0xC0 && C <= 0x24F && C != 0xD7 && C != 0xF7);
    };
    if (W.empty() ||
        (!Letters.empty() && Letters.size() <= kUnitMaxLetters && std::all_of(Letters.begin(), Letters.end(), Letter)))
        return true;
    LastError = u"Eenheid niet begrepen: \"" + OutsideText(W.substr(0, kUnitMaxLetters), false) +
                u"\" (een woord van ten hoogste " + IntStrNZ(kUnitMaxLetters) + u" letters, zoals \"g\" of \"blik\")";
    return false;
}

// Reads a whole number, a decimal number, a fraction, or a whole number with a fraction;
// everything must be used up, so "2 kg" is refused. An empty text is a valid zero, and a refused
// one leaves Q at zero too, so the caller must look at the result to tell them apart. There is no
// sign: "-2" is refused at its first character.
bool ReadTypedQuantity(std::u16string_view Text, Quantity &Q) {
    const std::u16string_view S = Trimmed(Text);
    Q = 0;
    if (S.empty()) return true;
    constexpr int kMaxWhole = 9; // a billion of anything is no kitchen amount, and stays far from overflow
    size_t P = 0;
    int64_t Whole = 0, Num = 0, Den = 1;
    int Digits = 0;
    bool HasWhole = false;
    if (IsDigit(S[0])) {
        if (!ReadDigits(S, P, kMaxWhole, Whole, Digits)) return Refuse(Text);
        HasWhole = true;
        // For "3/4" the 3 was read as the whole number; it moves to the numerator and the whole
        // becomes 0, giving 3 * 10000 / 4 = 7500. A zero denominator is refused before it can
        // reach the division.
        if (P < S.size() && S[P] == u'/') { // "1/2": what was read is the numerator
            ++P;
            Num = Whole, Whole = 0;
            int DenDigits = 0;
            if (!ReadDigits(S, P, kMaxWhole, Den, DenDigits) || Den == 0 || P != S.size()) return Refuse(Text);
            Q = QuantityMulDiv(Num, kQuantityOne, Den);
            return true;
        }
        if (P < S.size() && (S[P] == u',' || S[P] == u'.')) {
            // Which sign was typed matters only for three decimals after a nonzero whole number:
            // "1.500" is refused, while "1,500" reads as 1,5 and "0.500" as 0,5.
            const bool Point = S[P] == u'.';
            ++P;
            int64_t Frac = 0;
            int FracDigits = 0;
            if (!ReadDigits(S, P, 4, Frac, FracDigits) || P != S.size()) return Refuse(Text);
            // "1.500" is 1,5 in the stored form and 1500 in Dutch print: too close to call.
            if (Point && FracDigits == 3 && Whole != 0) return Refuse(Text);
            // Fills the decimals up to four places so that they count ten-thousandths: for "2,5"
            // Frac goes from 5 to 5000, and Q becomes 25000.
            for (int K = FracDigits; K < 4; ++K)
                Frac *= 10;
            Q = Whole * kQuantityOne + Frac;
            return true;
        }
        // Blanks may stand between the whole number and its fraction. The return at the end of the
        // text also guarantees that S[P] below exists.
        while (P < S.size() && S[P] == u' ')
            ++P;
        if (P == S.size()) {
            Q = Whole * kQuantityOne;
            return true;
        }
    }
    // A fraction after the whole number, or alone: "½", "1½", "1 ½", "1 1/2".
    if (const auto *F = std::find_if(std::begin(kFractionChars), std::end(kFractionChars),
                                     [&](const TFractionChar &C) { return C.C == S[P]; });
        F != std::end(kFractionChars)) {
        Num = F->Num, Den = F->Den;
        ++P;
    } else if (HasWhole && IsDigit(S[P])) {
        // A digit here can only follow a blank, since the first ReadDigits took every adjoining
        // digit. "1 1/2" gives 10000 + 5000 = 15000; "1 5" has no slash and is refused.
        int NumDigits = 0, DenDigits = 0;
        if (!ReadDigits(S, P, kMaxWhole, Num, NumDigits) || P >= S.size() || S[P] != u'/') return Refuse(Text);
        ++P;
        if (!ReadDigits(S, P, kMaxWhole, Den, DenDigits) || Den == 0) return Refuse(Text);
    } else {
        return Refuse(Text);
    }
    if (P != S.size()) return Refuse(Text);
    Q = Whole * kQuantityOne + QuantityMulDiv(Num, kQuantityOne, Den);
    return true;
}

// Puts a comma for the point, so that the text can be typed back in: ReadTypedQuantity refuses
// "1.125" but reads "1,125".
std::u16string TypedQuantityText(Quantity Q) {
    std::u16string S = QuantityStr(Q);
    for (char16_t &C : S)
        if (C == u'.') C = u',';
    return S;
}

// A negative Item reads the field as a whole instead of one of its items.
Quantity ItemQuantity(TTextPtr Line, int32_t Field, int32_t Item) {
    return QuantityFromFloat(Item < 0 ? FieldFloat(Line, Field) : ItemFloat(Line, Field, Item));
}

// Standard units are tried first, whatever their letter case: "2 KG" is 20000 * 1000 = 20000000 of
// type utWeight. Any other word becomes a user unit with factor 1. Parsing can therefore add a
// line to rxUserUnits; use KnownUnit to ask about a unit without adding it.
void ParseUnit(std::u16string_view UnitText, Quantity Qty, Quantity &BaseQty, int32_t &UnitType) {
    const std::u16string_view Text = TrimSpaces(UnitText);
    Quantity Factor = 1;
    UnitType = utNone;
    if (!Text.empty()) {
        bool Found = false;
        for (const TUnitName &U : kStandardUnits) {
            if (EqualNoCase(Text, U.Name)) {
                UnitType = U.Type;
                Factor = U.Factor;
                Found = true;
                break;
            }
        }
        if (!Found) {
            const std::u16string Key(Text);
            int32_t Index = RxFindText(rxUserUnits, Key.c_str(), -1, 0);
            if (Index < 0) {
                // The count must be taken before the line is added: it is the index the new line
                // gets, and so the unit's type number.
                Index = RxCount(rxUserUnits, 0);
                RxAddLine(rxUserUnits, Key, 0);
            }
            UnitType = utUser + Index;
        }
    }
    BaseQty = QuantityMulDiv(Qty, Factor, 1);
}

namespace {

// The forms of the counted units a recipe writes, and the one spelling the list adds them under ("singular,plural").
// A diminutive is a smaller thing than its unit ("blikje", "blik") and stays a unit of its own.
struct TUnitForms {
    // ListUnit and KnownUnit lower the word before they compare, so a form with a capital here
    // would never match.
    std::u16string_view Words; // "|"-separated, lower case
    // Empty for pieces, so that "stuks" and an amount without a unit end up under the same list
    // unit.
    std::u16string_view Unit;
};
// clang-format off
const TUnitForms kUnitForms[] = {
    // forms                                 list unit
    {u"stuk|stuks|stukken|st|piece|pieces",  u""},
    {u"blik|blikken|can|cans|tin|tins",      u"blik,blikken"},
    {u"blikje|blikjes",                      u"blikje,blikjes"},
    {u"pak|pakken|pack|packs",               u"pak,pakken"},
    {u"pakje|pakjes",                        u"pakje,pakjes"},
    {u"bos|bossen|bunch|bunches",            u"bos,bossen"},
    {u"bosje|bosjes",                        u"bosje,bosjes"},
    {u"teen|tenen|clove|cloves",             u"teen,tenen"},
    {u"teentje|teentjes",                    u"teentje,teentjes"},
    {u"plak|plakken|slice|slices",           u"plak,plakken"},
    {u"plakje|plakjes",                      u"plakje,plakjes"},
    {u"zak|zakken|bag|bags",                 u"zak,zakken"},
    {u"zakje|zakjes",                        u"zakje,zakjes"},
    {u"fles|flessen|bottle|bottles",         u"fles,flessen"},
    {u"flesje|flesjes",                      u"flesje,flesjes"},
    {u"pot|potten|jar|jars",                 u"pot,potten"},
    {u"potje|potjes",                        u"potje,potjes"},
    {u"krop|kroppen",                        u"krop,kroppen"},
    {u"bol|bollen",                          u"bol,bollen"},
    {u"doos|dozen|box|boxes",                u"doos,dozen"},
    {u"doosje|doosjes",                      u"doosje,doosjes"},
    {u"rol|rollen",                          u"rol,rollen"},
    {u"tros|trossen",                        u"tros,trossen"},
    {u"blok|blokken",                        u"blok,blokken"},
    {u"stengel|stengels",                    u"stengel,stengels"},
    {u"snee|sneeën|sneden",                  u"snee,sneeën"},
    {u"glas|glazen",                         u"glas,glazen"},
    {u"beker|bekers",                        u"beker,bekers"},
    {u"el|eetlepel|eetlepels",               u"el"},
    {u"tl|theelepel|theelepels",             u"tl"},
    {u"snuf|snufje|snufjes",                 u"snufje,snufjes"},
    {u"scheut|scheutje|scheutjes",           u"scheutje,scheutjes"},
    {u"mespunt|mespunten|mespuntje|mespuntjes", u"mespunt,mespunten"},
    {u"handvol|handvollen",                  u"handvol,handvollen"},
    {u"klont|klonten",                       u"klont,klonten"},
    {u"druppel|druppels",                    u"druppel,druppels"},
    {u"vel|vellen",                          u"vel,vellen"},
    {u"struik|struiken",                     u"struik,struiken"},
    {u"stronk|stronken",                     u"stronk,stronken"},
    {u"schijf|schijven",                     u"schijf,schijven"},
    {u"part|parten",                         u"part,parten"},
    {u"tak|takken",                          u"tak,takken"},
    {u"blad|bladen|bladeren",                u"blad,bladen"},
    {u"kuip|kuipen",                         u"kuip,kuipen"},
};
// clang-format on

bool HasForm(std::u16string_view Words, std::u16string_view Word) {
    // Compares whole forms between the bars, not parts of them, so "blik" does not match inside
    // "blikje". The last form has no bar after it; min makes it end at the end of Words.
    for (size_t B = 0; B <= Words.size();) {
        const size_t E = std::min(Words.find(u'|', B), Words.size());
        if (Words.substr(B, E - B) == Word) return true;
        B = E + 1;
    }
    return false;
}

} // namespace

// Goes from the fixed tables to the person's own units, and adds nothing to rxUserUnits. An empty
// text is known, as it means pieces.
bool KnownUnit(std::u16string_view UnitText) {
    const std::u16string_view Text = TrimSpaces(UnitText);
    if (Text.empty()) return true;
    for (const TUnitName &U : kStandardUnits)
        if (EqualNoCase(Text, U.Name)) return true;
    const std::u16string Word = LowerText(TrimSpaces(Text.substr(0, Text.find(u','))));
    for (const TUnitForms &F : kUnitForms)
        if (HasForm(F.Words, Word)) return true;
    static const std::u16string_view Measures[] = {u"kopje",        u"kopjes",        u"cup", u"cups",
                                                   u"dessertlepel", u"dessertlepels", u"cc"};
    if (std::find(std::begin(Measures), std::end(Measures), Word) != std::end(Measures)) return true;
    // A unit the person's own dishes use.
    const std::u16string List = ListUnit(Text);
    // Both sides go through ListUnit, so another form of a unit in use is known as well: "takjes"
    // is found when a dish has "takje", since both become "takje,takjes".
    for (int32_t I = 0; I < RxCount(rxUserUnits, 0); ++I)
        if (ListUnit(TextStr(RxLineAt(rxUserUnits, I))) == List) return true;
    return false;
}

// Gives the spelling under which forms of one unit are added up: "Blikken" and "can" both become
// "blik,blikken". Only the part before a comma is looked up. A word that no rule fits comes back
// as written, trimmed but with its own letter case.
std::u16string ListUnit(std::u16string_view UnitText) {
    const std::u16string_view Text = TrimSpaces(UnitText);
    // "singular,plural": the singular says which unit it is.
    std::u16string Word = LowerText(TrimSpaces(Text.substr(0, Text.find(u','))));
    for (const TUnitForms &F : kUnitForms)
        if (HasForm(F.Words, Word)) return std::u16string(F.Unit);
    // Every other diminutive has its plural in "s": "takje", "takjes" and "takje,takjes" are one.
    if (Word.size() > 4 && Word.ends_with(u"jes")) Word.pop_back();
    // The length test keeps a bare "je" from being taken for a diminutive.
    if (Word.size() > 3 && Word.ends_with(u"je")) return Word + u"," + Word + u"s";
    return std::u16string(Text);
}

// The reverse of ParseUnit: chooses a unit by the size of the base amount and divides by that
// unit's factor. The limits are quantities, so 9990000 is 999 g; 1500 g is above it and becomes
// 15000000 / 1000 = 15000, or 1,5 kg. A negative amount stays below every limit and gets the
// smallest unit offered.
void ShowUnit(int32_t UnitType, Quantity BaseQty, Quantity &ShownQty, std::u16string &UnitText) {
    ShownQty = BaseQty;
    UnitText.clear();
    switch (UnitType) {
    case utNone:
        break;
    case utWeight:
        if (BaseQty <= 9990000) {
            UnitText = u"g";
        } else {
            ShownQty = QuantityDiv(BaseQty, 1000);
            UnitText = u"kg";
        }
        break;
    case utVolume:
        // The limits run from large to small, so the first that fits wins: above 999 ml litres,
        // above 99 dl, above 9 cl. 250 ml is shown as 2,5 dl and 15 ml as 1,5 cl.
        if (BaseQty > 9990000) {
            ShownQty = QuantityDiv(BaseQty, 1000);
            UnitText = u"L";
        } else if (BaseQty > 990000) {
            ShownQty = QuantityDiv(BaseQty, 100);
            UnitText = u"dl";
        } else if (BaseQty > 90000) {
            ShownQty = QuantityDiv(BaseQty, 10);
            UnitText = u"cl";
        } else {
            UnitText = u"ml";
        }
        break;
    case utLength:
        // Millimetres are never shown: 5 mm becomes 0,5 cm.
        if (BaseQty > 9990000) {
            ShownQty = QuantityDiv(BaseQty, 1000);
            UnitText = u"m";
        } else {
            ShownQty = QuantityDiv(BaseQty, 10);
            UnitText = u"cm";
        }
        break;
    default:
        // Gives the stored text of the unit, which may hold "singular,plural"; UnitWord later
        // picks the word.
        if (UnitType >= utUser) UnitText = TextStr(RxLineAt(rxUserUnits, UnitType - utUser));
        break;
    }
}

// From "blik,blikken" takes "blik" for one and "blikken" otherwise. A unit without a plural, such
// as "el", gives its only word in both cases. Text is a copy that must outlive P, which points
// into it.
std::u16string UnitWord(std::u16string_view UnitText, bool IsOne) {
    const std::u16string Text(UnitText);
    TTextPtr P = Text.c_str();
    const std::u16string Value = ReadValue(P);
    if (!IsOne) {
        std::u16string Plural = FieldStr(Value.c_str(), 1);
        if (!Plural.empty()) return Plural;
    }
    return FieldStr(Value.c_str(), 0);
}

std::u16string QuantityText(std::u16string_view UnitText, Quantity Qty) {
    // Two decimals of the exact amount, rounded as every quantity is; the double only carries whole hundredths.
    const Quantity Hundredths = QuantityDiv(Qty, kQuantityOne / 100);
    std::u16string N = FloatNumberStr(2, true, false, static_cast<double>(Hundredths) / 100.0);
    // One and less is said in the singular: "1 blik", "0,5 blik", "2 blikken".
    const std::u16string W = UnitWord(UnitText, Qty > 0 && Qty <= kQuantityOne);
    if (W.empty()) return N;
    N.push_back(u' ');
    return N + W;
}

// Rounds to whole cents first and takes the sign from those, so an amount that rounds to nothing
// is written "0,00" without a minus. 12345000 is 123450 cents, split into 1234 and 50.
std::u16string MoneyText(Quantity Euro) {
    const Quantity Cents = QuantityDiv(Euro, kQuantityOne / 100);
    const Quantity Whole = (Cents < 0 ? -Cents : Cents) / 100, Rest = (Cents < 0 ? -Cents : Cents) % 100;
    std::u16string Digits = Whole == 0 ? u"0" : IntStrNZ(static_cast<int64_t>(Whole));
    // Thousands grouped as a Dutch price is: "1.234,50".
    for (size_t At = Digits.size(); At > 3; At -= 3)
        Digits.insert(At - 3, 1, u'.');
    return (Cents < 0 ? u"-" : u"") + Digits + u"," + char16_t(u'0' + Rest / 10) + char16_t(u'0' + Rest % 10);
}

// Rounds to a number of steps and multiplies back: 333,33 lies below 1000, so its step is 5, 66,67
// steps become 67 and the result is 335. The outcome is at least one step, so a tiny amount does
// not vanish; it would also lift zero or less, hence the caller's test for a positive amount.
Quantity KitchenAmount(Quantity Base) {
    // Steps of half a unit below 10, whole ones below 100, fives below 1000, tens above.
    const Quantity Step = Base < 10 * kQuantityOne     ? kQuantityOne / 2
                          : Base < 100 * kQuantityOne  ? kQuantityOne
                          : Base < 1000 * kQuantityOne ? 5 * kQuantityOne
                                                       : 10 * kQuantityOne;
    return std::max<Quantity>(RoundHalfEven(Base, Step) * Step, Step);
}

std::u16string ScaledQuantityText(std::u16string_view UnitText, Quantity Planned, Quantity DishPersons, Quantity Qty) {
    Quantity Base;
    int32_t Type;
    ParseUnit(UnitText, Qty, Base, Type);
    // A zero amount without a user unit has nothing to say and gives an empty text; with a user
    // unit it goes on, so that the unit's word is kept.
    if (Qty == 0 && Type <= utLength) return {};
    // Scaling is done on the base amount, before ShowUnit, so the unit follows from the scaled
    // size: 500 g for 2 persons, planned for 6, is written in kg.
    Quantity S = ScaleQuantity(Base, Planned, DishPersons);
    Quantity Shown;
    std::u16string Text;
    // A scaled amount is written as a cook measures it: no 333,33 g, no 0,67 el.
    if (S != Base && S > 0 && (Type == utWeight || Type == utVolume)) S = KitchenAmount(S);
    ShowUnit(Type, S, Shown, Text);
    // Counted units and spoons are rounded to quarters, with a quarter as the least: 1 el for 3
    // persons, planned for 2, is 6667, which makes 3 quarters or 0,75 el. An amount that scaling
    // left unchanged is not rounded here, and lengths never are.
    if (S != Base && Shown > 0 && Type != utWeight && Type != utVolume && Type != utLength)
        Shown = std::max<Quantity>(RoundHalfEven(Shown, kQuantityOne / 4) * (kQuantityOne / 4), kQuantityOne / 4);
    return QuantityText(Text, Shown);
}

// An empty Description falls back on persons; another one may be given as "singular,plural", as
// for a unit.
std::u16string PersonsWord(std::u16string_view Description, bool IsOne) {
    return UnitWord(Description.empty() ? std::u16string_view(u"persoon,personen") : Description, IsOne);
}

// Empties the container when it exists instead of making a new one. The fixed names come first and
// the user units after them, in the order in which they were added.
void BuildUnitNames() {
    if (rxUnitNames)
        RxClear(rxUnitNames, 0);
    else
        RxNew(rxUnitNames, rxNoIds, 0);
    for (const char16_t *Name : kOfferedUnits)
        RxAddLine(rxUnitNames, Name, 0);
    for (int32_t I = 0; I < RxCount(rxUserUnits, 0); ++I)
        RxAddLine(rxUnitNames, RxLineAt(rxUserUnits, I), 0);
}
