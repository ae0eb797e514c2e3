#include "cli/kitchen_commands.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "documents/builders.h"
#include "documents/html.h"
#include "documents/html_template.h"
#include "foundation/data_lock.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "foundation/xbuzz.h"
#include "kitchen/book_files.h"
#include "kitchen/cookbooks.h"
#include "kitchen/import_run.h"
#include "kitchen/kitchen.h"
#include "kitchen/mealmaster.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "kitchen/web_recipe.h"
#include "online/cloud_mail.h"
#include "online/http.h"
#include "online/recipe_sources.h"
#include "online/service.h"
#include "online/web_books.h"
#include "records/rx_make_line.h"
#include "records/rx_search.h"

std::u16string MailTo, MailSubject;

void TTerminalUi::ShowError(std::u16string_view Text) {
    std::fprintf(stderr, "mandolo-cli: %s\n", TextToUtf8(Text).c_str());
}

void TTerminalUi::ShowInfo(std::u16string_view Text) {
    std::printf("%s\n", TextToUtf8(Text).c_str());
}

bool TTerminalUi::AskMail(const std::vector<std::u16string> &, std::u16string &To, std::u16string &Subject) {
    if (MailTo.empty()) return false;
    To = MailTo;
    if (!MailSubject.empty()) Subject = MailSubject;
    return true;
}

// How long a changing command waits for another one that holds the data folder.
constexpr int32_t kToolLockWaitMs = 10000;

bool OpenKitchen(TTerminalUi &Ui, TKitchenUse Use) {
    SetUserInterface(&Ui);
    // Long operations show their progress lines on the terminal (standard error, so that output stays clean).
    TXBuzzHooks Buzz;
    Buzz.Run = [](const TXBuzzProc &Proc, std::u16string_view Title) {
        std::fprintf(stderr, "%s\n",
                     TextToUtf8(Title.empty() ? std::u16string_view(u"Mandolo data acces...") : Title).c_str());
        Proc();
    };
    Buzz.Label = [](std::u16string_view Text, int32_t Level) {
        if (Level >= 0 && Level <= 2) std::fprintf(stderr, "%*s%s\n", 2 * Level, "", TextToUtf8(Text).c_str());
    };
    SetXBuzzHooks(Buzz);
    ResolveFolders(fmAuto, u"");
    if (!OpenSettings(smTwoFiles, u"mandolo")) Ui.ShowError(LastError);
    ApplyStartSettings();
    InstallOnlineDocuments();
    if (Use == kuChange) {
        if (!LockDataFolder(dhTool, kToolLockWaitMs)) {
            Fail(LastError);
            return false;
        }
        RemoveStaleSaveFiles(DataFolder, u"*");
    }
    // A new data folder is set up as a first start of the program does, by whoever gets its lock first. The books
    // the service hands out follow, within the deadline of a start's talk, so that a host that does not answer
    // holds the command a few seconds at most.
    std::vector<std::u16string> Seeded;
    if (DataFolderIsNew() && LockDataFolder(dhTool, kToolLockWaitMs) && SeedNewDataFolder(DeployFolder(), Seeded)) {
        HttpSetTimeouts(3, 10);
        HttpSetDeadline(kStartTalkMs);
        DeployBooks(Seeded);
        HttpSetDeadline(0);
        HttpSetTimeouts(10, 30);
    }
    if (Use == kuRead) UnlockDataFolder();
    LoadAllData();
    for (const std::u16string &Problem : LoadProblems)
        Ui.ShowError(Problem);
    return true;
}

int CloseKitchen(int Status, TKitchenUse Use) {
    if (Use == kuChange && !SaveAllData()) Status = Fail(LastError);
    UnlockDataFolder();
    FinalizeFoundation();
    SetUserInterface(nullptr);
    return Status;
}

namespace {

std::string U8(const std::u16string &S) {
    return TextToUtf8(S);
}

// A number as typed, with a decimal point or comma.
bool ParseAmount(const std::u16string &Text, Quantity &Q) {
    std::u16string S = Text;
    for (char16_t &C : S)
        if (C == u',') C = u'.';
    TTextPtr P = S.c_str();
    double X = 0;
    if (!ParseFloat(P, X) || *P) return false;
    Q = QuantityFromFloat(X);
    return true;
}

int Books() {
    std::unordered_map<uint32_t, int32_t> Counts;
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
        ++Counts[static_cast<uint32_t>(RxItemInt(rxDishes, I, dsBook, -1))];
    for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I)
        std::printf("%s\t%s\t%s\t%d\n", U8(RxItemStr(rxBooks, I, bkKey, -1)).c_str(),
                    U8(RxItemStr(rxBooks, I, bkTitle, -1)).c_str(), U8(RxItemStr(rxBooks, I, bkAuthor, -1)).c_str(),
                    Counts[RxLineId(rxBooks, I)]);
    // The list is incomplete when a book could not be read (said on standard error at load).
    return LoadProblems.empty() ? 0 : 1;
}

// The key of the book named Given: its key, or else its short name or file name (".brx" may be left off), in any
// case; Given itself when no book answers to it.
std::u16string BookKeyFor(const std::u16string &Given) {
    auto Same = [](const std::u16string &A, const std::u16string &B) {
        return !A.empty() && TextCompare(A.c_str(), B.c_str(), false, cmOrder) == 0;
    };
    for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I)
        if (RxItemStr(rxBooks, I, bkKey, -1) == Given) return Given;
    for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I) {
        const std::u16string File = ExtractFileName(RxItemStr(rxBooks, I, bkPath, -1));
        const std::u16string Stem = File.size() > 4 ? File.substr(0, File.size() - 4) : File;
        if (Same(RxItemStr(rxBooks, I, bkPageCode, -1), Given) || Same(File, Given) || Same(Stem, Given))
            return RxItemStr(rxBooks, I, bkKey, -1);
    }
    return Given;
}

// The dish NUMBER of the book named BOOK (see BookKeyFor); 0 when there is none.
uint32_t DishOf(const std::u16string &Book, const std::u16string &Number) {
    return ResolveDish(RxMakeLine({u"", u"", u"", BookKeyFor(Book), Number}, kFieldSep).c_str());
}

std::u16string BookKeyOf(TTextPtr Dish) {
    return RxItemStr(rxBooks, RxFindIndex(rxBooks, static_cast<uint32_t>(FieldInt(Dish, dsBook)), 0), bkKey, -1);
}

int Dishes(const TArgs &W) {
    std::u16string Words;
    for (size_t I = 1; I < W.size(); ++I)
        Words += W[I] + u" ";
    const std::u16string Fields = WordsToFields(Words.c_str());
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I) {
        const TTextPtr Dish = RxLineAt(rxDishes, I);
        const std::u16string Name = FieldStr(Dish, dsName);
        if (!MatchAllWords(Name.c_str(), Fields.c_str(), true)) continue;
        std::printf("%s\t%d\t%s\t%s\n", U8(BookKeyOf(Dish)).c_str(), FieldInt(Dish, dsNumber), U8(Name).c_str(),
                    U8(FieldStr(Dish, dsPersons)).c_str());
    }
    return 0;
}

void ShowPlanning() {
    for (int32_t I = 0; I < RxCount(rxPlanning, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxPlanning, I);
        const std::string Text = U8(FieldStr(Line, plText));
        switch (FieldInt(Line, plKind) & 3) {
        case pkDay:
            std::printf("day\t%s\n", Text.c_str());
            break;
        case pkText:
            std::printf("text\t%s\n", Text.c_str());
            break;
        default: {
            const Quantity Persons = ItemQuantity(Line, plPersons);
            const TTextPtr Dish = FindDish(static_cast<uint32_t>(FieldInt(Line, plDish)));
            const std::u16string Word = PersonsWord(FieldStr(Dish, dsDescription), Persons == kQuantityOne);
            std::printf("dish\t%s\t%s\t%s\t%d%s\n", Text.c_str(), U8(QuantityText(Word, Persons)).c_str(),
                        U8(FieldStr(Line, plKey)).c_str(), FieldInt(Line, plNumber), Dish ? "" : "\t(not loaded)");
        }
        }
    }
}

int Plan(const TArgs &W) {
    const std::u16string Sub = W.size() > 1 ? W[1] : u"";
    if (Sub == u"show" && W.size() == 2) {
        ShowPlanning();
        return 0;
    }
    if (Sub == u"add" && (W.size() == 4 || W.size() == 5)) {
        const uint32_t Dish = DishOf(W[2], W[3]);
        if (!Dish)
            return Fail(u"geen gerecht " + W[3] + u" in een geladen boek met sleutel, korte naam of bestand " + W[2]);
        AddPlanningDish(rxPlanning, Dish);
        if (W.size() == 5) {
            Quantity Persons;
            if (!ParseAmount(W[4], Persons) || Persons <= 0) return Fail(u"PERSONEN moet een getal boven 0 zijn");
            RxReplaceLine(rxPlanning, std::u16string_view(QuantityStr(Persons)), RxCount(rxPlanning, 0) - 1, plPersons,
                          -1);
        }
    } else if (Sub == u"day" && W.size() == 2) {
        AddDayLine(rxPlanning);
    } else if (Sub == u"text" && W.size() == 3) {
        RxAddLine(rxPlanning, RxMakeLine({u"", pkText, W[2]}, kFieldSep), 0);
    } else if (Sub == u"new" && W.size() == 2) {
        NewPlanning();
    } else if (Sub == u"clear" && W.size() == 2) {
        RxNew(rxPlanning, rxNoIds, 0);
    } else {
        return Usage("plan show | plan add BOEK NUMMER [PERSONEN] | plan day | plan text TEKST | plan new | "
                     "plan clear");
    }
    MenusModified = true;
    ShowPlanning();
    return 0;
}

int Needs(const TArgs &W) {
    const std::u16string Sub = W.size() > 1 ? W[1] : u"";
    if (Sub == u"add" && W.size() == 5) {
        Quantity Amount;
        if (!ParseAmount(W[3], Amount)) return Fail(u"HOEVEELHEID moet een getal zijn");
        RxAddLine(rxExtraNeeds, RxMakeLine({u"", W[2], std::u16string_view(QuantityStr(Amount)), W[4]}, kFieldSep), 0);
        MenusModified = true;
    } else if (Sub == u"text" && W.size() == 3) {
        RxAddLine(rxExtraNeeds, RxMakeLine({1, W[2]}, kFieldSep), 0);
        MenusModified = true;
    } else if (!(Sub == u"show" && W.size() == 2)) {
        return Usage("needs show | needs add NAAM HOEVEELHEID EENHEID | needs text TEKST");
    }
    for (int32_t I = 0; I < RxCount(rxExtraNeeds, 0); ++I) {
        const TTextPtr Need = RxLineAt(rxExtraNeeds, I);
        std::printf("%s\t%s\n", U8(FieldStr(Need, igName)).c_str(),
                    U8(QuantityText(FieldStr(Need, igUnit), ItemQuantity(Need, igAmount))).c_str());
    }
    return 0;
}

int ProductIndexOf(const std::u16string &Name);

// The list as the pages and the phone get it: a list corrected by hand is kept as it is (its areas brought up to
// date), and since it no longer follows the planning the person is told so on standard error, with the way back.
void ListAsKept() {
    if (!ShopListKept) {
        ComputeShopList();
        return;
    }
    RefreshListAreas();
    std::fputs(
        "Let op: deze boodschappenlijst is met de hand aangepast en bewaard; hij volgt wijzigingen van de planning "
        "niet.\n"
        "Met 'mandolo-cli shoplist --new' wordt hij opnieuw berekend (de aanpassingen gaan dan verloren).\n",
        stderr);
}

int ShopListCommand(const TArgs &W) {
    static const char *const Form = "shoplist [--new] [--save] | shoplist shop PRODUCT WINKEL|- [--always]";
    if (W.size() >= 4 && W[1] == u"shop") {
        // Another shop for a product's line: for this planning, or always; "-" for its area's shops again.
        const bool Always = W.size() == 5 && W[4] == u"--always";
        if (W.size() > 5 || (W.size() == 5 && !Always)) return Usage(Form);
        const std::u16string Shop = W[3] == u"-" ? u"" : W[3];
        if (!Shop.empty() && ShopIndex(Shop) < 0) return Fail(u"geen winkel " + Shop);
        if (Always && ProductIndexOf(W[2]) < 0) return 1;
        SendProductToShop(W[2], Shop, Always);
        return 0;
    }
    bool Save = false, New = false;
    for (size_t K = 1; K < W.size(); ++K) {
        bool &Flag = W[K] == u"--save" ? Save : New;
        if ((W[K] != u"--save" && W[K] != u"--new") || Flag) return Usage(Form);
        Flag = true;
    }
    if (New && ShopListKept) {
        // The corrections made by hand go: the list follows the planning again.
        ShopListKept = false;
        MenusModified = true;
    }
    ListAsKept();
    BuildListView();
    for (int32_t I = 0; I < RxCount(rxListView, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxListView, I);
        const std::string Name = U8(FieldStr(Line, 1));
        switch (FieldInt(Line, 0)) {
        case 1:
            if (const std::u16string Price = FieldStr(Line, 2); !Price.empty())
                std::printf("== %s\t%s\n", Name.c_str(), U8(Price).c_str());
            else
                std::printf("== %s\n", Name.c_str());
            break;
        case 2:
            std::printf("-- %s\n", Name.c_str());
            break;
        default:
            std::printf("%s\t%s\n", Name.c_str(), U8(FieldStr(Line, 2)).c_str());
            break;
        }
    }
    if (MemoCount() > 0) {
        std::puts("MEMO");
        for (int32_t N = 0; N < MemoCount(); ++N) {
            const TTextPtr Line = RxLineAt(rxShopList, MemoLine(N));
            std::printf("%s\t%s\n", U8(FieldStr(Line, slName)).c_str(), U8(FieldStr(Line, slText)).c_str());
        }
    }
    if (const Quantity Price = ShopListPrice(); Price > 0) std::printf("TOTAAL\t%s\n", U8(PriceText(Price)).c_str());
    if (Save && !SaveListFile()) return Fail(LastError);
    return 0;
}

// The template of --template: a file when the value names one (it has a "/" or ends in ".htm"), else a template name
// (a data folder override or the built-in one).
bool TemplateOf(const std::u16string &Value, std::u16string &Template) {
    if (Value.find(u'/') == std::u16string::npos && !(Value.size() > 4 && Value.ends_with(u".htm"))) {
        Template = GetTemplate(Value);
        return true;
    }
    if (LoadTemplateFile(Template, Value)) return true;
    Fail(u"kan het sjabloon niet lezen: " + Value + u": " + LastError);
    return false;
}

int Render(const TArgs &W) {
    static const char Form[] =
        "render dish BOEK NUMMER [--persons N] [--pics 0|1|2|3] [--print] [--template NAAM|BESTAND] [-o BESTAND] | "
        "render menu [--special MENUNAAM] [--print] [-o BESTAND] | "
        "render shoplist [--template slist_browser|slist_viewer|slist_cloud] [--print] [-o BESTAND]";
    const std::u16string What = W.size() > 1 ? W[1] : u"";
    size_t First = 2;
    if (What == u"dish")
        First = 4;
    else if (What != u"menu" && What != u"shoplist")
        return Usage(Form);
    if (W.size() < First) return Usage(Form);
    std::u16string TemplateName = What == u"dish"   ? u"dish_browser"
                                  : What == u"menu" ? u"menu_browser"
                                                    : u"slist_browser";
    std::u16string Out, Special;
    Quantity Persons = 0;
    bool Print = false, HasSpecial = false;
    int32_t Pics = 2;
    for (size_t I = First; I < W.size(); ++I) {
        const std::u16string &A = W[I];
        const bool HasValue = I + 1 < W.size();
        if (A == u"--print") {
            Print = true;
        } else if (A == u"--persons" && HasValue && What == u"dish") {
            if (!ParseAmount(W[++I], Persons) || Persons <= 0) return Fail(u"--persons moet een getal boven 0 zijn");
        } else if (A == u"--pics" && HasValue && What == u"dish") {
            int64_t N;
            if (!ParseNumber(W[++I], 0, 3, N)) return Fail(u"--pics moet 0, 1, 2 of 3 zijn");
            Pics = static_cast<int32_t>(N);
        } else if (A == u"--template" && HasValue && What != u"menu") {
            TemplateName = W[++I];
        } else if (A == u"--special" && HasValue && What == u"menu") {
            Special = W[++I];
            HasSpecial = true;
        } else if (A == u"-o" && HasValue) {
            Out = W[++I];
        } else {
            return Usage(Form);
        }
    }
    std::u16string Template;
    if (!TemplateOf(TemplateName, Template)) return 1;
    Printing = Print;
    if (What == u"dish") {
        const uint32_t Dish = DishOf(W[2], W[3]);
        if (!Dish)
            return Fail(u"geen gerecht " + W[3] + u" in een geladen boek met sleutel, korte naam of bestand " + W[2]);
        PicSize = Pics;
        RenderDish(Template, Dish, Persons);
    } else if (What == u"menu") {
        if (HasSpecial) {
            const int32_t Index = RxFindText(rxSpecNames, Special.c_str(), 1, 0);
            if (Index < 0) return Fail(u"geen speciaal menu " + Special);
            SelectSpecial(RxLineId(rxSpecNames, Index));
        }
        RenderMenu(Template, HasSpecial);
    } else {
        ListAsKept();
        BuildListView();
        RenderShopList(Template);
    }
    const std::string Bytes = U8(HtmlOut);
    HtmlOut.clear();
    if (Out.empty()) {
        std::fwrite(Bytes.data(), 1, Bytes.size(), stdout);
        return 0;
    }
    if (!SaveMemToFile(Bytes.data(), Bytes.size(), Out)) return Fail(LastError);
    return 0;
}

// The loaded book with Key, which the person may write into (Name as typed, for the message): 0 and its id in Book,
// else the failure status.
int WritableBook(const std::u16string &Key, const std::u16string &Name, uint32_t &Book) {
    Book = 0;
    for (int32_t I = 0; I < RxCount(rxBooks, 0) && !Book; ++I)
        if (RxItemStr(rxBooks, I, bkKey, -1) == Key) Book = RxLineId(rxBooks, I);
    if (!Book) return Fail(u"geen boek " + Name);
    if (BookReadOnly(Book)) return Fail(u"Boek is niet wijzigbaar!");
    return 0;
}

// dish export BOOKKEY DISHNUMBER FILE.drx | dish import FILE.drx --book BOOKKEY: a dish between books and folders,
// as the dish list's "Exporteren" and the dish editor's "Importeer" move it.
int DishCommand(const TArgs &W) {
    if (W.size() == 5 && W[1] == u"export") {
        const uint32_t Dish = DishOf(W[2], W[3]);
        if (!Dish) return Fail(u"geen gerecht " + W[3] + u" in boek " + W[2]);
        std::u16string File = AbsolutePath(W[4]);
        if (ExtractFileExt(File).empty()) File += u".drx";
        return ExportDish(Dish, File) ? 0 : Fail(LastError);
    }
    if (W.size() == 5 && W[1] == u"import" && W[3] == u"--book") {
        TDishDraft D;
        std::vector<std::u16string> Cuts;
        if (!ReadDishFile(AbsolutePath(W[2]), D, &Cuts)) return Fail(LastError);
        for (const std::u16string &C : Cuts)
            std::fprintf(stderr, "mandolo-cli: beperkt: %s\n", U8(C).c_str());
        const std::u16string Key = BookKeyFor(W[4]);
        uint32_t Book = 0;
        if (const int Status = WritableBook(Key, W[4], Book)) return Status;
        const uint32_t Id = StoreDish(0, Book, D, true);
        if (!Id) return Fail(LastError);
        const TTextPtr Dish = FindDish(Id);
        std::printf("%s\t%d\t%s\n", U8(Key).c_str(), FieldInt(Dish, dsNumber), U8(FieldStr(Dish, dsName)).c_str());
        return 0;
    }
    return Usage("dish export BOEK NUMMER BESTAND.drx | dish import BESTAND.drx --book BOEK");
}

// book new TITLE [AUTHOR]: an empty book of the person's own, active from the next start; prints its file and key.
int BookCommand(const TArgs &W) {
    if ((W.size() != 3 && W.size() != 4) || W[1] != u"new" || W[2].empty()) return Usage("book new TITEL [AUTEUR]");
    std::u16string File;
    if (!NewBookFile(W[2], W.size() == 4 ? W[3] : u"", File)) return Fail(LastError);
    TRxP Book;
    if (!OpenBook(Book, DataFolder + File)) return Fail(LastError);
    std::printf("%s\t%s\n", U8(File).c_str(), U8(BookPropsOf(Book).Key).c_str());
    return 0;
}

// A run of imports on the terminal: each recipe stored as it comes, its lines and its outcome printed. The data
// folder is locked only while recipes are stored: it is freed (the data saved) before anything is fetched from the
// network, and taken again, the kitchen read anew, for the next recipe.
class TCliImport : public TRecipeSink {
public:
    TCliImport(std::u16string Key, std::u16string Name, uint32_t Book, bool DryRun)
        : FKey(std::move(Key)), FName(std::move(Name)), FBook(Book), FDryRun(DryRun), FRun(Book, DryRun) {}
    bool Take(TFoundRecipe &&Found) override {
        if (!Hold()) return false;
        TImportResult Result;
        const TImportOutcome &O = FRun.Store(std::move(Found), &Result);
        if (!Result.Lines.empty() || !Result.Cuts.empty()) {
            std::printf("dish\t%s\t%s\n", U8(Result.Draft.Name).c_str(), U8(Result.Draft.Persons).c_str());
            for (const TImportLine &L : Result.Lines) {
                const char *State = L.IsText || !L.Split.Understood ? "tekst" : L.Known ? "ok" : "nieuw";
                std::u16string Made;
                if (!L.IsText && L.Split.Understood) {
                    // "2 el", "takjes" (a unit of no amount), or nothing, before the product.
                    Made = TrimText(QuantityText(L.Split.Unit, L.Split.Amount));
                    Made += (Made.empty() ? u"" : u" ") + L.Split.Product;
                }
                std::printf("  %s\t%s\t%s\t%s\n", State, U8(L.Source).c_str(), U8(Made).c_str(),
                            U8(L.Split.Note).c_str());
            }
            for (const std::u16string &C : Result.Cuts)
                std::printf("  beperkt\t%s\n", U8(C).c_str());
        }
        if (O.DishId && !FDryRun && O.State != TImportState::Unchanged && O.State != TImportState::LocallyChanged)
            std::printf("stored\t%s\t%d\n", U8(FKey).c_str(), FieldInt(FindDish(O.DishId), dsNumber));
        std::printf("recipe\t%s\n", U8(ImportReportLine(O)).c_str());
        std::fflush(stdout);
        return true;
    }
    // Saves what was stored and frees the data folder; false with LastError when the data could not be saved.
    bool Release() {
        if (!FLocked) return true;
        FLocked = false;
        const bool Saved = SaveAllData();
        if (!Saved) FSaveError = LastError;
        UnlockDataFolder();
        return Saved;
    }
    const TImportRun &Run() const { return FRun; }
    std::u16string FSaveError;

private:
    // The data folder locked and the kitchen as it is now, before a recipe is stored.
    bool Hold() {
        if (FDryRun || FLocked) return FSaveError.empty();
        if (!FSaveError.empty()) return false;
        if (!LockDataFolder(dhTool, kToolLockWaitMs)) {
            FSaveError = LastError;
            return false;
        }
        FLocked = true;
        RemoveStaleSaveFiles(DataFolder, u"*");
        LoadAllData();
        if (WritableBook(FKey, FName, FBook)) {
            FSaveError = LastError;
            return false;
        }
        FRun.Reread(FBook);
        return true;
    }
    std::u16string FKey, FName;
    uint32_t FBook;
    bool FDryRun, FLocked = false;
    TImportRun FRun;
};

// import SOURCE... --book BOOKKEY [--dry-run] [--report FILE] [--columns MAPPING]: recipes made into dishes of a book
// of the person's own, from web addresses, files and folders of the programs people move from (see
// kitchen/recipe_formats.h) and text files of web addresses. Prints each dish and its lines: "ok" (a product of the
// catalogue), "nieuw" (a product the catalogue does not have yet), "tekst" (kept as a text line: a heading, or no
// product found) and what the limits cut; "stored" with its number; then "recipe" and its outcome (state, name,
// source, what to look at or why it failed). It goes on past every broken recipe and ends with a "summary" line.
// Exit status 0: every recipe imported; 2: some failed; 1: none imported. A second run of the same sources adds
// nothing: an unchanged recipe is "ongewijzigd", a changed one is updated unless the dish was changed since.
int ImportCommand(const TArgs &W) {
    static const char *const Use = "import ADRES|BESTAND|MAP... --book BOEK [--dry-run] [--report BESTAND] "
                                   "[--columns BETEKENIS=KOP,...]";
    std::vector<std::u16string> Sources;
    std::u16string Name, ReportFile;
    bool DryRun = false;
    TGatherOptions Options;
    for (size_t K = 1; K < W.size(); ++K) {
        const bool Value = K + 1 < W.size();
        if (W[K] == u"--book" && Value)
            Name = W[++K];
        else if (W[K] == u"--report" && Value)
            ReportFile = AbsolutePath(W[++K]);
        else if (W[K] == u"--columns" && Value) {
            if (!ReadCsvColumns(W[++K], Options.Columns)) return Fail(LastError);
        } else if (W[K] == u"--dry-run")
            DryRun = true;
        else if (W[K].starts_with(u"--"))
            return Usage(Use);
        else
            Sources.push_back(W[K]);
    }
    if (Sources.empty() || Name.empty()) return Usage(Use);
    const std::u16string Key = BookKeyFor(Name);
    uint32_t Book = 0;
    if (const int Status = WritableBook(Key, Name, Book)) return Status;
    TCliImport Import(Key, Name, Book, DryRun);
    Options.BeforeNetwork = [&Import] { Import.Release(); };
    GatherRecipes(Sources, Options, Import);
    const bool Saved = Import.Release();
    if (!Import.FSaveError.empty()) return Fail(Import.FSaveError);
    const TImportRun &Run = Import.Run();
    const auto Figure = [](int32_t N) { return Utf8ToText(std::to_string(N)); };
    std::u16string Summary = u"summary\tregels " + Figure(Run.Lines) + u"\tbegrepen " + Figure(Run.Understood) +
                             u"\tnieuwe producten " + Figure(Run.NewProducts) + u"\ttekstregels " +
                             Figure(Run.TextLines);
    for (const TImportState S : {TImportState::Imported, TImportState::Review, TImportState::Unchanged,
                                 TImportState::Updated, TImportState::LocallyChanged, TImportState::Failed})
        Summary.append(u"\t").append(ImportStateWord(S)).append(u" ").append(Figure(Run.Count(S)));
    std::printf("%s\n", U8(Summary).c_str());
    int Status = Saved ? Run.ExitStatus() : 1;
    if (!ReportFile.empty()) {
        std::u16string Text = ImportReportTable(Run.Outcomes());
        Text += Summary.substr(Summary.find(u'\t') + 1) + u"\n";
        const std::string Bytes = U8(Text);
        if (!SaveFileSafe(ReportFile, Bytes.data(), Bytes.size())) Status = Fail(LastError);
    }
    for (const TImportOutcome &O : Run.Outcomes())
        if (O.State == TImportState::Failed)
            std::fprintf(stderr, "mandolo-cli: %s: %s\n", U8(O.Source.empty() ? O.Name : O.Source).c_str(),
                         U8(O.Detail).c_str());
    return Status;
}

// --- Products: what they weigh, what they are sold in, what is in the house ---------------------------------------

int ProductIndexOf(const std::u16string &Name) {
    const int32_t I = FindProduct(Name.c_str());
    if (I < 0) Fail(u"geen product " + Name);
    return I;
}

// The catalogue's product of Name; one the planning or the extra needs name but the catalogue lacks is made there, as
// an import makes it (the starter table's area and facts, or none), and said so. -1 (said why) for any other name.
int ProductIndexOrNew(const std::u16string &Name) {
    if (const int32_t I = FindProduct(Name.c_str()); I >= 0) return I;
    const std::u16string Clean = TrimText(Name);
    if (!NeededByPlan(Clean)) return ProductIndexOf(Name);
    const uint32_t Id = StoreProduct(0, lmBuy, 0, Clean);
    const int32_t I = RxFindIndex(rxProducts, Id, 0);
    if (I < 0) return ProductIndexOf(Name);
    CompleteNewProduct(I);
    const int32_t Area = RxItemInt(rxProducts, I, prArea, -1);
    std::printf("nieuw product\t%s\t%s\n", U8(Clean).c_str(),
                Area ? U8(RxFieldOfId(rxAreas, static_cast<uint32_t>(Area), arName, -1)).c_str() : "zonder afdeling");
    return I;
}

// The amount and unit of a command's words from First on: "1 1/2", "1,5 kg", "½ blik", "-2 stuks"; false (said why)
// for an amount that cannot be read or a unit this program does not know and the product has no weight for.
bool StockAmount(const TArgs &W, size_t First, int32_t Product, Quantity &Amount, std::u16string &Unit) {
    std::u16string Text;
    for (size_t K = First; K < W.size(); ++K)
        Text += (K > First ? u" " : u"") + W[K];
    Text = TrimText(Text);
    const bool Negative = Text.starts_with(u"-");
    if (!ReadAmountWithUnit(Negative ? std::u16string_view(Text).substr(1) : std::u16string_view(Text), Amount, Unit)) {
        Fail(LastError);
        return false;
    }
    if (Negative) Amount = -Amount;
    bool Known = KnownUnit(Unit);
    for (const TNamedWeight &N : ProductFactsOf(Product).Named)
        Known = Known || ListUnit(N.Unit) == ListUnit(Unit);
    if (!Known) {
        Fail(u"onbekende eenheid \"" + Unit +
             u"\": geef g, kg, ml, l, stuks, een eenheid als blik, pak of teen, of "
             u"een eenheid uit uw gerechten");
        return false;
    }
    return true;
}

std::u16string StockText(const TProductStock &S) {
    return S.Amount ? QuantityText(S.Unit, S.Amount) + (S.Unit.empty() ? u" stuks" : u"") : u"";
}

// product show NAME | product set NAME piece-weight|density|unit-weight|pack|price|shop VALUE (empty VALUE clears)
int ProductCommand(const TArgs &W) {
    if (W.size() == 3 && W[1] == u"show") {
        const int32_t I = ProductIndexOf(W[2]);
        if (I < 0) return 1;
        const TProductStock Stock = ProductStock(I);
        const TProductFacts F = ProductFactsOf(I);
        const uint32_t Area = static_cast<uint32_t>(RxItemInt(rxProducts, I, prArea, -1));
        std::printf("naam\t%s\n", U8(RxItemStr(rxProducts, I, prName, -1)).c_str());
        std::printf("afdeling\t%s\n", U8(Area ? RxFieldOfId(rxAreas, Area, arName, -1) : u"").c_str());
        std::printf("voorraad\t%s\n", U8(StockText(Stock)).c_str());
        std::printf("altijd in huis\t%s\n", Stock.Staple ? "ja" : "nee");
        const auto Fact = [](const char16_t *Unit, Quantity Q) { return U8(Q ? QuantityText(Unit, Q) : u""); };
        std::printf("gewicht per stuk\t%s\n", Fact(u"g", F.PieceGrams).c_str());
        std::printf("dichtheid\t%s\n", Fact(u"g/ml", F.Density).c_str());
        for (const TNamedWeight &N : F.Named)
            std::printf("gewicht per %s\t%s\n", U8(UnitWord(N.Unit, true)).c_str(),
                        U8(QuantityText(u"g", N.Grams)).c_str());
        for (const TProductPack &P : ProductPacks(I))
            std::printf("verpakking\t%s\n", U8(ProductPackText(P)).c_str());
        return 0;
    }
    static const char *const Form =
        "product show NAAM | product set NAAM piece-weight|density|unit-weight|pack|price|shop|list WAARDE";
    if (W.size() != 5 || W[1] != u"set") return Usage(Form);
    const int32_t I = ProductIndexOrNew(W[2]);
    if (I < 0) return 1;
    const std::u16string &What = W[3], Value = TrimText(W[4]);
    TProductFacts F = ProductFactsOf(I);
    std::vector<TProductPack> Packs = ProductPacks(I);
    if (What == u"piece-weight" || What == u"density" || What == u"unit-weight") {
        Quantity Q = 0;
        if (What == u"piece-weight") {
            if (!Value.empty() && !ReadGrams(Value, Q)) return Fail(LastError);
            F.PieceGrams = Q;
        } else if (What == u"density") {
            if (!ReadTypedQuantity(Value, Q)) return Fail(LastError);
            F.Density = Q;
        } else if (Value.empty()) {
            F.Named.clear();
        } else {
            TNamedWeight Weight;
            if (!ReadUnitWeight(Value, Weight)) return Fail(LastError);
            std::erase_if(F.Named, [&](const TNamedWeight &N) { return ListUnit(N.Unit) == ListUnit(Weight.Unit); });
            F.Named.push_back(Weight);
        }
        SetProductFacts(I, F);
        return 0;
    }
    if (What == u"list") {
        // As the product editor's choice: to buy, to check only (memo), or never on the list.
        const std::u16string_view Modes[] = {u"kopen", u"memo", u"nooit"};
        const auto It = std::find(std::begin(Modes), std::end(Modes), LowerText(Value));
        if (It == std::end(Modes)) return Fail(u"lijst: kopen, memo of nooit");
        RxReplaceInt(rxProducts, static_cast<int32_t>(It - std::begin(Modes)), I, prMode, -1);
        SapModified = true;
        return 0;
    }
    if (What != u"pack" && What != u"price" && What != u"shop") return Usage(Form);
    if (Value.empty()) {
        if (What != u"pack") return Usage(Form);
        SetProductPacks(I, {});
        return 0;
    }
    TProductPack Given;
    if (!ReadProductPack(Value, Given)) return Fail(LastError);
    if (!Given.Shop.empty() && ShopIndex(Given.Shop) < 0) return Fail(u"geen winkel " + Given.Shop);
    const auto Same = [&](const TProductPack &P) {
        return P.Amount == Given.Amount && ListUnit(P.Unit) == ListUnit(Given.Unit);
    };
    const auto It = std::find_if(Packs.begin(), Packs.end(), Same);
    if (What == u"pack") {
        if (It != Packs.end())
            *It = Given;
        else
            Packs.push_back(Given);
    } else if (It == Packs.end()) {
        return Fail(u"geen verpakking van " + QuantityText(Given.Unit, Given.Amount) + u"; voeg die eerst toe (pack)");
    } else if (What == u"price") {
        It->Price = Given.Price;
    } else {
        It->Shop = Given.Shop;
    }
    SetProductPacks(I, Packs);
    return 0;
}

// stock show | stock set PRODUCT AMOUNT UNIT | stock add PRODUCT AMOUNT UNIT | stock staple PRODUCT on|off
int StockCommand(const TArgs &W) {
    static const char *const Form = "stock show | stock set PRODUCT HOEVEELHEID [EENHEID] | stock add PRODUCT "
                                    "HOEVEELHEID [EENHEID] | stock staple PRODUCT on|off";
    if (W.size() == 2 && W[1] == u"show") {
        for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I) {
            const TProductStock S = ProductStock(I);
            if (S.Amount || S.Staple)
                std::printf("%s\t%s\t%s\n", U8(RxItemStr(rxProducts, I, prName, -1)).c_str(), U8(StockText(S)).c_str(),
                            S.Staple ? "altijd in huis" : "");
        }
        return 0;
    }
    if (W.size() == 4 && W[1] == u"staple" && (W[3] == u"on" || W[3] == u"off")) {
        const int32_t I = ProductIndexOrNew(W[2]);
        if (I < 0) return 1;
        SetProductStaple(I, W[3] == u"on");
        return 0;
    }
    if (W.size() < 4 || (W[1] != u"set" && W[1] != u"add")) return Usage(Form);
    const int32_t I = ProductIndexOrNew(W[2]);
    if (I < 0) return 1;
    Quantity Amount = 0;
    std::u16string Unit;
    if (!StockAmount(W, 3, I, Amount, Unit)) return 1;
    const TProductStock Old = ProductStock(I);
    if (W[1] == u"set" || Old.Amount == 0) {
        SetProductStock(I, Amount, Unit);
        return 0;
    }
    // Added in the unit the stock is kept in.
    Quantity Converted = 0;
    std::u16string Missing;
    if (!ConvertAmount(Amount, Unit, Old.Unit, ProductFactsOf(I), Converted, Missing))
        return Fail(u"niet om te rekenen naar " + (Old.Unit.empty() ? u"stuks" : Old.Unit) + u": " + Missing +
                    u" ontbreekt");
    SetProductStock(I, std::max<Quantity>(Old.Amount + Converted, 0), Old.Unit);
    return 0;
}

// shops show | shops multi on|off | shops set INDEX on|off | shops area INDEX AREA on|off
int ShopsCommand(const TArgs &W) {
    static const char *const Form =
        "shops show | shops multi on|off | shops set NUMMER on|off | shops area NUMMER AFDELING on|off";
    const bool On = !W.empty() && W.back() == u"on", Off = !W.empty() && W.back() == u"off";
    if (W.size() == 2 && W[1] == u"show") {
        std::printf("multi\t%s\n", MultiShop ? "on" : "off");
        for (int32_t K = 0; K < kMaxShops; ++K) {
            std::u16string Areas;
            for (int32_t A = 0; A < RxCount(rxAreas, 0); ++A)
                if (AreaInShop(K, A)) Areas += (Areas.empty() ? u"" : u", ") + AreaName(A);
            std::printf("%d\t%s\t%s\t%s\n", K, U8(ShopName(K)).c_str(), ShopEnabled(K) ? "on" : "off",
                        U8(Areas).c_str());
        }
        return 0;
    }
    if (W.size() == 3 && W[1] == u"multi" && (On || Off)) {
        MultiShop = On;
        SapModified = true;
        return 0;
    }
    const int32_t Shop = W.size() > 2 ? TextInt(W[2].c_str()) : -1;
    if (W.size() < 4 || !(On || Off) || Shop < 0 || Shop >= kMaxShops || W[2] != IntStrNZ(Shop)) return Usage(Form);
    if (W.size() == 4 && W[1] == u"set") {
        if (ShopEnabled(Shop) != On) ToggleShop(Shop);
        return 0;
    }
    if (W.size() != 5 || W[1] != u"area") return Usage(Form);
    for (int32_t A = 0; A < RxCount(rxAreas, 0); ++A)
        if (LowerText(AreaName(A)) == LowerText(W[3])) {
            if (AreaInShop(Shop, A) != On) ToggleAreaInShop(Shop, A);
            return 0;
        }
    return Fail(u"geen afdeling " + W[3]);
}

} // namespace

int KitchenCommand(const TArgs &W, bool &Handled) {
    const std::u16string &C = W[0];
    Handled = C == u"books" || C == u"dishes" || C == u"plan" || C == u"needs" || C == u"shoplist" || C == u"render" ||
              C == u"dish" || C == u"book" || C == u"import" || C == u"product" || C == u"stock" || C == u"shops";
    if (!Handled) return 0;
    const std::u16string Sub = W.size() > 1 ? W[1] : u"";
    // An import takes the lock itself, once what it fetches is here.
    const bool Changes = ((C == u"plan" || C == u"needs") && Sub != u"show") || (C == u"shoplist" && W.size() > 1) ||
                         (C == u"shops" && Sub != u"show") || (C == u"dish" && Sub == u"import") || C == u"book" ||
                         (C == u"product" && Sub == u"set") || (C == u"stock" && Sub != u"show");
    const TKitchenUse Use = Changes ? kuChange : kuRead;
    TTerminalUi Ui;
    if (!OpenKitchen(Ui, Use)) return CloseKitchen(1, kuRead);
    int Status;
    if (C == u"books")
        Status = Books();
    else if (C == u"dishes")
        Status = Dishes(W);
    else if (C == u"plan")
        Status = Plan(W);
    else if (C == u"needs")
        Status = Needs(W);
    else if (C == u"shoplist")
        Status = ShopListCommand(W);
    else if (C == u"dish")
        Status = DishCommand(W);
    else if (C == u"book")
        Status = BookCommand(W);
    else if (C == u"import")
        Status = ImportCommand(W);
    else if (C == u"product")
        Status = ProductCommand(W);
    else if (C == u"stock")
        Status = StockCommand(W);
    else if (C == u"shops")
        Status = ShopsCommand(W);
    else
        Status = Render(W);
    return CloseKitchen(Status, Use);
}
