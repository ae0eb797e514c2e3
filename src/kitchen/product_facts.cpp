#include "kitchen/product_facts.h"

#include "foundation/text.h"
#include "foundation/text_compare.h"

namespace {

// The spoons and measures a recipe counts in, the same for every product: millilitres per one.
struct TMeasure {
    std::u16string_view Unit; // as ListUnit gives it
    Quantity Ml;
};
// The same figures as reading a recipe line uses (a Dutch kopje is a small cup; an American cup 240 ml).
constexpr TMeasure kMeasures[] = {
    {u"el", 15}, {u"tl", 5}, {u"dessertlepel", 10}, {u"cc", 1}, {u"kopje", 125}, {u"glas", 200}, {u"cup", 240},
};

enum class TKind { Weight, Volume, Piece, Counted };

struct TUnitKind {
    TKind Kind = TKind::Piece;
    Quantity Per = 1;    // grams or millilitres in one of the unit (weights and volumes)
    std::u16string Unit; // the counted unit, as ListUnit gives it
};

TUnitKind KindOf(std::u16string_view Unit) {
    TUnitKind K;
    const std::u16string List = ListUnit(Unit);
    if (List.empty()) return K;
    // A measure by its singular word: "kopjes" is "kopje".
    const std::u16string Word = LowerText(UnitWord(List, true));
    for (const TMeasure &M : kMeasures)
        if (Word == M.Unit || (Word.size() == M.Unit.size() + 1 && Word.starts_with(M.Unit) && Word.back() == u's')) {
            K.Kind = TKind::Volume, K.Per = M.Ml;
            return K;
        }
    Quantity Base = 0;
    int32_t Type = utNone;
    ParseUnit(Unit, 1, Base, Type);
    if (Type == utWeight || Type == utVolume) {
        K.Kind = Type == utWeight ? TKind::Weight : TKind::Volume, K.Per = Base;
        return K;
    }
    K.Kind = TKind::Counted, K.Unit = List;
    return K;
}

// The singular word of a counted unit, for the fact that lacks.
std::u16string Singular(const std::u16string &Unit) {
    return UnitWord(Unit, true);
}

// Grams in one of the unit, or 0 with the fact that lacks.
Quantity GramsPerOne(const TUnitKind &K, const TProductFacts &F, std::u16string &Missing) {
    switch (K.Kind) {
    case TKind::Weight:
        return K.Per * kQuantityOne;
    case TKind::Volume:
        if (F.Density <= 0) Missing = u"dichtheid";
        return K.Per * F.Density;
    case TKind::Piece:
        if (F.PieceGrams <= 0) Missing = u"gewicht per stuk";
        return F.PieceGrams;
    case TKind::Counted:
        for (const TNamedWeight &N : F.Named)
            if (ListUnit(N.Unit) == K.Unit && N.Grams > 0) return N.Grams;
        Missing = u"gewicht per " + Singular(K.Unit);
        return 0;
    }
    return 0;
}

} // namespace

bool ConvertAmount(Quantity Qty, std::u16string_view FromUnit, std::u16string_view ToUnit, const TProductFacts &F,
                   Quantity &Out, std::u16string &Missing) {
    Missing.clear();
    const TUnitKind From = KindOf(FromUnit), To = KindOf(ToUnit);
    // One kind: a ratio of the units themselves.
    if (From.Kind == To.Kind && From.Unit == To.Unit) {
        Out = QuantityMulDiv(Qty, From.Per, To.Per);
        return true;
    }
    const Quantity FromGrams = GramsPerOne(From, F, Missing);
    if (!Missing.empty()) return false;
    const Quantity ToGrams = GramsPerOne(To, F, Missing);
    if (!Missing.empty()) return false;
    Out = QuantityMulDiv(Qty, FromGrams, ToGrams);
    return true;
}
