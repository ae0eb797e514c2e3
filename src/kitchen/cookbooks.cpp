#include "kitchen/cookbooks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "foundation/spelling_set.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "kitchen/products.h"
#include "kitchen/text_index.h"
#include "kitchen/units.h"
#include "records/rx_files.h"
#include "records/rx_id_index.h"
#include "records/rx_make_line.h"
#include "records/rx_search.h"
#include "records/sections.h"

TRxP rxBookList;
uint32_t DishCounter = 0;
int32_t SplitBookLines = 100000;

// Bumped by every full load: new containers may look like the old ones to the indexes below.
static uint32_t BooksGeneration = 0;

namespace {

// The lines of a container of dish data by dish id, in order. Kept while the container stays as it is: its block, its
// stamp, its change count and line count, and the load it came from move with every change.
class TLinesById {
public:
    explicit TLinesById(const TRxP &P) : FP(P) {}
    // Valid until the next change of the container.
    std::span<const int32_t> Of(uint32_t Id) {
        Refresh();
        if (Id + 1 < FStart.size()) return {FLines.data() + FStart[Id], FLines.data() + FStart[Id + 1]};
        const auto It = FSparse.find(Id);
        return It == FSparse.end() ? std::span<const int32_t>() : std::span<const int32_t>(It->second);
    }

private:
    void Refresh() {
        const TRxHead *H = FP.Head();
        const int32_t Count = H ? H->rCount : -1;
        if (FBlock == H && FGeneration == BooksGeneration && H && FStamp == H->rVersion && FChanges == H->rModifCnt &&
            FCount == Count)
            return;
        FBlock = H;
        FGeneration = BooksGeneration;
        FStamp = H ? H->rVersion : 0;
        FChanges = H ? H->rModifCnt : 0;
        FCount = Count;
        FStart.clear();
        FLines.clear();
        FSparse.clear();
        if (Count <= 0) return;
        // Ids are dish numbers, dense from 1; one far beyond the count goes into a map instead of the table.
        const uint32_t Dense = static_cast<uint32_t>(Count) + 65536;
        std::vector<uint32_t> Ids(static_cast<size_t>(Count));
        uint32_t Highest = 0;
        for (int32_t I = 0; I < Count; ++I) {
            Ids[I] = RxLineId(FP, I);
            if (Ids[I] < Dense) Highest = std::max(Highest, Ids[I]);
        }
        FStart.assign(size_t{Highest} + 2, 0);
        for (int32_t I = 0; I < Count; ++I) {
            if (Ids[I] < Dense)
                ++FStart[Ids[I] + 1];
            else
                FSparse[Ids[I]].push_back(I);
        }
        for (size_t K = 1; K < FStart.size(); ++K)
            FStart[K] += FStart[K - 1];
        FLines.resize(FStart.back());
        std::vector<uint32_t> Next(FStart.begin(), FStart.end() - 1);
        for (int32_t I = 0; I < Count; ++I)
            if (Ids[I] < Dense) FLines[Next[Ids[I]]++] = I;
    }

    const TRxP &FP;
    const void *FBlock = nullptr;
    uint32_t FGeneration = 0, FStamp = 0, FChanges = 0;
    int32_t FCount = -1;
    std::vector<uint32_t> FStart; // by id: its first line in FLines; one more entry at the end
    std::vector<int32_t> FLines;
    std::unordered_map<uint32_t, std::vector<int32_t>> FSparse;
};

TLinesById IngLines(rxIngs), TextLines(rxDishTexts), PicLines(rxDishPics), CommentLines(rxDishComments);
TRxIdIndex DishIds(rxDishes);

// The highest dish number of each book, so that an import of many dishes does not walk every dish for each one.
// Lines appended since the last call are read; a book's highest is checked to be still on its line (ids name one
// line each), and anything else (a delete, an insert, a new load) reads the dishes again.
class TBookNumbers {
public:
    int32_t Next(uint32_t BookId) {
        const TRxHead *H = rxDishes.Head();
        if (!H) return 1;
        // A line deleted or inserted before the end moves the last line read.
        if (H->rVersion != FStamp || FGeneration != BooksGeneration || H->rCount < FCount ||
            (FCount > 0 && RxLineId(rxDishes, FCount - 1) != FLastId))
            Restart();
        Read(FCount, H->rCount);
        const auto It = FTops.find(BookId);
        if (It == FTops.end()) return 1;
        if (!Holds(It->first, It->second)) {
            Restart();
            Read(0, H->rCount);
            return Next(BookId);
        }
        return It->second.Number + 1;
    }

private:
    struct TTop {
        int32_t Number = 0, Line = -1;
        uint32_t Id = 0;
    };
    void Restart() {
        FTops.clear();
        FCount = 0;
        FStamp = rxDishes ? rxDishes->rVersion : 0;
        FGeneration = BooksGeneration;
    }
    void Read(int32_t From, int32_t To) {
        for (int32_t I = From; I < To; ++I) {
            const TTextPtr Dish = RxLineAt(rxDishes, I);
            TTop &Top = FTops[static_cast<uint32_t>(FieldInt(Dish, dsBook))];
            const int32_t Number = FieldInt(Dish, dsNumber);
            if (Top.Line < 0 || Number > Top.Number) Top = {Number, I, RxLineId(rxDishes, I)};
        }
        FCount = To;
        FLastId = To > 0 ? RxLineId(rxDishes, To - 1) : 0;
    }
    static bool Holds(uint32_t BookId, const TTop &Top) {
        if (Top.Line >= RxCount(rxDishes, 0) || RxLineId(rxDishes, Top.Line) != Top.Id) return false;
        const TTextPtr Dish = RxLineAt(rxDishes, Top.Line);
        return static_cast<uint32_t>(FieldInt(Dish, dsBook)) == BookId && FieldInt(Dish, dsNumber) == Top.Number;
    }
    std::unordered_map<uint32_t, TTop> FTops;
    uint32_t FStamp = 0, FGeneration = 0, FLastId = 0;
    int32_t FCount = 0;
} BookNumbers;

int32_t FirstLine(TLinesById &Lines, uint32_t Id) {
    const std::span<const int32_t> All = Lines.Of(Id);
    return All.empty() ? -1 : All.front();
}

// Ids of the lines of a .brx book file.
enum : uint32_t {
    bfHeader = 1,
    bfDish = 2,
    bfIng = 3,
    bfText = 4,
    bfComment = 5,
    bfPic = 6,
    bfBookPic = 7,
    bfProduct = 8
};
// Ids of the lines of a .drx dish file.
enum : uint32_t { dfHeader = 1, dfDish = 2, dfIng = 3, dfText = 4, dfPic = 5, dfProduct = 7 };

constexpr uint32_t kBookRecord = 2;
constexpr uint32_t kDishRecord = 4;
const char16_t kAll[] = u"--- Alle ---";

std::u16string After(TTextPtr Line, int32_t Fields) {
    TTextPtr P = Line;
    return SkipFields(P, Fields) ? TextStr(P) : std::u16string();
}

// The lines of one book file grouped by dish number, for a file whose lines do not each follow their dish.
struct TFileDishes {
    std::unordered_map<int32_t, std::vector<int32_t>> Ings;
    std::unordered_map<int32_t, int32_t> Firsts[3]; // the first text, comment and picture line, by line id from bfText

    TFileDishes(const std::vector<uint32_t> &Ids, const std::vector<int32_t> &Numbers) {
        for (int32_t I = 0; I < static_cast<int32_t>(Ids.size()); ++I) {
            if (Ids[I] == bfIng)
                Ings[Numbers[I]].push_back(I);
            else if (Ids[I] >= bfText && Ids[I] <= bfPic)
                Firsts[Ids[I] - bfText].emplace(Numbers[I], I);
        }
    }
};

// The dishes of the books to save, by book, in order; their other lines come from the indexes above, so that a save
// reads only the dish list, whatever else the kitchen holds.
struct TDishLines {
    std::unordered_map<uint32_t, std::vector<int32_t>> Dishes; // book id -> rxDishes indices in order

    explicit TDishLines(const std::vector<uint32_t> &Books) {
        const std::unordered_set<uint32_t> Wanted(Books.begin(), Books.end());
        for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I) {
            const uint32_t Book = static_cast<uint32_t>(RxItemInt(rxDishes, I, dsBook, -1));
            if (Wanted.count(Book)) Dishes[Book].push_back(I);
        }
    }
};

int32_t BookIndex(uint32_t BookId) {
    return BookId ? RxFindIndex(rxBooks, BookId, 0) : -1;
}

void Recreate(TRxP &P, uint32_t Flags) {
    RxNew(P, Flags, 0);
}

// Product lines (of standard areas or none) named by the ingredient lines in Ings.
void AddProductLines(TRxP &Out, uint32_t Id, const std::unordered_set<std::u16string> &UsedNames) {
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxProducts, I);
        if (static_cast<uint32_t>(FieldInt(Line, prArea)) > kStandardAreaCount) continue;
        if (UsedNames.count(TTextIndex::Key(FieldPtr(Line, prName, 0)))) RxAddLine(Out, Line, Id);
    }
}

bool SaveBookWith(uint32_t BookId, const TDishLines &Lines) {
    const int32_t Index = BookIndex(BookId);
    if (Index < 0) return true;
    TRxP F;
    RxNew(F, rxIds1, 0);
    F->rRecordId = kBookRecord;
    const TTextPtr Book = RxLineAt(rxBooks, Index);
    RxAddLine(F,
              u"1\x01"
              u"1\x01" +
                  After(Book, bkFlags),
              bfHeader);
    const std::u16string Path = RxItemStr(rxBooks, Index, bkPath, -1);
    RxReplaceLine(rxBooks, u"", Index, bkModified, -1);
    if (const TTextPtr Pic = RxFindLine(rxBookPics, BookId, 0)) RxAddLine(F, Pic, bfBookPic);
    std::unordered_set<std::u16string> Used;
    static const std::vector<int32_t> NoDishes;
    const auto Own = Lines.Dishes.find(BookId);
    for (int32_t D : Own == Lines.Dishes.end() ? NoDishes : Own->second) {
        const TTextPtr Dish = RxLineAt(rxDishes, D);
        const uint32_t DishId = RxLineId(rxDishes, D);
        const std::u16string Number = FieldStr(Dish, dsNumber);
        RxAddLine(F, After(Dish, 1), bfDish);
        // F is a container of its own: adding to it leaves the indexes of the kitchen's lines as they are.
        for (int32_t I : IngLines.Of(DishId)) {
            const TTextPtr Ing = RxLineAt(rxIngs, I);
            RxAddLine(F, PrependField(Number, Ing), bfIng);
            Used.insert(TTextIndex::Key(FieldPtr(Ing, igName, 0)));
        }
        const std::tuple<TLinesById *, const TRxP *, uint32_t> Extras[] = {
            {&TextLines, &rxDishTexts, bfText},
            {&PicLines, &rxDishPics, bfPic},
            {&CommentLines, &rxDishComments, bfComment},
        };
        for (const auto &[Index, Source, Kind] : Extras) {
            const int32_t At = FirstLine(*Index, DishId);
            if (At >= 0) RxAddLine(F, PrependField(Number, RxLineAt(*Source, At)), Kind);
        }
    }
    AddProductLines(F, bfProduct, Used);
    if (RxSave(F, Path, true)) return true;
    // Still to be saved: the next save tries again.
    RxReplaceLine(rxBooks, u"1", BookIndex(BookId), bkModified, -1);
    return false;
}

} // namespace

std::u16string BookListLine(const TRxP &Book, int32_t Flags, std::u16string_view FileName) {
    const TTextPtr Header = RxFindLine(Book, bfHeader, 0);
    Flags = (FieldInt(Header, bkFlags) & 1) ? Flags | blReadOnly : Flags & ~blReadOnly;
    return RxMakeLine({Flags, FileName, FieldStr(Header, bkTitle), FieldStr(Header, bkAuthor),
                       FieldStr(Header, bkRevision), FieldStr(Header, bkKey)},
                      kFieldSep);
}

// A book file that is not loaded, for the person to hear of once.
void NoteBookLeftOut(std::u16string_view Path, std::u16string_view Reason) {
    LoadProblems.push_back(ExtractFileName(Path) + u": " + std::u16string(Reason) + u" (boek niet geladen)");
}

bool OpenBook(TRxP &P, std::u16string_view FileName) {
    if (RxLoad(P, FileName) && P->rRecordId == kBookRecord && RxFindLine(P, bfHeader, 0)) return true;
    RxFree(P);
    SetError(LastErrorCode, u"Ongeldig boek bestand");
    return false;
}

void LoadBookList() {
    const std::u16string ListName = DataFolder + u"booklist.rx";
    RxFree(rxBookList);
    if (FileExists(ListName) && !RxLoad(rxBookList, ListName)) NoteUnreadable(ListName, LastError);
    if (!rxBookList) RxNew(rxBookList, rxNoIds, 0);
    rxBookList->rModif = false;
    int32_t I = -1;
    TTextPtr Line;
    while (RxNextIndex(rxBookList, I, Line))
        if ((FieldInt(Line, 0) & blLocal) && !FileExists(DataFolder + FieldStr(Line, 1))) RxDeleteLine(rxBookList, I);
    std::unordered_set<std::u16string> Listed;
    for (int32_t K = 0; K < RxCount(rxBookList, 0); ++K)
        Listed.insert(RxItemStr(rxBookList, K, 1, -1));
    std::vector<std::u16string> Found;
    FindFilesIn(DataFolder + u"*.brx", nullptr, [&](int32_t Code) {
        if (Code == fcFile && !Listed.count(FoundName)) Found.push_back(FoundName);
        return 0;
    });
    for (const std::u16string &Name : Found) {
        TRxP Book;
        if (OpenBook(Book, DataFolder + Name))
            RxAddLine(rxBookList, BookListLine(Book, blLocal | blActive, Name), 0);
        else
            NoteBookLeftOut(Name, LastError);
    }
}

bool SaveBookList() {
    if (!rxBookList || !rxBookList->rModif) return true;
    // What is stored: the books in the data folder, without the update mark of a web list merged in.
    TRxP Stored;
    RxNew(Stored, rxNoIds, 0);
    for (int32_t K = 0; K < RxCount(rxBookList, 0); ++K) {
        const TTextPtr L = RxLineAt(rxBookList, K);
        const int32_t Flags = FieldInt(L, 0);
        if (Flags & blLocal) RxAddLine(Stored, PrependField(IntStrNZ(Flags & ~blUpdate), FieldPtr(L, 1, -1)), 0);
    }
    if (!RxSave(Stored, DataFolder + u"booklist.rx", true)) return false;
    rxBookList->rModif = false;
    return true;
}

namespace {

// Loading a book makes every unit it uses known; each distinct unit text is parsed once per load.
class TUnitsSeen {
public:
    void Note(TTextPtr Unit) {
        const size_t Len = LenTo(Unit, kFieldSep);
        for (const std::u16string &S : FSeen) {
            if (S.size() != Len) continue;
            size_t K = 0;
            while (K < Len && Unit[static_cast<ptrdiff_t>(K)] == S[K])
                ++K;
            if (K == Len) return;
        }
        const std::u16string Text = TextStr(Unit, Len);
        Quantity Base;
        int32_t Type;
        ParseUnit(Text, 0, Base, Type);
        if (FSeen.size() < 64) FSeen.push_back(Text);
    }

private:
    std::vector<std::u16string> FSeen;
};

// The distinct unit spellings of part of a book, in the order first met: a thread that adds that part collects them,
// and the loading thread notes them in that order after its own part, so that every unit becomes known in the order
// of the lines. The places are in the book file.
class TUnitSpellings {
public:
    void Note(TTextPtr Unit) {
        if (FSeen.Insert(Unit)) FFirsts.push_back(Unit);
    }
    template <class TUnits> void NoteAll(TUnits &Units) const {
        for (TTextPtr Unit : FFirsts)
            Units.Note(Unit);
    }

private:
    TSpellingSet FSeen; // ends each spelling where TUnitsSeen does, at its field's end
    std::vector<TTextPtr> FFirsts;
};

// The first spellings of the products of the ingredient lines of a book's second half (ProductFirstLines), found on a
// thread of its own while the load goes on with the books' categories; the look-up of the missing products after the
// load then need not go through those lines.
class TFirstsAhead {
public:
    // Takes Ings, the half's ingredient lines, which rxIngs holds from line Base on once they are appended.
    void Start(TRxP &Ings, int32_t Base) {
        if (FThread.joinable()) FThread.join();
        FIngs = std::move(Ings);
        FFirsts = {Base, Base + RxCount(FIngs, 0), {}};
        FDone = false;
        try {
            FThread = std::jthread([this] {
                try {
                    FFirsts.Lines = ProductFirstLines(FIngs);
                    for (int32_t &Line : FFirsts.Lines)
                        Line += FFirsts.Begin;
                    FDone = true;
                } catch (const std::bad_alloc &) {
                }
            });
        } catch (const std::system_error &) {
        }
    }
    // The lines, to be appended; they stay as they are while the thread reads them.
    const TRxP &Ings() const { return FIngs; }
    // Waits for the thread: what it found, or nil.
    const TProductFirsts *Found() {
        if (FThread.joinable()) FThread.join();
        return FDone ? &FFirsts : nullptr;
    }

private:
    TRxP FIngs;
    TProductFirsts FFirsts;
    bool FDone = false;
    std::jthread FThread; // last: joined before the rest goes
};

// What a load keeps from book to book: the units seen, the catalogue's names, indexed once (not once per book), and
// the product spellings of a large book's second half found ahead.
struct TBookLoad {
    TUnitsSeen Units;
    TProductNames Names;
    bool Indexed = false;
    TFirstsAhead Ahead;
    TProductNames &ProductNames() {
        if (!Indexed) Names.Build(), Indexed = true;
        return Names;
    }
};

// The containers a book's dishes go into, by line id from bfDish (dishes, ingredients, texts, comments, pictures): the
// load's own, or those of a part of a book added apart.
using TDishTargets = std::array<TRxP *, 5>;
const TDishTargets kLoadTargets{&rxDishes, &rxIngs, &rxDishTexts, &rxDishComments, &rxDishPics};

// Makes the dish containers large enough for each book before it is added, so that they seldom grow (and copy
// themselves) on the way. The books are read once: when a container lacks room for a book, it is made large enough
// for the books still to come as well, estimated from what the books so far needed per byte of their files.
class TContainerSizes {
public:
    explicit TContainerSizes(const std::vector<std::u16string> &Paths) {
        FRest.resize(Paths.size() + 1);
        for (size_t K = Paths.size(); K-- > 0;)
            FRest[K] = FRest[K + 1] + FileSizeOf(Paths[K]);
    }
    // Before book K, whose lines need Needs.
    void MakeRoom(size_t K, const uint64_t (&Needs)[8]) {
        FFileBytes += FRest[K] - FRest[K + 1];
        for (uint32_t Id = bfDish; Id <= bfBookPic; ++Id) {
            TRxP *const Target = Id == bfBookPic ? &rxBookPics : kLoadTargets[Id - bfDish];
            FSeen[Id] += Needs[Id];
            if (RxRoom(*Target) >= Needs[Id]) continue;
            // A tenth more than the estimate, for books that differ a little; the pages are taken only when used. An
            // estimate beyond what a container can hold (a file far larger than the rest) is refused by RxGrow.
            const double Rest = FFileBytes ? static_cast<double>(FSeen[Id]) / FFileBytes * FRest[K + 1] * 1.1 : 0;
            const uint64_t More = static_cast<uint64_t>(std::min(Rest, 0x1p32));
            if (!RxGrow(*Target, static_cast<int64_t>(Needs[Id] + More)))
                RxGrow(*Target, static_cast<int64_t>(Needs[Id]));
        }
    }

private:
    std::vector<uint64_t> FRest; // bytes of the files from book K on
    uint64_t FFileBytes = 0;     // of the books so far
    uint64_t FSeen[8] = {};      // needs of the books so far
};

// The dish number in front of a line of a book file, as FieldInt reads it: a plain number without the general parse.
int32_t DishNumber(TTextPtr Line) {
    int32_t N = 0;
    ptrdiff_t K = 0;
    for (; K < 9 && IsDigit(Line[K]); ++K)
        N = 10 * N + (Line[K] - u'0');
    return K > 0 && !IsDigit(Line[K]) ? N : FieldInt(Line, 0);
}

// What a walk over some of the lines of a book file finds, besides each line's id and dish number.
struct TBookWalk {
    std::vector<int32_t> DishNumbers; // in the order of the lines
    int32_t FirstDish = -1;           // the first dish line
    int32_t BookPic = -1;             // the first book picture line
    // Lines of a dish (ingredients, texts, comments, pictures) before the first dish line: whether there are any,
    // and whether they all have the number Lead.
    bool Leading = false, LeadSame = true;
    int32_t Lead = 0;
    bool InOrder = true; // from the first dish line on, each dish's lines follow it
    // What the lines need in the containers, by line id, before the first dish line and from it on: each line with a
    // 4-byte id, a book id of up to 10 digits in front, and its table entry.
    uint64_t LeadNeeds[8] = {}, Needs[8] = {};
};

// Walks the lines Begin up to End of the book file F, storing each line's id and dish number.
void WalkBook(const TRxP &F, int32_t Begin, int32_t End, std::vector<uint32_t> &Ids, std::vector<int32_t> &Numbers,
              TBookWalk &W) {
    for (int32_t I = Begin; I < End; ++I) {
        const uint32_t Id = Ids[I] = RxLineId(F, I);
        if (Id == bfDish && W.FirstDish < 0) W.FirstDish = I;
        if (Id < 8) (W.FirstDish < 0 ? W.LeadNeeds : W.Needs)[Id] += 2 * RxLineLength(F, I) + 2 * 12 + 4 + 4;
        if (Id < bfDish || Id > bfPic) {
            if (Id == bfBookPic && W.BookPic < 0) W.BookPic = I;
            continue;
        }
        const int32_t Number = Numbers[I] = DishNumber(RxLineAt(F, I));
        if (Id == bfDish) {
            W.DishNumbers.push_back(Number);
        } else if (W.FirstDish >= 0) {
            W.InOrder = W.InOrder && Number == W.DishNumbers.back();
        } else {
            W.LeadSame = W.LeadSame && (!W.Leading || Number == W.Lead);
            W.Leading = true, W.Lead = Number;
        }
    }
}

// Adds the lines Begin up to End of the book file F, whose lines follow their dishes (Ids: each line's id); each
// dish takes the next id of Counter and the first text, comment and picture line after it. Units notes the unit of
// every ingredient line.
template <class TUnits>
void AddDishesInOrder(const TRxP &F, const std::vector<uint32_t> &Ids, int32_t Begin, int32_t End,
                      std::u16string_view BookText, uint32_t &Counter, const TDishTargets &To, TUnits &Units) {
    uint32_t DishId = Counter;
    bool Taken[3] = {};
    for (int32_t I = Begin; I < End; ++I) {
        const uint32_t Id = Ids[I];
        if (Id == bfDish) {
            DishId = ++Counter;
            RxAddLineOf(*To[0], F, I, 0, DishId, BookText);
            std::fill(std::begin(Taken), std::end(Taken), false);
        } else if (Id == bfIng) {
            RxAddLineOf(*To[1], F, I, 1, DishId);
            Units.Note(FieldPtr(RxLineAt(F, I), 1 + igUnit, 0));
        } else if (Id >= bfText && Id <= bfPic && !std::exchange(Taken[Id - bfText], true)) {
            RxAddLineOf(*To[Id - bfDish], F, I, 1, DishId);
        }
    }
}

// The second half of a large book, on a thread of its own while the loading thread does the first: the thread walks
// the half's lines; then, when the book is in order, it adds the half from its first dish line on into containers of
// its own, which are joined to the load's containers afterwards in one copy each.
class TBookHalf {
public:
    TBookHalf() = default;
    TBookHalf(const TBookHalf &) = delete;
    TBookHalf &operator=(const TBookHalf &) = delete;
    ~TBookHalf() {
        if (FThread.joinable() && !FDecided) FGo.set_value(false);
    }

    // Starts the thread on the lines Begin up to the end of F; false when it cannot be had. Ids and Numbers are the
    // thread's own from Begin on until Walked returns.
    bool Start(const TRxP &F, std::vector<uint32_t> &Ids, std::vector<int32_t> &Numbers, int32_t Begin) {
        try {
            FThread = std::jthread([this, &F, &Ids, &Numbers, Begin] {
                try {
                    Walk(F, Ids, Numbers, Begin);
                    FWalked.set_value(true);
                } catch (const std::bad_alloc &) {
                    FWalked.set_value(false);
                    return;
                }
                if (!FGo.get_future().get()) return;
                try {
                    AddDishesInOrder(F, Ids, FWalk.FirstDish, static_cast<int32_t>(Ids.size()), FBookText, FCounter,
                                     {&FOwn[0], &FOwn[1], &FOwn[2], &FOwn[3], &FOwn[4]}, FUnits);
                    FDone = true;
                } catch (const std::bad_alloc &) {
                }
            });
        } catch (const std::system_error &) {
            return false;
        }
        return true;
    }
    // Waits for the walk and gives what it found (its dish numbers sorted). When the thread ran out of memory, the
    // walk is made here.
    const TBookWalk &Walked(const TRxP &F, std::vector<uint32_t> &Ids, std::vector<int32_t> &Numbers, int32_t Begin) {
        if (!FWalked.get_future().get()) {
            FGone = true;
            FWalk = {};
            Walk(F, Ids, Numbers, Begin);
        }
        return FWalk;
    }
    // After Walked: the thread adds the half from its first dish line on, the first dish taking id FirstDish and
    // BookText in front, or (Add false) ends. True when it adds the half.
    bool Decide(bool Add, uint32_t FirstDish, std::u16string_view BookText) {
        FCounter = FirstDish - 1;
        FBookText = BookText;
        // The containers are made here: a block the thread allocated would stay with its arena once freed.
        for (size_t K = 0; K < FOwn.size() && Add; ++K)
            Add = RxNew(FOwn[K], rxIds4, static_cast<int64_t>(std::min<uint64_t>(FWalk.Needs[bfDish + K], 0x7FFF0000)));
        Add = Add && !FGone;
        FDecided = true;
        FGo.set_value(Add);
        return Add;
    }
    // After Decide(true): waits for the thread and appends the half to the load's containers, its units noted with
    // Units and the dish counter taken on. False (the load's containers as they were) when the half could not be
    // added whole.
    template <class TUnits> bool Join(TUnits &Units, TFirstsAhead &Ahead) {
        FThread.join();
        if (!FDone) return false;
        for (size_t K = 0; K < FOwn.size(); ++K)
            if (!RxGrow(*kLoadTargets[K], static_cast<int64_t>(RxUsed(FOwn[K])))) return false;
        // With the room made, the appends cannot fail. The ingredient lines are gone through for their products
        // meanwhile.
        Ahead.Start(FOwn[1], RxCount(rxIngs, 0));
        for (size_t K = 0; K < FOwn.size(); ++K)
            RxAppendAll(*kLoadTargets[K], K == 1 ? Ahead.Ings() : FOwn[K]);
        FUnits.NoteAll(Units);
        DishCounter = FCounter;
        return true;
    }

private:
    void Walk(const TRxP &F, std::vector<uint32_t> &Ids, std::vector<int32_t> &Numbers, int32_t Begin) {
        WalkBook(F, Begin, static_cast<int32_t>(Ids.size()), Ids, Numbers, FWalk);
        std::sort(FWalk.DishNumbers.begin(), FWalk.DishNumbers.end());
    }

    TBookWalk FWalk;
    std::promise<bool> FWalked, FGo;
    bool FGone = false, FDecided = false;
    std::u16string FBookText; // a copy: the thread may outlive the caller's text when the caller fails
    std::array<TRxP, 5> FOwn; // as TDishTargets
    uint32_t FCounter = 0;
    TUnitSpellings FUnits;
    bool FDone = false;
    std::jthread FThread; // last: joined before the rest goes
};

// Adds the loaded book file F (at Path) to the containers, with room made by Sizes (for the load's book Nth) when
// given; its book id, or 0 for a file this reader may not read.
uint32_t AddBook(const TRxP &F, std::u16string_view Path, TBookLoad &Load, TContainerSizes *Sizes = nullptr,
                 size_t Nth = 0) {
    const TTextPtr Header = RxFindLine(F, bfHeader, 0);
    if (!ReaderMayRead(Header)) return 0;
    // Each line's id and dish number, read once. A file as this program writes it has every line of a dish right
    // after the dish, and each dish number once: it is added in one walk, without grouping its lines first. A large
    // book is walked and added in two halves at once, the second from the first dish line in the second half of the
    // file on.
    const int32_t Count = RxCount(F, 0);
    std::vector<uint32_t> Ids(static_cast<size_t>(Count));
    std::vector<int32_t> Numbers(static_cast<size_t>(Count));
    TBookHalf Second;
    const bool Split = Count >= SplitBookLines && Second.Start(F, Ids, Numbers, Count / 2);
    TBookWalk First;
    WalkBook(F, 0, Split ? Count / 2 : Count, Ids, Numbers, First);
    std::vector<int32_t> &DishNumbers = First.DishNumbers;
    const size_t DishesBefore = DishNumbers.size();
    const int32_t LastNumber = DishNumbers.empty() ? 0 : DishNumbers.back();
    std::sort(DishNumbers.begin(), DishNumbers.end());
    bool InOrder = First.InOrder && !First.Leading;
    int32_t BookPic = First.BookPic, Half = -1;
    uint64_t Needs[8];
    for (int K = 0; K < 8; ++K)
        Needs[K] = First.LeadNeeds[K] + First.Needs[K];
    if (Split) {
        const TBookWalk &Later = Second.Walked(F, Ids, Numbers, Count / 2);
        // The half's lines before its first dish belong to the last dish before it.
        InOrder = InOrder && Later.InOrder &&
                  (!Later.Leading || (DishesBefore && Later.LeadSame && Later.Lead == LastNumber));
        if (BookPic < 0) BookPic = Later.BookPic;
        for (int K = 0; K < 8; ++K)
            Needs[K] += Later.LeadNeeds[K] + Later.Needs[K];
        DishNumbers.insert(DishNumbers.end(), Later.DishNumbers.begin(), Later.DishNumbers.end());
        std::inplace_merge(DishNumbers.begin(), DishNumbers.begin() + static_cast<ptrdiff_t>(DishesBefore),
                           DishNumbers.end());
        Half = Later.FirstDish;
    }
    InOrder = InOrder && std::adjacent_find(DishNumbers.begin(), DishNumbers.end()) == DishNumbers.end();

    if (Sizes) Sizes->MakeRoom(Nth, Needs);
    std::u16string BookLine(1, kFieldSep);
    BookLine.append(Path).push_back(kFieldSep);
    BookLine += After(Header, 2);
    RxAddLine(rxBooks, BookLine, 0);
    const uint32_t BookId = RxLineId(rxBooks, RxCount(rxBooks, 0) - 1);
    if (BookPic >= 0) RxAddLineOf(rxBookPics, F, BookPic, 0, BookId);
    const std::u16string BookText = IntStrNZ(BookId);
    const bool Halves =
        Split && Second.Decide(InOrder && Half >= 0, DishCounter + static_cast<uint32_t>(DishesBefore) + 1, BookText);
    if (InOrder) {
        AddDishesInOrder(F, Ids, 0, Halves ? Half : Count, BookText, DishCounter, kLoadTargets, Load.Units);
        if (Halves && !Second.Join(Load.Units, Load.Ahead))
            AddDishesInOrder(F, Ids, Half, Count, BookText, DishCounter, kLoadTargets, Load.Units);
    } else {
        const TFileDishes Lines(Ids, Numbers);
        for (int32_t I = 0; I < Count; ++I) {
            if (Ids[I] != bfDish) continue;
            const uint32_t DishId = ++DishCounter;
            RxAddLineOf(rxDishes, F, I, 0, DishId, BookText);
            if (const auto It = Lines.Ings.find(Numbers[I]); It != Lines.Ings.end())
                for (int32_t K : It->second) {
                    RxAddLineOf(rxIngs, F, K, 1, DishId);
                    Load.Units.Note(FieldPtr(RxLineAt(F, K), 1 + igUnit, 0));
                }
            for (int K = 0; K < 3; ++K)
                if (const auto It = Lines.Firsts[K].find(Numbers[I]); It != Lines.Firsts[K].end())
                    RxAddLineOf(*kLoadTargets[bfText - bfDish + K], F, It->second, 1, DishId);
        }
    }
    // A product the catalogue has, also under a former name, is not added again.
    for (int32_t I = 0; I < Count; ++I) {
        if (Ids[I] != bfProduct) continue;
        TProductNames &Names = Load.ProductNames();
        const TTextPtr Product = RxLineAt(F, I);
        if (Names.Find(FieldPtr(Product, prName, 0)) >= 0) continue;
        RxAddLine(rxProducts, Product, 0);
        Names.Add(FieldPtr(Product, prName, 0), RxCount(rxProducts, 0) - 1);
        // Only a product with an area is stored in the catalogue; one without changes nothing on disk.
        if (FieldInt(Product, prArea) != 0) SapModified = true;
    }
    return BookId;
}

} // namespace

uint32_t LoadBook(std::u16string_view Path) {
    TRxP F;
    TBookLoad Load;
    return OpenBook(F, Path) ? AddBook(F, Path, Load) : 0;
}

namespace {

// A book read, or the reason it could not be read.
struct TReadBook {
    TRxP Book;
    bool Ok = false;
    int32_t Code = 0;
    std::u16string Error;

    void Read(std::u16string_view Path) {
        try {
            Ok = OpenBook(Book, Path);
            if (!Ok) Code = LastErrorCode, Error = LastError;
        } catch (const std::bad_alloc &) {
            RxFree(Book);
            Ok = false;
            Code = 0;
            Error = u"Not enough memory";
        }
    }
};

// Opens the book files in order on a thread of its own, up to two ahead of the one being added, so that reading and
// decoding the next book overlaps adding this one. Without a thread each book is opened when it is asked for.
class TBookReader {
public:
    explicit TBookReader(const std::vector<std::u16string> &Paths) : FPaths(Paths), FSlots(Paths.size()) {
        // A single book has nothing to overlap with.
        if (Paths.size() < 2) return;
        try {
            FThread = std::thread([this] { Run(); });
        } catch (const std::system_error &) {
        }
    }
    ~TBookReader() {
        {
            const std::lock_guard Lock(FMutex);
            FStop = true;
        }
        FChanged.notify_all();
        if (FThread.joinable()) FThread.join();
    }
    TBookReader(const TBookReader &) = delete;
    TBookReader &operator=(const TBookReader &) = delete;

    // Book K, asked for in order; LastError holds the reason when it could not be read.
    TReadBook Take(size_t K) {
        TReadBook &S = FSlots[K];
        if (FThread.joinable()) {
            std::unique_lock Lock(FMutex);
            FChanged.wait(Lock, [&] { return FDone > K; });
            FTaken = K + 1;
            Lock.unlock();
            FChanged.notify_all();
        } else {
            S.Read(FPaths[K]);
        }
        if (!S.Ok) SetError(S.Code, S.Error);
        return std::move(S);
    }

private:
    void Run() {
        for (size_t K = 0; K < FPaths.size(); ++K) {
            {
                std::unique_lock Lock(FMutex);
                FChanged.wait(Lock, [&] { return FStop || K < FTaken + 2; });
                if (FStop) return;
            }
            // Slot K is this thread's alone until FDone passes it.
            FSlots[K].Read(FPaths[K]);
            {
                const std::lock_guard Lock(FMutex);
                FDone = K + 1;
            }
            FChanged.notify_all();
        }
    }

    const std::vector<std::u16string> &FPaths;
    std::vector<TReadBook> FSlots;
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FChanged;
    size_t FDone = 0, FTaken = 0;
    bool FStop = false;
};

} // namespace

void LoadAllBooks() {
    ++BooksGeneration;
    Recreate(rxBooks, rxIds4Serial);
    for (TRxP *P : {&rxDishes, &rxIngs, &rxDishTexts, &rxDishPics, &rxDishComments, &rxBookPics})
        Recreate(*P, rxIds4);
    if (!rxCategories) RxNew(rxCategories, rxNoIds, 0);
    LoadBookList();
    std::vector<std::u16string> Paths;
    for (int32_t I = 0; I < RxCount(rxBookList, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxBookList, I);
        if ((FieldInt(Line, 0) & (blLocal | blActive)) == (blLocal | blActive))
            Paths.push_back(DataFolder + FieldStr(Line, 1));
    }
    TContainerSizes Sizes(Paths);
    TBookLoad Load;
    TBookReader Reader(Paths);
    for (size_t K = 0; K < Paths.size(); ++K) {
        TReadBook Read = Reader.Take(K);
        if (!Read.Ok) {
            NoteBookLeftOut(Paths[K], LastError);
            continue;
        }
        if (!AddBook(Read.Book, Paths[K], Load, &Sizes, K)) NoteBookLeftOut(Paths[K], u"van een nieuwere versie");
    }
    // A list completed while loading is written with the next save, never by the load itself.
    if (!rxBookList->rModif) RxFree(rxBookList);
    for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I) {
        if (!RxItemStr(rxBooks, I, bkKey, -1).empty()) continue;
        // A book needs a key before planned dishes can refer to it.
        RxReplaceLine(rxBooks, std::u16string_view(FloatStr(10, DateTimeNow())), I, bkKey, -1);
        RxReplaceLine(rxBooks, u"1", I, bkModified, -1);
    }
    RxSort(rxBooks, bkTitle, 0, smText, false);
    TRxP Cat;
    if (FileExists(DataFolder + u"Cat.txt") && RxLoadText(Cat, DataFolder + u"Cat.txt")) {
        TTextPtr P;
        while (NextDataLine(Cat, P, nullptr))
            AddCategory(FieldStr(ReadValue(P).c_str(), 0), false);
    }
    CollectCategories(rxCategories);
    AddMissingProducts(&Load.ProductNames(), Load.Ahead.Found());
    for (TRxP *P : {&rxBooks, &rxDishes, &rxIngs, &rxDishTexts, &rxDishPics, &rxDishComments, &rxBookPics})
        (*P)->rModif = false;
}

bool SaveBook(uint32_t BookId) {
    return SaveBookWith(BookId, TDishLines({BookId}));
}

bool SaveModifiedBooks() {
    std::vector<uint32_t> Marked;
    for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I)
        if (RxItemInt(rxBooks, I, bkModified, -1) != 0) Marked.push_back(RxLineId(rxBooks, I));
    if (Marked.empty()) return true;
    const TDishLines Lines(Marked);
    std::u16string Errors;
    for (uint32_t Id : Marked)
        if (!SaveBookWith(Id, Lines)) CollectError(Errors);
    return ReportErrors(Errors);
}

void MarkBookModified(uint32_t BookId, bool SetDate) {
    const int32_t Index = BookIndex(BookId);
    if (Index < 0 || RxItemInt(rxBooks, Index, bkModified, -1) != 0) return;
    RxReplaceLine(rxBooks, u"1", Index, bkModified, -1);
    if (SetDate) RxReplaceInt(rxBooks, static_cast<int32_t>(std::floor(DateTimeNow())), Index, bkRevision, -1);
}

bool BookReadOnly(uint32_t BookId) {
    const int32_t Index = BookIndex(BookId);
    return Index >= 0 && (RxItemInt(rxBooks, Index, bkFlags, -1) & 1);
}

void KeepUserData(const TRxP &Old, TRxP &New) {
    for (int32_t I = 0; I < RxCount(Old, 0); ++I) {
        if (RxLineId(Old, I) != bfDish) continue;
        const TTextPtr Dish = RxLineAt(Old, I);
        const std::u16string Rating = FieldStr(Dish, dsRating - 1);
        if (TextInt(Rating.c_str()) == 0) continue;
        const int32_t Target = RxFindKeyIndex(New, bfDish, FieldInt(Dish, 0));
        if (Target >= 0) RxReplaceLine(New, std::u16string_view(Rating), Target, dsRating - 1, -1);
    }
    RxCopyLines(Old, New, bfComment, bfComment, false);
}

TTextPtr FindDish(uint32_t DishId) {
    return RxLineAt(rxDishes, DishIds.Find(DishId));
}

int32_t DishIndex(uint32_t DishId) {
    return DishIds.Find(DishId);
}

void DeleteDish(uint32_t DishId) {
    int32_t Index = DishIndex(DishId);
    if (Index < 0) return;
    const uint32_t BookId = static_cast<uint32_t>(RxItemInt(rxDishes, Index, dsBook, -1));
    RxDeleteLine(rxDishes, Index);
    for (TRxP *P : {&rxIngs, &rxDishTexts, &rxDishPics, &rxDishComments})
        RxClear(*P, DishId);
    MarkBookModified(BookId, true);
}

int32_t NextDishNumber(uint32_t BookId) {
    return BookNumbers.Next(BookId);
}

std::u16string BookCode(TTextPtr DishLine) {
    std::u16string Code = FieldStr(DishLine, dsPage);
    const int32_t Book = BookIndex(static_cast<uint32_t>(FieldInt(DishLine, dsBook)));
    const std::u16string PageCode = RxItemStr(rxBooks, Book, bkPageCode, -1);
    if (!PageCode.empty()) Code += u" " + PageCode;
    return Code;
}

bool ExportDish(uint32_t DishId, std::u16string FileName) {
    ClearError();
    const TTextPtr Dish = FindDish(DishId);
    if (!Dish) return false;
    if (FileName.empty()) {
        FileName = CleanFileName(FieldStr(Dish, dsName)) + u".drx";
        if (!UserInterface().AskFileName(true, u"Bewaar gerecht.", u"Gerechten|*.drx", FileName)) return false;
        if (ExtractFileExt(FileName).empty()) FileName += u".drx";
    }
    TRxP F;
    RxNew(F, rxIds1, 0);
    F->rRecordId = kDishRecord;
    RxAddLine(F,
              u"1\x01"
              u"1",
              dfHeader);
    RxAddLine(F, After(Dish, dsName), dfDish);
    std::unordered_set<std::u16string> Used;
    // The dish's lines found once (a search per line would grow with the square of a long recipe).
    const std::span<const int32_t> Lines = DishIngredientLines(DishId);
    for (const int32_t K : std::vector<int32_t>(Lines.begin(), Lines.end())) {
        const TTextPtr Ing = RxLineAt(rxIngs, K);
        RxAddLine(F, Ing, dfIng);
        if ((FieldInt(Ing, igKind) & 3) == 0) Used.insert(TTextIndex::Key(FieldPtr(Ing, igName, 0)));
    }
    if (const TTextPtr Text = RxFindLine(rxDishTexts, DishId, 0)) RxAddLine(F, Text, dfText);
    if (const TTextPtr Pic = RxFindLine(rxDishPics, DishId, 0)) RxAddLine(F, Pic, dfPic);
    AddProductLines(F, dfProduct, Used);
    return RxSave(F, FileName, true);
}

std::span<const int32_t> DishIngredientLines(uint32_t DishId) {
    return IngLines.Of(DishId);
}

bool DishHasProducts(uint32_t DishId, TTextPtr Words, bool All) {
    std::vector<TTextPtr> List;
    TTextPtr W = Words;
    while (SkipTo(W, kFieldSep))
        List.push_back(W);
    std::vector<bool> Seen(List.size(), false);
    for (int32_t Line : DishIngredientLines(DishId)) {
        const TTextPtr Name = FieldPtr(RxLineAt(rxIngs, Line), igName, 0);
        for (size_t K = 0; K < List.size(); ++K) {
            if (TextCompare(List[K], Name, false, cmOrder) != 0) continue;
            if (!All) return true;
            Seen[K] = true;
        }
    }
    return All && std::all_of(Seen.begin(), Seen.end(), [](bool B) { return B; });
}

void TDishFilter::SetIngredients(const std::vector<std::u16string> &Names) {
    FIngredients.clear();
    for (const std::u16string &Name : Names) {
        FIngredients.push_back(kFieldSep);
        FIngredients += Name;
    }
}

bool TDishFilter::Keeps(TTextPtr Dish, int32_t Index) const {
    if (Stars != scAll) {
        // A number of stars exactly, or (negative) at least that many.
        static const int8_t Wanted[scCount] = {0, 0, 5, 4, -4, 3, -3, 2, -2, 1, -1};
        const int32_t Rating = FieldInt(Dish, dsRating);
        const int8_t W = Wanted[std::clamp<int32_t>(Stars, 0, scCount - 1)];
        if (Stars == scUnrated ? Rating != 0 : W > 0 ? Rating != W : Rating < -W) return false;
    }
    const uint32_t DishBook = static_cast<uint32_t>(FieldInt(Dish, dsBook));
    if (Book && DishBook != Book) return false;
    if (!Category.empty()) {
        bool Found = false;
        for (int32_t K = 0, N = ItemCount(Dish, dsCategories); K < N && !Found; ++K)
            Found = TextCompare(Category.c_str(), FieldPtr(Dish, dsCategories, K), false, cmOrder) == 0;
        if (!Found) return false;
    }
    if (!Author.empty()) {
        const std::u16string BookAuthor = RxItemStr(rxBooks, RxFindIndex(rxBooks, DishBook, 0), bkAuthor, -1);
        if (TextCompare(Author.c_str(), BookAuthor.c_str(), true, cmOrder) != 0) return false;
    }
    return IngredientMode == 0 || DishHasProducts(RxLineId(rxDishes, Index), FIngredients.c_str(), IngredientMode == 2);
}

void AddCategory(std::u16string_view Name, bool Sort) {
    if (Name.empty()) return;
    const std::u16string N(Name);
    if (RxFindText(rxCategories, N.c_str(), 0, 0) >= 0) return;
    RxAddLine(rxCategories, N, 0);
    if (Sort) RxSort(rxCategories, 0, 0, smText, false);
}

void CollectCategories(TRxP &P) {
    TTextIndex Known;
    Known.Build(P, 0);
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I) {
        TTextPtr Item = FieldPtr(RxLineAt(rxDishes, I), dsCategories, 0);
        for (bool More = *Item > kFieldSep; More; More = SkipTo(Item, kItemSep)) {
            if (*Item <= kItemSep || Known.Find(Item) >= 0) continue;
            RxAddLine(P, TextStr(Item, LenTo(Item, kItemSep)), 0);
            Known.Add(Item, RxCount(P, 0) - 1);
        }
    }
    RxSort(P, 0, 0, smText, false);
}

void CategoryFilterItems(std::vector<std::u16string> &Strings) {
    TRxP Used;
    RxNew(Used, rxNoIds, 0);
    CollectCategories(Used);
    RxToStrings(Used, Strings);
    Strings.insert(Strings.begin(), kAll);
}

void AuthorFilterItems(std::vector<std::u16string> &Strings) {
    Strings.assign(1, kAll);
    for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I) {
        std::u16string Author = RxItemStr(rxBooks, I, bkAuthor, -1);
        if (!Author.empty() && std::find(Strings.begin(), Strings.end(), Author) == Strings.end())
            Strings.push_back(Author);
    }
}

void BookComboItems(std::vector<TBookItem> &Items, int32_t Mode, uint32_t SelectId, int32_t &Selected) {
    Items.clear();
    Selected = -1;
    for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I) {
        const uint32_t Id = RxLineId(rxBooks, I);
        if (Mode == 1 && BookReadOnly(Id)) continue;
        Items.push_back({RxItemStr(rxBooks, I, bkTitle, -1), Id});
    }
    const auto Found =
        std::find_if(Items.begin(), Items.end(), [&](const TBookItem &B) { return B.BookId == SelectId; });
    if (Mode == 0) {
        const bool Chosen = Found != Items.end();
        const int32_t At = Chosen ? static_cast<int32_t>(Found - Items.begin()) : 0;
        if (RxCount(rxBooks, 0) != 1) {
            Items.insert(Items.begin(), {kAll, 0});
            Selected = Chosen ? At + 1 : 0;
        } else {
            Selected = Items.empty() ? -1 : At;
        }
        return;
    }
    if (Items.empty()) return;
    // The one book a dish can go into is taken without asking.
    if (Found == Items.end() && Items.size() == 1) {
        Selected = 0;
    } else if (Found == Items.end()) {
        Items.insert(Items.begin(), {u"--- Selecteer boek ---", 0});
        Selected = 0;
    } else {
        Selected = static_cast<int32_t>(Found - Items.begin());
    }
}
