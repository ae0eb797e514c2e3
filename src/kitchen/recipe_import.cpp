/*
 * Turns a recipe's loose fields into a dish draft that fits the limits of a dish, with its
 * ingredients tied to the product catalogue. Lines and steps are limited while they are added, and
 * LimitRecipe bounds fields that were filled in another way; both note what they cut in Cuts.
 * DraftOfRecipe then splits each line, looks its products up through TProductKeys and passes Cuts
 * and Remarks on, which ImportAttention puts into words for the person. LimitDraft applies the
 * limits to a finished draft. The product keys are gathered when TProductKeys is constructed, so
 * rxProducts has to be filled before that.
 */
#include "kitchen/recipe_import.h"

#include <algorithm>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/products.h"

namespace {

constexpr int32_t kProductName = 2; // field of a product line

// Builds a stored ingredient line of up to five fields: kind, name, amount, unit and note. Empty
// fields at the end are left out, but one before a filled field keeps its separator, since a field
// is known by its position: a note without amount or unit still comes fifth.
std::u16string IngLine(int32_t Kind, std::u16string_view Name, Quantity Amount, std::u16string_view Unit,
                       std::u16string_view Note = {}) {
    std::u16string L = Kind ? u"1" : u""; // kind 0 is stored empty
    L += kFieldSep;
    L += Name;
    if (Amount || !Unit.empty() || !Note.empty()) {
        L += kFieldSep;
        if (Amount || !Unit.empty()) L += QuantityStr(Amount);
        if (!Unit.empty() || !Note.empty()) {
            L += kFieldSep;
            L += Unit;
        }
        if (!Note.empty()) {
            L += kFieldSep;
            L += Note;
        }
    }
    return L;
}

// Separators would split the line's fields, and a bidirectional control would show a name as another: an imported
// text never carries them.
std::u16string Clean(std::u16string_view S) {
    return OutsideText(S, true);
}

} // namespace

// Takes the first number as the persons and decides by the words around it whether persons are
// meant at all; 0 means the yield tells nothing of persons. "Voor 4-6 personen" gives 4, "12
// koekjes" gives 0.
Quantity PersonsOfYield(std::u16string_view Yield) {
    size_t P = Yield.find_first_of(u"0123456789");
    if (P == std::u16string_view::npos) return 0;
    // The colon is trimmed too, so that "Personen: 4" leaves "personen" to be looked up.
    const std::u16string Before = LowerText(TrimText(Yield.substr(0, P), u" \t:"));
    int64_t N = 0;
    // Six digits at most, which keeps N below a million however long the run of digits is.
    for (int Digits = 0; P < Yield.size() && Yield[P] >= u'0' && Yield[P] <= u'9' && Digits < 6; ++P, ++Digits)
        N = N * 10 + (Yield[P] - u'0');
    // "4 personen", "Serves 6", "4", "4-6 personen": persons; "8 stuks", "1 taart", "12 koekjes": what the recipe
    // makes, no persons.
    static const std::u16string_view kPersons =
        u"|persoon|personen|pers|pers.|porties|portie|porsies|mensen|eters|couverts|people|persons|person|servings|"
        u"serving|portions|portion|";
    static const std::u16string_view kBefore = u"|serves|serving|servings|voor|porties|personen|aantal personen|";
    std::u16string_view Rest = Yield.substr(P);
    // A range ("4-6", "4 à 6", "4 tot 6") says the same of what follows.
    const std::u16string R = LowerText(Rest);
    // W moves past what joins a range and past its second number, to the word that tells what is
    // counted. For "4 tot 6 personen" it goes from "tot" to "6" and then to "personen"; for "4-6"
    // nothing is left and W becomes npos.
    size_t W = R.find_first_not_of(u" \t-–/");
    for (const std::u16string_view Range : {u"tot ", u"à ", u"a ", u"of ", u"to ", u"or "})
        if (W != std::u16string::npos && R.compare(W, Range.size(), Range) == 0) W += Range.size();
    if (W != std::u16string::npos && R[W] >= u'0' && R[W] <= u'9') W = R.find_first_not_of(u"0123456789 \t", W);
    // Without a delimiter find_first_of gives npos, and npos - W is still a count that reaches
    // past the end, so substr takes the rest.
    const std::u16string Word = W == std::u16string::npos ? u"" : R.substr(W, R.find_first_of(u" \t,;)(", W) - W);
    // The bars around the text make it match a whole entry: "pers" is found, "per" is not. An
    // empty text is ruled out first.
    const auto In = [](std::u16string_view List, const std::u16string &Text) {
        return !Text.empty() && List.find(u"|" + Text + u"|") != std::u16string_view::npos;
    };
    // A bare number counts as persons. With another word after it, that word or the one before the
    // number has to be in a list: "Serves 6 adults" passes on "serves", "8 stuks" on neither.
    return Word.empty() || In(kPersons, Word) || In(kBefore, Before) ? N * kQuantityOne : 0;
}

// Fills two maps beside the index of names: ByKey from a product's whole key, and ByLastWord from
// the last word of keys of more than one word. Both hold copies of the names as they were at this
// moment.
TProductKeys::TProductKeys() {
    Names.Build();
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I) {
        std::u16string Product = RxItemStr(rxProducts, I, kProductName, -1);
        const std::u16string Key = ProductKey(Product);
        if (Key.empty()) continue;
        // A kind ("kruimige aardappelen") by its last word: the one product of that word, none when there are more.
        if (const size_t Blank = Key.rfind(u' '); Blank != std::u16string::npos) {
            const auto [It, New] = ByLastWord.try_emplace(Key.substr(Blank + 1), Product);
            // The entry is emptied and not erased: with "kruimige aardappelen" and "vastkokende
            // aardappelen" the word stays taken, so that a third kind can't claim it as the only
            // one. Match reads the empty value as no product.
            if (!New) It->second.clear();
        }
        // The first product with a key keeps it; later ones with the same key don't replace it.
        // Product is moved from here, so this has to stay the last use of it.
        ByKey.try_emplace(Key, std::move(Product));
    }
}

// Finds a product by its name or its key only, without the looser steps of Match, and gives the
// catalogue's own spelling, or an empty string when there is none.
std::u16string TProductKeys::Exact(std::u16string_view Name) const {
    if (Name.empty()) return {};
    const std::u16string Exact(Name);
    if (const int32_t I = Names.Find(TTextPtr(Exact.c_str())); I >= 0)
        return RxItemStr(rxProducts, I, kProductName, -1);
    const auto It = ByKey.find(ProductKey(Name));
    return It == ByKey.end() ? std::u16string() : It->second;
}

// Tries from strict to loose and stops at the first hit: name, key, synonym, last word. The order
// matters, as a product that is in the catalogue by its own name must win from a synonym or a
// kind. The last step is for names of one word only.
std::u16string TProductKeys::Match(std::u16string_view Name) const {
    if (Name.empty()) return {};
    const std::u16string Exact(Name);
    if (const int32_t I = Names.Find(TTextPtr(Exact.c_str())); I >= 0)
        return RxItemStr(rxProducts, I, kProductName, -1);
    const std::u16string Key = ProductKey(Name);
    if (const auto It = ByKey.find(Key); It != ByKey.end()) return It->second;
    // "boter" is the catalogue's "Roomboter" by the synonyms.
    if (const std::u16string Synonym = ProductSynonym(Name); !Synonym.empty())
        if (const auto It = ByKey.find(ProductKey(Synonym)); It != ByKey.end()) return It->second;
    // "aardappelen" is the catalogue's "Kruimige aardappelen" when that is the only kind it has.
    if (Key.find(u' ') == std::u16string::npos)
        if (const auto It = ByLastWord.find(Key); It != ByLastWord.end() && !It->second.empty()) return It->second;
    return {};
}

// The spelled form goes through Exact, as Match might settle for a synonym or another kind before
// the plain product had its turn.
std::u16string TProductKeys::OfLine(const TIngredientSplit &Split) const {
    // The catalogue's product as the line spells it ("Geraspte kaas") before the product without those words ("kaas").
    if (!Split.Spelled.empty() && Split.Spelled != Split.Product)
        if (std::u16string Known = Exact(Split.Spelled); !Known.empty()) return Known;
    return Match(Split.Product);
}

std::u16string IngredientNote(std::u16string_view Note) {
    std::u16string Out = CleanDishName(Note);
    if (Out.size() > kIngredientMaxNote) Out.resize(kIngredientMaxNote);
    return Out;
}

// Makes a name of one line: each run of blanks and control characters becomes one blank, none at
// the start or end, and bidirectional controls vanish without leaving a blank. Tab, "Soep", two
// blanks, "van de dag", blank gives "Soep van de dag".
std::u16string CleanDishName(std::u16string_view Name) {
    std::u16string Out;
    Out.reserve(std::min(Name.size(), kDishMaxName));
    bool Blank = false;
    for (const char16_t C : Name) {
        if (IsBidiControl(C)) continue;
        if (C < 0x20 || C == 0x7F || C == u' ' || C == 0xA0) {
            // A blank is only remembered here and written before the next visible character, which
            // is why none ends the name.
            Blank = !Out.empty();
            continue;
        }
        // The remembered blank counts along, so blank and character go in together or not at all,
        // and the result never exceeds kDishMaxName.
        if (Out.size() + (Blank ? 1 : 0) >= kDishMaxName) break;
        if (Blank) Out.push_back(u' ');
        Blank = false;
        Out.push_back(C);
    }
    return Out;
}

namespace {

// Adds a message once, so that a recipe with a hundred lines that are too long says so a single
// time.
void Cut(std::vector<std::u16string> &Cuts, std::u16string Text) {
    if (std::find(Cuts.begin(), Cuts.end(), Text) == Cuts.end()) Cuts.push_back(std::move(Text));
}

std::u16string Number(size_t N) {
    return IntStrNZ(static_cast<int64_t>(N));
}

} // namespace

void AddRecipeLine(TImportedRecipe &R, TImportedLine Line) {
    // A tab or another control character inside a line is a blank to the person; a line of blanks is none.
    Line.Text = OutsideText(Line.Text, false);
    for (char16_t &C : Line.Text)
        if (C == 0x7F) C = u' ';
    Line.Text = TrimText(Line.Text);
    if (Line.Text.empty()) return;
    // Tested after the blank lines are gone, so that blank lines past the last allowed one aren't
    // reported as left out.
    if (R.Lines.size() >= kDishMaxLines) {
        Cut(R.Cuts, u"regels na de " + Number(kDishMaxLines) + u"e weggelaten");
        return;
    }
    if (Line.Text.size() > kDishMaxLineText) {
        Line.Text.resize(kDishMaxLineText);
        Cut(R.Cuts, u"regels langer dan " + Number(kDishMaxLineText) + u" tekens ingekort");
    }
    R.Lines.push_back(std::move(Line));
}

// Not a mere question: when the steps are full it also records that some were left out. Call it
// only when there is a further step to add.
bool RecipeStepsFull(TImportedRecipe &R) {
    if (R.Steps < kDishMaxSteps) return false;
    Cut(R.Cuts, u"bereiding na de " + Number(kDishMaxSteps) + u"e stap weggelaten");
    return true;
}

// Appends a step to the text, cut to the room that is left. The empty step is refused before
// RecipeStepsFull is asked, or it would be reported as a step left out.
void AddRecipeStep(TImportedRecipe &R, std::u16string_view Step, std::u16string_view Separator) {
    if (Step.empty() || RecipeStepsFull(R)) return;
    // The min keeps the unsigned subtraction from wrapping when text and separator together pass
    // the limit. With a limit of 100, a text of 90 and a separator of 2 the room is 8; with a text
    // of 99 it is 0 and the separator isn't written either.
    const size_t Room = kDishMaxText - std::min(kDishMaxText, R.Text.size() + (R.Text.empty() ? 0 : Separator.size()));
    if (Room == 0) {
        Cut(R.Cuts, u"bereiding na " + Number(kDishMaxText) + u" tekens weggelaten");
        return;
    }
    if (!R.Text.empty()) R.Text += Separator;
    R.Text += Step.substr(0, Room);
    if (Step.size() > Room) Cut(R.Cuts, u"bereiding na " + Number(kDishMaxText) + u" tekens weggelaten");
    ++R.Steps;
}

void LimitRecipe(TImportedRecipe &R) {
    const std::u16string Name = CleanDishName(R.Name);
    if (Name.size() >= kDishMaxName && Name != R.Name)
        Cut(R.Cuts, u"naam ingekort tot " + Number(kDishMaxName) + u" tekens");
    R.Name = Name;
    std::vector<std::u16string> Categories;
    for (const std::u16string &C : R.Categories) {
        std::u16string One = CleanDishName(C);
        // Compared after cleaning, so that names differing only in blanks count as one; empty and
        // double ones are skipped before the limit is tested and neither use up a place nor cause
        // a message.
        if (One.empty() || std::find(Categories.begin(), Categories.end(), One) != Categories.end()) continue;
        if (Categories.size() == kDishMaxCategories) {
            Cut(R.Cuts, u"categorieën na de " + Number(kDishMaxCategories) + u"e weggelaten");
            break;
        }
        Categories.push_back(std::move(One));
    }
    R.Categories = std::move(Categories);
    if (R.Lines.size() > kDishMaxLines) {
        R.Lines.resize(kDishMaxLines);
        Cut(R.Cuts, u"regels na de " + Number(kDishMaxLines) + u"e weggelaten");
    }
    for (TImportedLine &L : R.Lines)
        if (L.Text.size() > kDishMaxLineText) {
            L.Text.resize(kDishMaxLineText);
            Cut(R.Cuts, u"regels langer dan " + Number(kDishMaxLineText) + u" tekens ingekort");
        }
    if (R.Text.size() > kDishMaxText) {
        R.Text.resize(kDishMaxText);
        Cut(R.Cuts, u"bereiding na " + Number(kDishMaxText) + u" tekens weggelaten");
    }
}

// Name and categories go through LimitRecipe in a temporary recipe, so both paths share those
// rules. Cuts is replaced, not added to: messages it held before the call are gone.
void LimitDraft(TDishDraft &D, std::vector<std::u16string> &Cuts) {
    TImportedRecipe R;
    R.Name = D.Name;
    R.Categories = D.Categories;
    LimitRecipe(R);
    Cuts = std::move(R.Cuts);
    D.Name = std::move(R.Name);
    D.Categories = std::move(R.Categories);
    if (D.Ings.size() > kDishMaxLines) {
        D.Ings.resize(kDishMaxLines);
        Cut(Cuts, u"regels na de " + Number(kDishMaxLines) + u"e weggelaten");
    }
    for (std::u16string &L : D.Ings)
        if (L.size() > kDishMaxLineText + 64) { // a line's fields: product, amount, unit and their separators
            L.resize(kDishMaxLineText);
            Cut(Cuts, u"regels langer dan " + Number(kDishMaxLineText) + u" tekens ingekort");
        }
    if (D.Text.size() > kDishMaxText) {
        D.Text.resize(kDishMaxText);
        Cut(Cuts, u"bereiding na " + Number(kDishMaxText) + u" tekens weggelaten");
    }
    // Base64: four characters for three bytes.
    if (D.PicData.size() / 4 * 3 > kDishMaxPicture) {
        // Too large a picture goes as a whole, since a part of its Base64 would be no usable
        // image, and its type goes with it.
        D.PicType.clear(), D.PicData.clear();
        Cut(Cuts, u"afbeelding groter dan " + Number(kDishMaxPicture >> 20) + u" MB niet genomen");
    }
    if (D.Products.size() > kDishMaxLines) D.Products.resize(kDishMaxLines);
}

// Each ingredient put in the draft gets its entry in Out.Lines in the same pass, so the two lists
// run in step; one source line may give several of both. Unsplit counts lines that weren't
// understood, Unknown counts products that aren't in the catalogue.
TImportResult DraftOfRecipe(const TImportedRecipe &R, const TProductKeys &Keys) {
    TImportResult Out;
    Out.Cuts = R.Cuts;
    Out.Remarks = R.Remarks;
    TDishDraft &D = Out.Draft;
    D.Name = CleanDishName(R.Name);
    // A recipe that doesn't tell its persons is taken to be for four.
    D.Persons = QuantityStr(R.Persons > 0 ? R.Persons : 4 * kQuantityOne);
    for (const std::u16string &C : R.Categories)
        if (D.Categories.size() < kDishMaxCategories) D.Categories.push_back(CleanDishName(C));
    // The source goes with the preparation: the description field is the word of the persons number.
    D.Text = Clean(R.Text);
    // The recipe's web address, else its file's name: a path on this machine means nothing in a book sent elsewhere.
    const std::u16string Source = IsWebAddress(R.Source) ? R.Source : ExtractFileName(R.Source);
    if (!Source.empty()) D.Text += (D.Text.empty() ? u"" : u"\r\n\r\n") + (u"Bron: " + Clean(Source));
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
            // "zout en peper": a line for each product, the amount (if any) with the first; a pinch, a dash of each
            // ("snufje zout en peper") with each.
            std::vector<std::u16string> Products{Line.Split.Product};
            Products.insert(Products.end(), Line.Split.More.begin(), Line.Split.More.end());
            // The first product is taken in any case; only the further ones of a line stop at
            // kDishMaxLines.
            for (size_t K = 0; K < Products.size() && (K == 0 || D.Ings.size() < kDishMaxLines); ++K) {
                TImportLine One = Line;
                One.Split.More.clear();
                One.Split.Product = Products[K];
                if (K > 0 && !Line.Split.Each) One.Split.Amount = 0, One.Split.Unit.clear();
                // Spelled belongs to the first product: OfLine looks at it first, so left in place
                // it could give "peper" the product found for "zout". The note stays with the
                // first as well.
                if (K > 0) One.Split.Spelled.clear(), One.Split.Note.clear();
                if (const std::u16string Known = Keys.OfLine(One.Split); !Known.empty()) {
                    One.Split.Product = Known;
                    One.Known = true;
                } else {
                    ++Out.Unknown;
                }
                D.Ings.push_back(
                    IngLine(0, One.Split.Product, One.Split.Amount, One.Split.Unit, IngredientNote(One.Split.Note)));
                Out.Lines.push_back(std::move(One));
            }
            continue;
        }
        Out.Lines.push_back(std::move(Line));
    }
    return Out;
}

// Lists what the person should look at, one item a line: products not in the catalogue and lines
// not understood, then the remarks, then the cuts. Headings and known products are passed over; an
// empty result means there is nothing to report.
std::u16string ImportAttention(const TImportResult &Result) {
    std::u16string Out;
    for (const TImportLine &L : Result.Lines) {
        if (L.IsText || L.Known) continue;
        if (!Out.empty()) Out += u"\r\n";
        Out += L.Split.Understood ? u"nieuw product: " + L.Split.Product : u"geen product gevonden: " + L.Source;
    }
    for (const std::u16string &Remark : Result.Remarks) {
        if (!Out.empty()) Out += u"\r\n";
        Out += Remark;
    }
    for (const std::u16string &C : Result.Cuts) {
        if (!Out.empty()) Out += u"\r\n";
        Out += u"beperkt: " + C;
    }
    return Out;
}
