#include "kitchen/ingredient_text.h"

#include <algorithm>
#include <vector>

#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "kitchen/units.h"

namespace {

// Measures as recipes write them, and what the program keeps. Factor: program units per written unit, in 1/10000.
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
    {u"pond|ponden|pondje|pondjes",                                         u"g",            5000000, u"1 pond = 500 g"},
    {u"ons|onsen|onsje|onsjes",                                             u"g",            1000000, u"1 ons = 100 g"},
    {u"ml|milliliter|milliliters|millilitre|millilitres|cc",                u"ml",           10000,   u""},
    {u"cl|centiliter|centiliters",                                          u"cl",           10000,   u""},
    {u"dl|deciliter|deciliters",                                            u"dl",           10000,   u""},
    {u"l|ltr|liter|liters|litre|litres",                                    u"l",            10000,   u""},
    {u"el|eetlepel|eetlepels|eetl|tbsp|tbs|tablespoon|tablespoons|tb|lepel|lepels|eetlepeltje|eetlepeltjes",
                                                                            u"el",           10000,   u""},
    {u"tl|theelepel|theelepels|theel|tsp|teaspoon|teaspoons|ts|theelepeltje|theelepeltjes|lepeltje|lepeltjes",
                                                                            u"tl",           10000,   u""},
    {u"dessertlepel|dessertlepels",                                         u"ml",           100000,  u"1 dessertlepel = 10 ml"},
    {u"cup|cups|c",                                                         u"ml",           2400000, u"1 cup = 240 ml"},
    {u"kop|koppen",                                                         u"ml",           2500000, u"1 kop = 250 ml"},
    {u"kopje|kopjes",                                                       u"ml",           1250000, u"1 kopje = 125 ml"},
    {u"glas|glazen",                                                        u"ml",           2000000, u"1 glas = 200 ml"},
    {u"glaasje|glaasjes",                                                   u"ml",           1000000, u"1 glaasje = 100 ml"},
    {u"oz|ounce|ounces",                                                    u"g",            283500,  u"1 oz = 28,35 g"},
    {u"lb|lbs|pound|pounds",                                                u"g",            4536000, u"1 lb = 453,6 g"},
    {u"floz|fl.oz",                                                         u"ml",           295700,  u"1 fl oz = 29,57 ml"},
    {u"pint|pints|pt",                                                      u"ml",           4732000, u"1 pint = 473,2 ml"},
    {u"quart|quarts|qt",                                                    u"ml",           9464000, u"1 quart = 946,4 ml"},
    {u"gallon|gallons|ga",                                                  u"ml",           37854000, u"1 gallon = 3785,4 ml"},
    {u"stuk|stuks|piece|pieces|st",                                         u"stuk,stuks",   10000,   u""},
};
// Units a cook counts in: each keeps its own word, as the shopping list adds it up ("teentje,teentjes").
const std::u16string_view kCountWords =
    u"|blik|blikken|blikje|blikjes|can|cans|tin|tins|pak|pakken|pakje|pakjes|pack|packs|package|packages|packet|"
    u"packets|bos|bossen|bosje|bosjes|bunch|bunches|teen|tenen|teentje|teentjes|clove|cloves|plak|plakken|plakje|"
    u"plakjes|slice|slices|zak|zakken|zakje|zakjes|sachet|sachets|fles|flessen|flesje|flesjes|pot|potten|potje|potjes|"
    u"jar|jars|krop|kroppen|kropje|kropjes|bol|bollen|bolletje|bolletjes|doos|dozen|doosje|doosjes|rol|rollen|"
    u"rolletje|rolletjes|tros|trossen|trosje|trosjes|stengel|stengels|stengeltje|stengeltjes|snee|sneeën|sneden|"
    u"sneetje|sneetjes|beker|bekers|bekertje|bekertjes|snuf|snufje|snufjes|pinch|pinches|scheut|scheutje|scheutjes|"
    u"dash|dashes|mespunt|mespunten|mespuntje|mespuntjes|handvol|handvollen|handje|handjes|klont|klonten|klontje|"
    u"klontjes|druppel|druppels|drupje|drupjes|vel|vellen|velletje|velletjes|struik|struiken|struikje|struikjes|"
    u"stronk|stronken|schijf|schijven|schijfje|schijfjes|part|parten|partje|partjes|tak|takken|takje|takjes|blad|"
    u"bladen|bladeren|blaadje|blaadjes|kuip|kuipen|kuipje|kuipjes|stukje|stukjes|stukken|bakje|bakjes|"
    u"blok|blokken|blokje|blokjes|snuifje|snuifjes|dop|doppen|dopje|dopjes|recept|recepten|";
// clang-format on

// Every word list below is "|"-separated and lower case, with "|" at both ends.
bool InList(std::u16string_view List, std::u16string_view Word) {
    if (Word.empty() || Word.find(u'|') != std::u16string_view::npos) return false;
    for (size_t At = List.find(Word); At != std::u16string_view::npos; At = List.find(Word, At + 1))
        if (At > 0 && List[At - 1] == u'|' && At + Word.size() < List.size() && List[At + Word.size()] == u'|')
            return true;
    return false;
}

// Words that say how much only roughly, or that it may be left out: the amount counts, the word is a note.
const std::u16string_view kApprox =
    u"|ca.|ca|circa|±|+/-|ongeveer|plm.|plm|pl.m.|ruim|krap|zo'n|evt.|evt|eventueel|extra|"
    u"optioneel|optional|about|approx.|approximately|around|max.|maximaal|minimaal|";
// Words of a vague amount: no amount, the words a note ("wat peterselie", "een paar takjes").
const std::u16string_view kVague = u"|wat|enkele|paar|beetje|some|few|";
// Amounts written as words.
struct TNumberWord {
    std::u16string_view Word;
    Quantity Q;
};
const TNumberWord kNumberWords[] = {
    {u"een", 10000},   {u"één", 10000},       {u"eén", 10000},        {u"twee", 20000},    {u"drie", 30000},
    {u"vier", 40000},  {u"vijf", 50000},      {u"zes", 60000},        {u"zeven", 70000},   {u"acht", 80000},
    {u"negen", 90000}, {u"tien", 100000},     {u"elf", 110000},       {u"twaalf", 120000}, {u"half", 5000},
    {u"halve", 5000},  {u"anderhalf", 15000}, {u"anderhalve", 15000}, {u"kwart", 2500},    {u"driekwart", 7500},
    {u"a", 10000},     {u"an", 10000},        {u"one", 10000},        {u"two", 20000},     {u"three", 30000},
    {u"four", 40000},
};
// "sap van 1 citroen", "geraspte schil van een sinaasappel": the part goes to the note, the fruit is bought.
const std::u16string_view kParts = u"|sap|schil|rasp|zeste|zestes|vruchtvlees|pitjes|pitten|zaadjes|partjes|parten|"
                                   u"juice|zest|rind|geraspte|geraspt|"
                                   u"fijngeraspte|uitgeperst|uitgeperste|het|de|the|of|en|and|";
// Words of size, kept out of the product ("3 large eggs": eggs).
const std::u16string_view kSizes =
    u"|large|medium|small|big|groot|grote|middelgroot|middelgrote|klein|kleine|extra-large|jumbo|flink|flinke|royaal|"
    u"royale|ruime|dikke|dunne|kleintje|";
// Words of how it comes to the pan rather than what is bought: freshness, temperature, the knife.
const std::u16string_view kStates = u"|vers|verse|fresh|koud|koude|cold|warm|warme|lauw|lauwe|lauwwarm|lauwwarme|"
                                    u"ijskoud|ijskoude|heet|hete|fijn|fijne|grof|grove|heel|hele|dun|";
// Past participles of what is bought so ("gerookte zalm", "gemalen komijn"): they stay in the product.
const std::u16string_view kBought =
    u"|gerookt|gedroogd|gekookt|gemalen|gepeld|gebrand|gebakken|gezouten|ongezouten|gekonfijt|gesuikerd|"
    u"gecondenseerd|geconcentreerd|gefermenteerd|gepasteuriseerd|gepoft|geroosterd|gegrild|gemengd|gevuld|"
    u"geschaafd|gestoomd|gemarineerd|gepekeld|gezoet|ongezoet|gestampt|gebroken|";
// Words that start what is said of the product: the rest of the line is a note ("in blokjes", "om in te bakken").
const std::u16string_view kStarters =
    u"|in|zonder|met|om|voor|van|uit|op|naar|aangelengd|opgelost|+|of|à|ter|als|tot|plus|for|or|with|without|to|"
    u"at|cut|into|en/of|bijv.|bijv|bijvoorbeeld|bv.|b.v.|e.g.|";
// Kitchen tools that pages list among the ingredients: no product to buy, a line of text.
const std::u16string_view kTools =
    u"|bbq|barbecue|keukenmachine|foodprocessor|blender|staafmixer|mixer|handmixer|airfryer|pizzasteen|pizzaschep|"
    u"bakvorm|springvorm|taartvorm|cakevorm|tulbandvorm|muffinvorm|ovenschaal|ovenplaat|bakplaat|bakblik|wok|"
    u"koekenpan|braadpan|hapjespan|grillpan|vijzel|deegroller|spuitzak|rasp|weegschaal|thermometer|kookthermometer|"
    u"slowcooker|snelkookpan|ijsmachine|wafelijzer|tosti-ijzer|mandoline|zeef|vergiet|garde|spatel|satéprikkers|"
    u"prikkers|cocktailprikkers|";
// Products bought by weight: a number of them without a unit, ten or more, is grams ("50 geraspte kaas").
const std::u16string_view kWeighedEnds[] = {u"kaas",  u"gehakt",  u"vlees",     u"bloem",     u"meel",     u"suiker",
                                            u"boter", u"rijst",   u"pasta",     u"spaghetti", u"macaroni", u"chocolade",
                                            u"spek",  u"spekjes", u"havermout", u"couscous",  u"quinoa",   u"linzen"};

// Takes the product's participles of preparation: "fijngehakte", "gesnipperd", "losgeklopt", "ontdooide".
bool Preparation(std::u16string Word) {
    // "gehakt" is minced meat; "gehakte peterselie" is chopped.
    if (Word == u"gehakt") return false;
    if (Word.size() > 3 && Word.back() == u'e') Word.pop_back();
    if (InList(kBought, Word) || Word.size() < 6) return false;
    static const std::u16string_view kPrefixes[] = {u"fijnge",   u"grofge", u"versge", u"losge",  u"stijfge",
                                                    u"schoonge", u"uitge",  u"afge",   u"doorge", u"opge",
                                                    u"ge",       u"ont",    u"ver"};
    for (const std::u16string_view Prefix : kPrefixes) {
        if (!Word.starts_with(Prefix) || Word.size() < Prefix.size() + 3) continue;
        const std::u16string_view Stem = std::u16string_view(Word).substr(Prefix.size());
        // Regular forms end in -t or -d, strong ones in -en ("gesneden", "gesmolten").
        const bool Participle = Stem.ends_with(u"t") || Stem.ends_with(u"d") || Stem.ends_with(u"en");
        if (!Participle) continue;
        // "ont-" and "ver-" make few words a cook uses for a product; only the kitchen's own.
        if ((Prefix == u"ont" || Prefix == u"ver") &&
            !InList(u"|ontdooid|ontveld|ontpit|ontvliesd|ontbeend|ontschubd|verkruimeld|verwarmd|verdund|verbrokkeld|",
                    Word))
            return false;
        if (Prefix == u"ge" &&
            InList(u"|gerst|gebak|gevogelt|geit|gember|genever|gelatin|gedistilleerd|gebraden|geen|", Word))
            return false;
        return true;
    }
    return InList(u"|gesmolten|uitgelekt|geweekt|losgeklopt|stijfgeklopt|geperst|", Word);
}

// A word the product is said with but that is no product: size, state, preparation.
bool NoteWord(const std::u16string &Lower) {
    return InList(kSizes, Lower) || InList(kStates, Lower) || Preparation(Lower);
}

bool IsLetter(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= 0xC0 && C != 0xD7 && C != 0xF7 && C < 0x2000);
}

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
    std::u16string T = Trim(Part);
    while (!T.empty() && (T.back() == u',' || T.back() == u':' || T.back() == u';'))
        T = Trim(std::u16string_view(T).substr(0, T.size() - 1));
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

// The next word at P, up to a blank, comma or bracket; End after it. Points at its end are left off ("el.").
std::u16string_view NextWord(std::u16string_view S, size_t P, size_t &End) {
    End = P;
    while (End < S.size() && S[End] != u' ' && S[End] != u',' && S[End] != u'(' && S[End] != u')')
        ++End;
    std::u16string_view W = S.substr(P, End - P);
    while (W.size() > 1 && W.back() == u'.')
        W.remove_suffix(1);
    return W;
}

size_t SkipBlanks(std::u16string_view S, size_t P) {
    while (P < S.size() && S[P] == u' ')
        ++P;
    return P;
}

// A unit the line names at P: a measure of kUnits, or a unit counted in (its own word, as a list adds it up).
struct TUnitAt {
    std::u16string Unit;
    Quantity Factor = kQuantityOne;
    std::u16string_view Shown;
    size_t End = 0;
};
bool UnitAt(std::u16string_view S, size_t P, TUnitAt &U) {
    size_t End = P;
    std::u16string Word = LowerText(NextWord(S, P, End));
    if (Word == u"fl" && End + 3 <= S.size() && LowerText(S.substr(End + 1, 2)) == u"oz") {
        Word = u"floz";
        End += 3;
    }
    if (Word.empty()) return false;
    for (const TUnitWord &W : kUnits) {
        for (size_t B = 0; B <= W.Words.size();) {
            const size_t E = std::min(W.Words.find(u'|', B), W.Words.size());
            if (W.Words.substr(B, E - B) == Word) {
                U.Unit = W.Unit, U.Factor = W.Factor, U.Shown = W.Shown, U.End = End;
                return true;
            }
            B = E + 1;
        }
    }
    if (!InList(kCountWords, Word)) return false;
    U.Unit = ListUnit(Word);
    if (U.Unit.empty()) U.Unit = u"stuk,stuks";
    U.Factor = kQuantityOne, U.Shown = {}, U.End = End;
    return true;
}

// The size of one program unit in grams or millilitres (1/10000), for adding "1 el + 1 tl"; 0 when it has none.
Quantity MeasureOf(std::u16string_view Unit, int &Kind) {
    struct TMeasure {
        std::u16string_view Unit;
        int Kind;
        Quantity Size;
    };
    static const TMeasure kMeasures[] = {{u"g", 1, 10000},   {u"kg", 1, 10000000}, {u"ml", 2, 10000},
                                         {u"cl", 2, 100000}, {u"dl", 2, 1000000},  {u"l", 2, 10000000},
                                         {u"el", 2, 150000}, {u"tl", 2, 50000}};
    for (const TMeasure &M : kMeasures)
        if (M.Unit == Unit) {
            Kind = M.Kind;
            return M.Size;
        }
    Kind = 0;
    return 0;
}

// An amount at P in figures or in words ("twee", "een halve", "anderhalve"); P after it; -1 when none.
Quantity ReadAmountOrWord(std::u16string_view S, size_t &P) {
    if (const Quantity Q = ReadAmount(S, P); Q >= 0) return Q;
    size_t End = P;
    const std::u16string Word = LowerText(NextWord(S, P, End));
    for (const TNumberWord &N : kNumberWords) {
        if (N.Word != Word) continue;
        // "een halve", "a half", "een kwart"; "een paar" is no amount.
        size_t Next = SkipBlanks(S, End), NextEnd = Next;
        const std::u16string After = LowerText(NextWord(S, Next, NextEnd));
        if (N.Q == kQuantityOne && (After == u"half" || After == u"halve" || After == u"kwart")) {
            P = NextEnd;
            return After == u"kwart" ? 2500 : 5000;
        }
        if (InList(kVague, After) || After.empty()) return -1;
        // "a" and "an" only before a unit: elsewhere they are no amount ("2 a 3" is read as a range).
        if ((Word == u"a" || Word == u"an") && !InList(kCountWords, After)) {
            TUnitAt U;
            if (!UnitAt(S, Next, U)) return -1;
        }
        P = End;
        return N.Q;
    }
    return -1;
}

// A word of size before a unit ("6 dunne plakjes", "een flinke scheut") goes to Note: the unit follows. P after it.
size_t SkipSizeBeforeUnit(std::u16string_view S, size_t P, std::u16string &Note) {
    size_t End = P;
    const std::u16string Word = LowerText(NextWord(S, P, End));
    TUnitAt U;
    if (!InList(kSizes, Word) || !UnitAt(S, SkipBlanks(S, End), U)) return P;
    AddNote(Note, S.substr(P, End - P));
    return SkipBlanks(S, End);
}

// The words of S, split at blanks.
std::vector<std::u16string> Words(std::u16string_view S) {
    std::vector<std::u16string> Out;
    for (size_t P = 0; P < S.size();) {
        P = SkipBlanks(S, P);
        const size_t E = std::min(S.find(u' ', P), S.size());
        if (E > P) Out.emplace_back(S.substr(P, E - P));
        P = E;
    }
    return Out;
}

std::u16string Join(const std::vector<std::u16string> &W, size_t From, size_t To) {
    std::u16string Out;
    for (size_t K = From; K < To && K < W.size(); ++K)
        Out += (Out.empty() ? u"" : u" ") + W[K];
    return Out;
}

// The product of the words left after the amount: "naar smaak" and what follows a starter go to the note, and so do
// words of size, state and preparation while another word is left. Empty when nothing is left.
std::u16string CleanProduct(std::u16string_view Rest, std::u16string &Note, std::u16string *Spelled = nullptr) {
    std::vector<std::u16string> W = Words(Rest);
    // "naar smaak", "to taste" anywhere.
    for (size_t K = 0; K + 1 < W.size(); ++K) {
        const std::u16string A = LowerText(W[K]), B = LowerText(W[K + 1]);
        if ((A == u"naar" && B.starts_with(u"smaak")) || (A == u"to" && B.starts_with(u"taste"))) {
            AddNote(Note, W[K] + u" " + W[K + 1]);
            W.erase(W.begin() + static_cast<ptrdiff_t>(K), W.begin() + static_cast<ptrdiff_t>(K) + 2);
            break;
        }
    }
    // What a starter begins is said of the product, from its second word on.
    for (size_t K = 1; K < W.size(); ++K) {
        const std::u16string L = LowerText(W[K]);
        if (InList(kStarters, L)) {
            AddNote(Note, Join(W, K, W.size()));
            W.resize(K);
            break;
        }
    }
    // The product as the line spells it, its words of size and state among it ("Geraspte kaas"): a catalogue may
    // hold it so.
    if (Spelled) {
        *Spelled = Join(W, 0, W.size());
        while (!Spelled->empty() && (Spelled->back() == u',' || Spelled->back() == u':' || Spelled->back() == u'.'))
            Spelled->pop_back();
    }
    // Words of size, state and preparation, wherever they stand, while a product word is left.
    std::u16string Said;
    for (size_t K = 0; K < W.size() && W.size() > 1;) {
        std::u16string L = LowerText(W[K]);
        while (!L.empty() && (L.back() == u',' || L.back() == u':'))
            L.pop_back();
        if (NoteWord(L)) {
            Said += (Said.empty() ? u"" : u" ") + W[K];
            W.erase(W.begin() + static_cast<ptrdiff_t>(K));
        } else {
            ++K;
        }
    }
    // A line that is only such words ("gesmolten") keeps them: it is no product, the caller sees it is alone.
    AddNote(Note, Said);
    // What stands after the product: a pack's size ("bladerdeeg 270 gr"), a stray number ("bloemkool 2").
    while (W.size() > 1) {
        size_t P = 0, Q = 0;
        TUnitAt U;
        const std::u16string &Last = W.back();
        if (ReadAmount(Last, P) >= 0 && P == Last.size()) {
            AddNote(Note, Last);
            W.pop_back();
        } else if (W.size() > 2 && UnitAt(Last, 0, U) && U.End == Last.size() && InList(u"|g|kg|ml|cl|dl|l|", U.Unit) &&
                   ReadAmount(W[W.size() - 2], Q) >= 0 && Q == W[W.size() - 2].size()) {
            AddNote(Note, W[W.size() - 2] + u" " + Last);
            W.resize(W.size() - 2);
        } else {
            break;
        }
    }
    // A brand of two or more capitalised words before the product's own words ("Tante Fanny vers bladerdeeg").
    {
        const auto Capital = [](const std::u16string &Word) {
            return !Word.empty() && Word[0] >= u'A' && Word[0] <= u'Z';
        };
        size_t Run = 0;
        while (Run < W.size() && Capital(W[Run]))
            ++Run;
        if (Run >= 2 && Run < W.size()) {
            AddNote(Note, Join(W, 0, Run));
            W.erase(W.begin(), W.begin() + static_cast<ptrdiff_t>(Run));
        }
    }
    std::u16string Product = Join(W, 0, W.size());
    while (!Product.empty() && (Product.back() == u',' || Product.back() == u':' || Product.back() == u'.'))
        Product.pop_back();
    return Trim(Product);
}

// "zout en peper", "peper, zout en nootmuskaat naar smaak": products without an amount in one line. Fills R when the
// line is such a list of two or more.
bool ProductList(std::u16string_view S, TIngredientSplit &R) {
    if (S.empty() || Digit(S[0]) || FractionOf(S[0]) >= 0) return false;
    std::vector<std::u16string> Parts;
    std::u16string Part;
    for (const std::u16string &W : Words(S)) {
        std::u16string L = LowerText(W);
        const bool Comma = !W.empty() && W.back() == u',';
        if (Comma) L.pop_back();
        if (L == u"en" || L == u"&" || L == u"and") {
            Parts.push_back(Part), Part.clear();
            continue;
        }
        Part += (Part.empty() ? u"" : u" ") + (Comma ? W.substr(0, W.size() - 1) : W);
        if (Comma) Parts.push_back(Part), Part.clear();
    }
    Parts.push_back(Part);
    if (Parts.size() < 2) return false;
    std::u16string Note;
    std::vector<std::u16string> Products;
    for (const std::u16string &P : Parts) {
        const std::vector<std::u16string> W = Words(P);
        if (W.empty()) return false;
        const std::u16string First = LowerText(W[0]);
        size_t End = 0, At = 0;
        TUnitAt U;
        if (InList(kStarters, First) || InList(kVague, First) || First == u"het" || First == u"de" ||
            ReadAmountOrWord(P, At) >= 0 || UnitAt(P, 0, U) || std::any_of(P.begin(), P.end(), Digit))
            return false;
        (void)End;
        const std::u16string Product = CleanProduct(P, Note);
        if (Product.empty() || Words(Product).size() > 3 || NoteWord(LowerText(Product))) return false;
        Products.push_back(Product);
    }
    R.Product = Products[0];
    R.More.assign(Products.begin() + 1, Products.end());
    AddNote(R.Note, Note);
    R.Understood = true;
    return true;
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

// The line as the splitter reads it: "(kokos)melk" one word, other brackets a note, blanks single, a leading bullet
// off.
std::u16string Prepare(std::u16string_view Text, std::u16string &Note) {
    std::u16string S;
    for (size_t I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        if (C == u'(') {
            const size_t E = Text.find(u')', I);
            const std::u16string_view Inside =
                Text.substr(I + 1, (E == std::u16string_view::npos ? Text.size() : E) - I - 1);
            // "(kokos)melk" before a word, "stuk(je)" after one: the word with its part.
            const bool Letters = !Inside.empty() && std::all_of(Inside.begin(), Inside.end(), IsLetter);
            const bool Glued = E != std::u16string_view::npos && Letters &&
                               ((E + 1 < Text.size() && IsLetter(Text[E + 1])) || (I > 0 && IsLetter(Text[I - 1])));
            if (Glued) {
                S += Inside;
            } else {
                AddNote(Note, Inside);
                if (E == std::u16string_view::npos) break;
            }
            I = E;
        } else if (C == u'\t' || C == 0xA0 || C == u'\r' || C == u'\n') {
            S += u' ';
        } else {
            S += C;
        }
    }
    S = Trim(S);
    // "- 200 g bloem", "• 2 uien", "* 1 ei".
    while (!S.empty() && (S[0] == u'-' || S[0] == u'•' || S[0] == u'*' || S[0] == u'·' || S[0] == u'–') &&
           (S.size() == 1 || !Digit(S[1]) || S[0] != u'-'))
        S = Trim(std::u16string_view(S).substr(1));
    std::u16string Single;
    for (char16_t C : S) {
        // Fractions as some programs write them: "¹/₂", "1⁄2".
        static const std::u16string_view Super = u"⁰¹²³⁴⁵⁶⁷⁸⁹", Sub = u"₀₁₂₃₄₅₆₇₈₉";
        if (const size_t D = Super.find(C); D != std::u16string_view::npos) C = static_cast<char16_t>(u'0' + D);
        if (const size_t D = Sub.find(C); D != std::u16string_view::npos) C = static_cast<char16_t>(u'0' + D);
        if (C == u'⁄') C = u'/';
        if (C != u' ' || (!Single.empty() && Single.back() != u' ')) Single += C;
    }
    // An amount glued to its unit ("500gr", "4el", "1,5tl") is an amount and a unit.
    for (size_t I = 1; I < Single.size(); ++I) {
        if (!Digit(Single[I - 1]) || !IsLetter(Single[I])) continue;
        size_t E = I;
        while (E < Single.size() && IsLetter(Single[E]))
            ++E;
        TUnitAt U;
        const std::u16string Word = Single.substr(I, E - I);
        if (E < Single.size() && Single[E] != u' ' && Single[E] != u',' && Single[E] != u'.') continue;
        if (Word.size() > 1 && UnitAt(Word, 0, U) && U.End == Word.size()) Single.insert(I, 1, u' ');
    }
    return Single;
}

bool NumberWord(const std::u16string &Lower) {
    return std::any_of(std::begin(kNumberWords), std::end(kNumberWords),
                       [&](const TNumberWord &N) { return N.Word == Lower; });
}

// "verse ravioli 500 gr", "eieren 2", "zout snufje": an amount (and unit) written after the product is put before it,
// where it is read.
void AmountToFront(std::u16string &S) {
    std::vector<std::u16string> W = Words(S);
    if (W.size() < 2) return;
    const std::u16string First = LowerText(W[0]);
    size_t At = 0;
    TUnitAt U;
    if (Digit(W[0][0]) || FractionOf(W[0][0]) >= 0 || NumberWord(First) || InList(kVague, First) ||
        InList(kParts, First) || UnitAt(W[0], 0, U))
        return;
    const auto Amount = [&](const std::u16string &Word) {
        size_t P = 0;
        return ReadAmount(Word, P) >= 0 && P == Word.size();
    };
    const std::u16string &Last = W.back();
    size_t Tail = 0;
    if (Amount(Last))
        Tail = 1; // "eieren 2"
    else if (UnitAt(Last, 0, U) && U.End == Last.size() && W.size() >= 3 && Amount(W[W.size() - 2]))
        Tail = 2; // "sperziebonen 450 g"
    else if (UnitAt(Last, 0, U) && U.End == Last.size() && InList(kCountWords, LowerText(Last)))
        Tail = 1; // "zout snufje"
    if (!Tail || W.size() - Tail < 1) return;
    (void)At;
    S = Join(W, W.size() - Tail, W.size()) + u" " + Join(W, 0, W.size() - Tail);
}

} // namespace

TIngredientSplit SplitIngredientText(std::u16string_view Text) {
    TIngredientSplit R;
    std::u16string S = Prepare(Text, R.Note);
    // A heading ("Voor de saus:") is no ingredient.
    if (S.empty() || S.back() == u':') return R;
    // Words that say the amount is rough or may be left out ("ca.", "±", "evt.", "optioneel:").
    size_t P = 0;
    for (bool Again = true; Again;) {
        Again = false;
        P = SkipBlanks(S, P);
        if (P < S.size() && S[P] == u'±') {
            AddNote(R.Note, u"±");
            ++P, Again = true;
            continue;
        }
        size_t End = P;
        std::u16string Word = LowerText(std::u16string_view(S).substr(P, std::min(S.find(u' ', P), S.size()) - P));
        End = P + Word.size();
        while (!Word.empty() && (Word.back() == u':' || Word.back() == u','))
            Word.pop_back();
        if (InList(kApprox, Word) || InList(kApprox, Word + u".")) {
            AddNote(R.Note, std::u16string_view(S).substr(P, End - P));
            P = End, Again = true;
        }
    }
    S.erase(0, P);
    // "fruit zoals banaan en aardbei": what is bought is what "zoals" names.
    if (const size_t Such = LowerText(S).find(u" zoals "); Such != std::u16string::npos) {
        const std::u16string Head = S.substr(0, Such), Listed = Trim(std::u16string_view(S).substr(Such + 7));
        size_t P0 = 0;
        if (ReadAmountOrWord(Head, P0) < 0 && !Listed.empty() && Listed.find(u',') == std::u16string::npos) {
            AddNote(R.Note, Head);
            S = Listed;
        }
    }
    if (ProductList(S, R)) return R;
    // What follows a comma describes it: "2 uien, gesnipperd" (a decimal comma between digits is part of the amount).
    for (size_t C = S.find(u','); C != std::u16string::npos; C = S.find(u',', C + 1)) {
        if (C > 0 && C + 1 < S.size() && Digit(S[C - 1]) && Digit(S[C + 1])) continue;
        AddNote(R.Note, std::u16string_view(S).substr(C + 1));
        S.resize(C);
        break;
    }
    S = Trim(S);
    AmountToFront(S);
    P = 0;
    // "een paar takjes tijm", "wat peterselie": no amount, the words a note.
    bool Vague = false;
    {
        size_t End = P, Next = 0;
        std::u16string First = LowerText(NextWord(S, P, End));
        Next = SkipBlanks(S, End);
        size_t NextEnd = Next;
        const std::u16string Second = LowerText(NextWord(S, Next, NextEnd));
        if ((First == u"een" || First == u"a") && InList(kVague, Second)) {
            AddNote(R.Note, std::u16string_view(S).substr(0, NextEnd));
            P = SkipBlanks(S, NextEnd);
            Vague = true;
        } else if (InList(kVague, First)) {
            AddNote(R.Note, std::u16string_view(S).substr(0, End));
            P = SkipBlanks(S, End);
            Vague = true;
        }
    }
    // "sap van 1 citroen", "de geraspte schil van een halve sinaasappel": the fruit is bought.
    {
        size_t Q = P, End = P;
        std::u16string Part;
        for (int K = 0; K < 4; ++K) {
            const std::u16string W = LowerText(NextWord(S, Q, End));
            if (W == u"van" || W == u"of") {
                size_t After = SkipBlanks(S, End);
                if (!Part.empty() && ReadAmountOrWord(S, After) >= 0) {
                    AddNote(R.Note, Part);
                    P = SkipBlanks(S, End);
                }
                break;
            }
            if (!InList(kParts, W)) break;
            if (W != u"het" && W != u"de" && W != u"the") Part += (Part.empty() ? u"" : u" ") + W;
            Q = SkipBlanks(S, End);
        }
    }
    const size_t AmountAt = P;
    Quantity Amount = ReadAmountOrWord(S, P);
    if (Amount >= 0) {
        // A sum before the unit: "1 + 1 eetlepel", "50 +150 gr".
        for (size_t Plus = SkipBlanks(S, P); Plus < S.size() && S[Plus] == u'+'; Plus = SkipBlanks(S, P)) {
            size_t After = SkipBlanks(S, Plus + 1);
            const Quantity More = ReadAmount(S, After);
            if (More < 0) break;
            Amount += More;
            AddNote(R.Note, std::u16string_view(S).substr(AmountAt, After - AmountAt));
            P = After;
        }
        // A range: the larger amount is what to buy ("2-3", "2 à 3", "2 tot 3").
        size_t Q = SkipBlanks(S, P);
        size_t Dash = Q, End = Q;
        if (Q < S.size() && (S[Q] == u'-' || S[Q] == u'–')) {
            Dash = Q + 1;
        } else {
            const std::u16string W = LowerText(NextWord(S, Q, End));
            if (W == u"à" || W == u"a" || W == u"tot" || W == u"to" || W == u"of" || W == u"or") Dash = End;
        }
        if (Dash != Q) {
            size_t After = SkipBlanks(S, Dash);
            const Quantity Upper = ReadAmountOrWord(S, After);
            if (Upper >= 0) {
                AddNote(R.Note, std::u16string_view(S).substr(AmountAt, After - AmountAt));
                Amount = std::max(Amount, Upper);
                P = After;
            }
        }
        // A multiple: "2x 200 g tonijn", "2 × 150 g zalm".
        Q = SkipBlanks(S, P);
        size_t TimesEnd = Q;
        bool Times = false;
        if (Q < S.size() && (S[Q] == u'x' || S[Q] == u'X' || S[Q] == u'×') &&
            (Q + 1 == S.size() || S[Q + 1] == u' ' || Digit(S[Q + 1]))) {
            TimesEnd = SkipBlanks(S, Q + 1);
            size_t After = TimesEnd;
            const Quantity Each = ReadAmountOrWord(S, After);
            if (Each >= 0) {
                Amount = QuantityMulDiv(Amount, Each, kQuantityOne);
                P = After;
                Times = true;
            } else {
                P = TimesEnd; // "3x ei": three
            }
        }
        R.Amount = Amount;
        P = SkipSizeBeforeUnit(S, SkipBlanks(S, P), R.Note);
        TUnitAt U;
        if (UnitAt(S, P, U)) {
            R.Unit = U.Unit;
            if (U.Factor != kQuantityOne) {
                R.Amount = QuantityMulDiv(Amount, U.Factor, kQuantityOne);
                // Whole grams and millilitres: the converted amount is no more exact than the recipe's.
                R.Amount = QuantityDiv(R.Amount, kQuantityOne) * kQuantityOne;
            }
            P = U.End;
            if (Times) AddNote(R.Note, std::u16string_view(S).substr(AmountAt, P - AmountAt));
            if (U.Factor != kQuantityOne) AddNote(R.Note, U.Shown);
            // A sum of the same kind of measure: "1 el + 1 tl olie".
            size_t Plus = SkipBlanks(S, P);
            if (Plus < S.size() && S[Plus] == u'+') {
                size_t After = SkipBlanks(S, Plus + 1);
                const Quantity More = ReadAmountOrWord(S, After);
                TUnitAt V;
                int KindA = 0, KindB = 0;
                if (More >= 0 && UnitAt(S, SkipBlanks(S, After), V)) {
                    const Quantity SizeA = MeasureOf(R.Unit, KindA);
                    const Quantity SizeB = MeasureOf(V.Unit, KindB);
                    if (SizeA && KindA == KindB) {
                        const Quantity InB = QuantityMulDiv(More, V.Factor, kQuantityOne);
                        R.Amount += QuantityMulDiv(InB, SizeB, SizeA);
                        AddNote(R.Note, std::u16string_view(S).substr(AmountAt, V.End - AmountAt));
                        P = V.End;
                    }
                }
            }
        } else if (Times) {
            AddNote(R.Note, std::u16string_view(S).substr(AmountAt, P - AmountAt));
        }
    } else {
        // A unit without an amount is one of it: "snufje nootmuskaat", "een flinke scheut olie"; after a vague word
        // ("een paar takjes") it is the unit of no amount.
        TUnitAt U;
        P = SkipSizeBeforeUnit(S, P, R.Note);
        size_t End = P;
        const std::u16string Word = LowerText(NextWord(S, P, End));
        if (Word.size() >= 3 && UnitAt(S, P, U) && U.Factor == kQuantityOne && U.Unit != u"g" && U.Unit != u"kg" &&
            U.Unit != u"ml" && U.Unit != u"cl" && U.Unit != u"dl" && U.Unit != u"l") {
            R.Amount = Vague ? 0 : kQuantityOne;
            R.Unit = U.Unit;
            P = U.End;
        }
    }
    std::u16string Rest = Trim(std::u16string_view(S).substr(std::min(P, S.size())));
    // "1 cup of milk", "200 g van de bloem".
    for (std::u16string_view Of : {u"of ", u"van de ", u"van het ", u"van "})
        if (LowerText(Rest).starts_with(Of)) Rest = Trim(std::u16string_view(Rest).substr(Of.size()));
    // "snufje zout en peper": a unit (or amount) before products without amounts of their own.
    if (TIngredientSplit List; R.Amount >= 0 && ProductList(Rest, List)) {
        R.Product = List.Product;
        R.More = List.More;
        AddNote(R.Note, List.Note);
        R.Understood = true;
        // A measure of no amount of its own (a pinch, a dash) is taken of each product.
        R.Each = Amount < 0 && !R.Unit.empty();
        return R;
    }
    R.Product = CleanProduct(Rest, R.Note, &R.Spelled);
    R.Understood = !R.Product.empty() && !(R.Product.size() > 0 && Digit(R.Product[0]));
    if (!R.Understood) R.Product.clear();
    // A tool among the ingredients ("pizzasteen", "keukenmachine met deeghaken") is nothing to buy.
    if (R.Understood && !R.Amount && InList(kTools, LowerText(Words(R.Product)[0]))) {
        R.Understood = false;
        R.Product.clear();
    }
    // "50 geraspte kaas": fifty pieces of cheese make no sense; grams do.
    if (R.Understood && R.Unit.empty() && R.Amount >= 10 * kQuantityOne) {
        const std::u16string Last = LowerText(Words(R.Product).back());
        if (std::any_of(std::begin(kWeighedEnds), std::end(kWeighedEnds),
                        [&](std::u16string_view End) { return Last.ends_with(End); })) {
            R.Unit.assign(1, u'g');
            AddNote(R.Note, u"als gram gelezen");
        }
    }
    return R;
}

bool IsUnitWord(std::u16string_view Word) {
    TUnitAt U;
    const std::u16string W(Word);
    return !W.empty() && W.find(u' ') == std::u16string::npos && UnitAt(W, 0, U) && U.End == W.size();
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
