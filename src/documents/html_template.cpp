#include "documents/html_template.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "documents/html.h"
#include "documents/html_sanitize.h"
#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "records/rx_memory.h"

std::u16string HtmlOut;
bool Printing = false;
int32_t PicSize = 2;
std::u16string MainUrl = u"http://localhost:8077/";
std::u16string ListVersion;

namespace {

// Tags and loops by their index in these tables; the names are compared without case.
enum TTag : int32_t {
    tgBookName,
    tgBookAuthor,
    tgBookPage,
    tgDishName,
    tgDishQty,
    tgDishTxt,
    tgDishComment,
    tgDishStars,
    tgDishPic,
    tgIngName,
    tgIngQty,
    tgIngTyp,
    tgLogo,
    tgShopName,
    tgAreaName,
    tgProductName,
    tgProductQty,
    tgShopListTyp,
    tgMemoExists,
    tgShopMulti,
    tgTime,
    tgMenuText,
    tgMenuTyp,
    tgMainUrl,
    tgBookPic,
    tgDishBookPic,
    tgBookCode,
    tgMenuName,
    tgPrint,
    tgListPrice,
    tgListVersion,
    tgProductBought,
    tgProductId,
    tgIngNote,
    tgShopPrice,
    tgCount
};
constexpr std::array<std::u16string_view, tgCount> kTags = {
    u"bookname",  u"bookauthor",  u"bookpage",    u"dishname",      u"dishqty",     u"dishtxt",   u"dishcomment",
    u"dishstars", u"dishpic",     u"ingname",     u"ingqty",        u"ingtyp",      u"logo",      u"shopname",
    u"areaname",  u"productname", u"productqty",  u"shoplisttyp",   u"memoexists",  u"shopmulti", u"time",
    u"menutext",  u"menutyp",     u"mainurl",     u"bookpic",       u"dishbookpic", u"bookcode",  u"menuname",
    u"print",     u"listprice",   u"listversion", u"productbought", u"productid",   u"ingnote",   u"shopprice"};

enum TLoop : int32_t { lpIng, lpShopList, lpShop, lpArea, lpProduct, lpMemo, lpMenu, lpCount };
constexpr std::array<std::u16string_view, lpCount> kLoops = {u"ingloop",     u"shoplistloop", u"shoploop", u"arealoop",
                                                             u"productloop", u"memoloop",     u"menuloop"};

constexpr int32_t kMaxDepth = 4; // blocks are rendered while the depth is at most this: five levels
constexpr int32_t kNoLoop = -1;

// What a placeholder or marker names.
enum TNameKind { nkTag, nkLoop, nkEnd };

struct TPlaceholder {
    TNameKind Kind = nkTag;
    int32_t Index = 0;
    bool Not = false;
    int32_t P[3] = {};
    size_t End = 0; // after the closing "#"
};

struct TMarker {
    TPlaceholder Name;
    size_t Start = 0, End = 0; // the "<" of "<!--" and the position after "-->"
};

// --- The current values -------------------------------------------------------------------------------------------

struct TDish {
    uint32_t Id = 0, Book = 0;
    int32_t Rating = 0;
    Quantity Planned = 0, Persons = kQuantityOne; // the amounts are for Persons and shown for Planned
    std::u16string Name, Qty, Page, Code, BookName, BookAuthor;
    std::vector<int32_t> Ings; // indexes in rxIngs
} Dish;

struct TIng {
    std::u16string Name, Qty, Note;
    int32_t Typ = 0;
} Ing;

struct TList {
    std::u16string Shop, ShopPrice, Area, Product, ProductQty, ProductId;
    int32_t Typ = 0;
    int32_t CurShop = 0, CurArea = 0;
    // Positions in rxListView: shop headings, area headings, and per shop the index of its first area heading.
    std::vector<int32_t> ShopLines, AreaLines, FirstArea;
} List;

int32_t ShopHeadCount = 0;

struct TMenu {
    std::u16string Text, Name;
    int32_t Typ = 0;
    const TRxP *Lines = nullptr;
} Menu;

int32_t Depth = 0;

// Every block marker and placeholder of the template being rendered, read once per rendering in text order: loop
// bodies are rendered once per item and need not be read again. A form that reads as a marker or placeholder in the
// whole text reads the same within a region that holds all of it, and none that fails in the whole text succeeds in
// a region, so a region's forms are those of the whole text that lie inside it.
struct TPlaced {
    size_t Start;
    TPlaceholder Ph;
};
std::vector<TMarker> Markers;
std::vector<TPlaced> Placeholders;

// --- Reading the grammar ------------------------------------------------------------------------------------------

bool IsLetter(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_';
}

bool SameName(std::u16string_view A, std::u16string_view Lower) {
    if (A.size() != Lower.size()) return false;
    for (size_t I = 0; I < A.size(); ++I) {
        const char16_t C = A[I] >= u'A' && A[I] <= u'Z' ? static_cast<char16_t>(A[I] + 32) : A[I];
        if (C != Lower[I]) return false;
    }
    return true;
}

// An integer as the program writes parameters: spaces, then "$" and hexadecimal digits or an optional "-" and
// decimal digits. False when there are no digits.
bool ReadInt(std::u16string_view T, size_t &I, int32_t &N) {
    while (I < T.size() && T[I] == u' ')
        ++I;
    uint32_t V = 0;
    size_t Digits = 0;
    if (I < T.size() && T[I] == u'$') {
        for (++I; I < T.size(); ++I, ++Digits) {
            const char16_t C = T[I];
            const int32_t D = IsDigit(C)                                 ? C - u'0'
                              : (C | 0x20) >= u'a' && (C | 0x20) <= u'f' ? (C | 0x20) - u'a' + 10
                                                                         : -1;
            if (D < 0) break;
            V = V << 4 | static_cast<uint32_t>(D);
        }
        N = static_cast<int32_t>(V);
        return Digits > 0;
    }
    const bool Minus = I < T.size() && T[I] == u'-';
    if (Minus) ++I;
    for (; I < T.size() && IsDigit(T[I]); ++I, ++Digits)
        V = V * 10 + static_cast<uint32_t>(T[I] - u'0');
    N = static_cast<int32_t>(Minus ? 0 - V : V);
    return Digits > 0;
}

// Reads a placeholder at the "#" at I (ending before Limit). In a marker the name may also be a loop or "end".
bool ReadPlaceholder(std::u16string_view T, size_t I, size_t Limit, bool InMarker, TPlaceholder &Ph) {
    T = T.substr(0, Limit);
    ++I;
    Ph = TPlaceholder();
    if (I < T.size() && T[I] == u'!') Ph.Not = true, ++I;
    while (I < T.size() && T[I] == u' ')
        ++I;
    if (I >= T.size() || !IsLetter(T[I])) return false;
    const size_t NameStart = I;
    while (I < T.size() && (IsLetter(T[I]) || IsDigit(T[I])))
        ++I;
    const std::u16string_view Name = T.substr(NameStart, I - NameStart);
    bool Found = false;
    for (int32_t K = 0; K < tgCount && !Found; ++K)
        if (SameName(Name, kTags[K])) Ph.Kind = nkTag, Ph.Index = K, Found = true;
    if (InMarker) {
        for (int32_t K = 0; K < lpCount && !Found; ++K)
            if (SameName(Name, kLoops[K])) Ph.Kind = nkLoop, Ph.Index = K, Found = true;
        if (!Found && SameName(Name, u"end")) Ph.Kind = nkEnd, Found = true;
    }
    if (!Found) return false;
    for (int32_t K = 0; K < 3 && I < T.size() && T[I] == u'.'; ++K) {
        ++I;
        if (!ReadInt(T, I, Ph.P[K])) return false;
    }
    if (I >= T.size() || T[I] != u'#') return false;
    Ph.End = I + 1;
    return true;
}

// The first block marker in T from From to Limit, read from the text.
bool ReadMarker(std::u16string_view T, size_t From, size_t Limit, TMarker &M) {
    const std::u16string_view Open = u"<!--";
    for (size_t P = T.find(Open, From); P != std::u16string_view::npos && P + Open.size() <= Limit;
         P = T.find(Open, P + 1)) {
        size_t I = P + Open.size();
        while (I < Limit && T[I] == u' ')
            ++I;
        if (I >= Limit || T[I] != u'#' || !ReadPlaceholder(T, I, Limit, true, M.Name)) continue;
        const size_t Close = T.substr(0, Limit).find(u"-->", M.Name.End);
        if (Close == std::u16string_view::npos) continue;
        M.Start = P;
        M.End = Close + 3;
        return true;
    }
    return false;
}

// Reads every marker and placeholder of T into Markers and Placeholders.
void ReadForms(std::u16string_view T) {
    Markers.clear();
    Placeholders.clear();
    TMarker M;
    for (size_t From = 0; ReadMarker(T, From, T.size(), M); From = M.Start + 1)
        Markers.push_back(M);
    for (size_t Hash = T.find(u'#'); Hash != std::u16string_view::npos; Hash = T.find(u'#', Hash + 1)) {
        TPlaced P{Hash, {}};
        if (ReadPlaceholder(T, Hash, T.size(), false, P.Ph)) Placeholders.push_back(P);
    }
}

// The first block marker from From that ends by Limit.
bool FindMarker(size_t From, size_t Limit, TMarker &M) {
    auto It = std::lower_bound(Markers.begin(), Markers.end(), From,
                               [](const TMarker &A, size_t Pos) { return A.Start < Pos; });
    for (; It != Markers.end() && It->Start + 4 <= Limit; ++It)
        if (It->End <= Limit) {
            M = *It;
            return true;
        }
    return false;
}

// The end marker that closes the block whose start marker ends at From.
bool FindMatchingEnd(size_t From, size_t Limit, TMarker &End) {
    int32_t Open = 1;
    while (FindMarker(From, Limit, End)) {
        Open += End.Name.Kind == nkEnd ? -1 : 1;
        if (Open == 0) return true;
        From = End.End;
    }
    return false;
}

// --- Values -------------------------------------------------------------------------------------------------------

const std::u16string &PngAddress(int32_t Which) {
    // The pictures do not change while the program runs: each is converted once.
    static std::array<std::u16string, 7> Cache; // STAR0 ... STAR5, LOGO
    std::u16string &S = Cache[static_cast<size_t>(Which)];
    if (S.empty()) {
        const std::u16string Name =
            Which == 6 ? std::u16string(u"logo") : u"star" + std::u16string(1, static_cast<char16_t>(u'0' + Which));
        S = u"data:image/png;base64,\r\n" + ResourceToBase64(Name, TResourceType::Image);
    }
    return S;
}

// A picture line (type, Base64) that can be written into an address as it stands.
bool PictureUsable(TTextPtr Line) {
    if (!Line) return false;
    TTextPtr P = Line;
    size_t TypeLen = 0;
    for (char16_t C; (C = *P) != 0 && C != kFieldSep; ++P, ++TypeLen)
        if (!IsLetter(C) && !IsDigit(C)) return false;
    if (TypeLen == 0 || *P != kFieldSep) return false;
    size_t Chars = 0;
    for (++P; *P != 0; ++P, ++Chars) {
        const char16_t C = *P;
        if (!IsLetter(C) && !IsDigit(C) && C != u'+' && C != u'/' && C != u'=' && C != u'\r' && C != u'\n')
            return false;
    }
    return Chars > 0;
}

// The picture line of Id in Pics, when it is wanted in this size and usable.
TTextPtr PictureLine(const TRxP &Pics, uint32_t Id, int32_t Size) {
    if (PicSize == 0 || (Size > 0 && Size != PicSize) || Id == 0) return {};
    const TTextPtr Line = RxFindLine(Pics, Id, 0);
    return PictureUsable(Line) ? Line : TTextPtr();
}

void AppendPicture(std::u16string &Out, TTextPtr Line) {
    Out += u"data:image/";
    TTextPtr P = Line;
    while (*P != kFieldSep)
        Out.push_back(*P), ++P;
    Out += u";base64,\r\n";
    ++P;
    const size_t Len = TextLen(P);
    const size_t At = Out.size();
    Out.resize(At + Len);
    std::memcpy(&Out[At], P.Bytes(), 2 * Len);
}

std::u16string MatchingNumber(int32_t Value, int32_t Wanted) {
    return Value != 0 && Value == Wanted ? IntStrNZ(Value) : std::u16string();
}

// The value of tag Tag with parameters P. Without Out it only tells whether the value is not empty (without building
// a large one); with Out the value is appended, escaped where it is plain text.
bool TagValue(int32_t Tag, const int32_t (&P)[3], std::u16string *Out) {
    const std::u16string *Plain = nullptr; // a plain text value
    std::u16string Made;                   // a value made here
    switch (Tag) {
    case tgBookName:
        Plain = &Dish.BookName;
        break;
    case tgBookAuthor:
        Plain = &Dish.BookAuthor;
        break;
    case tgBookPage:
        Plain = &Dish.Page;
        break;
    case tgDishName:
        Plain = &Dish.Name;
        break;
    case tgDishQty:
        Plain = &Dish.Qty;
        break;
    case tgDishTxt: {
        const TTextPtr Text = Dish.Id ? RxFindLine(rxDishTexts, Dish.Id, 0) : TTextPtr();
        if (!Text || *Text == 0) return false;
        if (Out) {
            if (*Text == u'<')
                AppendSanitizedHtml(*Out, TextStr(Text));
            else
                AppendPlainText(*Out, Text);
        }
        return true;
    }
    case tgDishComment: {
        const TTextPtr Text = Dish.Id ? RxFindLine(rxDishComments, Dish.Id, 0) : TTextPtr();
        if (Out) {
            if (Text && *Text != 0)
                AppendPlainText(*Out, Text);
            else
                *Out += u"geen";
        }
        return true;
    }
    case tgDishStars:
        if (Out) *Out += PngAddress(std::clamp(Dish.Rating, 0, 5));
        return true;
    case tgDishPic:
    case tgBookPic:
    case tgDishBookPic: {
        TTextPtr Line;
        if (Tag != tgBookPic) Line = PictureLine(rxDishPics, Dish.Id, P[0]);
        if (!Line && Tag != tgDishPic) Line = PictureLine(rxBookPics, Dish.Book, P[0]);
        if (!Line) return false;
        if (Out) AppendPicture(*Out, Line);
        return true;
    }
    case tgIngName:
        Plain = &Ing.Name;
        break;
    case tgIngQty:
        Plain = &Ing.Qty;
        break;
    case tgIngNote:
        Plain = &Ing.Note;
        break;
    case tgIngTyp:
        Made = MatchingNumber(Ing.Typ, P[0]);
        break;
    case tgLogo:
        if (Out) *Out += PngAddress(6);
        return true;
    case tgShopName:
        Plain = &List.Shop;
        break;
    case tgShopPrice:
        // What the current shop's part is estimated to cost, when its packs have prices.
        Plain = &List.ShopPrice;
        break;
    case tgAreaName:
        Plain = &List.Area;
        break;
    case tgProductName:
        Plain = &List.Product;
        break;
    case tgProductQty:
        Plain = &List.ProductQty;
        break;
    case tgProductId:
        // The line's own id on the phone page, whatever its text says.
        Plain = &List.ProductId;
        break;
    case tgShopListTyp:
        Made = MatchingNumber(List.Typ, P[0]);
        break;
    case tgMemoExists:
        if (MemoCount() > 0) Made = u"1";
        break;
    case tgShopMulti:
        if (MultiShop) Made = u"1";
        break;
    case tgTime:
        Made = DateTimeStr(P[0], DateTimeNow());
        break;
    case tgMenuText:
        Plain = &Menu.Text;
        break;
    case tgMenuTyp:
        Made = MatchingNumber(Menu.Typ, P[0]);
        break;
    case tgMainUrl:
        Plain = &MainUrl;
        break;
    case tgBookCode:
        Plain = &Dish.Code;
        break;
    case tgMenuName:
        Plain = &Menu.Name;
        break;
    case tgPrint:
        if (Printing) Made = u"1";
        break;
    case tgListPrice:
        // What the list is estimated to cost, when its packs have prices.
        if (const Quantity Price = ShopListPrice(); Price > 0) Made = PriceText(Price);
        break;
    case tgListVersion:
        Plain = &ListVersion;
        break;
    case tgProductBought:
        // Ticked off on a phone.
        if (BoughtOnPhone(List.ProductId, List.Product, List.ProductQty)) Made = u"1";
        break;
    default:
        return false;
    }
    const std::u16string &V = Plain ? *Plain : Made;
    if (V.empty()) return false;
    if (Out) AppendEscaped(*Out, V);
    return true;
}

// Appends T[From, To) with every placeholder replaced by its value.
void Output(std::u16string_view T, size_t From, size_t To) {
    auto It = std::lower_bound(Placeholders.begin(), Placeholders.end(), From,
                               [](const TPlaced &A, size_t Pos) { return A.Start < Pos; });
    for (; It != Placeholders.end() && It->Start < To; ++It) {
        // A placeholder overlapping one replaced before it is text, as is one that does not end by To.
        if (It->Start < From || It->Ph.End > To) continue;
        HtmlOut.append(T.substr(From, It->Start - From));
        TagValue(It->Ph.Index, It->Ph.P, &HtmlOut);
        From = It->Ph.End;
    }
    if (From < To) HtmlOut.append(T.substr(From, To - From));
}

// --- Loops --------------------------------------------------------------------------------------------------------

// Dst becomes field Field of Line, in the room Dst already has: loop items are selected again before every marker.
void AssignField(std::u16string &Dst, TTextPtr Line, int32_t Field) {
    const TTextPtr P = FieldPtr(Line, Field, -1);
    Dst.resize(P ? LenTo(P, kFieldSep) : 0);
    if (!Dst.empty()) std::memcpy(Dst.data(), P.Bytes(), 2 * Dst.size());
}

int32_t ListViewKind(int32_t Line) {
    return FieldInt(RxLineAt(rxListView, Line), 0);
}

// Area headings of the current shop: their positions in List.AreaLines.
std::pair<int32_t, int32_t> ShopAreas() {
    const auto S = static_cast<size_t>(List.CurShop);
    if (S + 1 >= List.FirstArea.size()) return {0, 0};
    return {List.FirstArea[S], List.FirstArea[S + 1]};
}

// The line of the current area's heading in rxListView and the line of the next heading (or the end); -1 when none.
std::pair<int32_t, int32_t> AreaProducts() {
    const auto [From, To] = ShopAreas();
    const int32_t K = From + List.CurArea;
    if (List.CurArea < 0 || K >= To) return {-1, -1};
    const int32_t Head = List.AreaLines[static_cast<size_t>(K)];
    int32_t Next = Head + 1;
    const int32_t Count = RxCount(rxListView, 0);
    while (Next < Count && ListViewKind(Next) == 3)
        ++Next;
    return {Head, Next};
}

int32_t LoopCount(int32_t Loop) {
    switch (Loop) {
    case lpIng:
        return static_cast<int32_t>(Dish.Ings.size());
    case lpShopList:
        return RxCount(rxListView, 0);
    case lpShop:
        return ShopHeadCount;
    case lpArea: {
        const auto [From, To] = ShopAreas();
        return To - From;
    }
    case lpProduct: {
        const auto [Head, Next] = AreaProducts();
        return Head < 0 ? 0 : Next - Head - 1;
    }
    case lpMemo:
        return MemoCount();
    case lpMenu:
        return Menu.Lines ? RxCount(*Menu.Lines, 0) : 0;
    default:
        return 0;
    }
}

// The items From to To - 1 that the loop's parameters ask for; false for none.
bool LoopRange(int32_t Loop, const int32_t (&P)[3], int32_t &From, int32_t &To) {
    const int32_t Count = LoopCount(Loop);
    if (Count <= 0) return false;
    if (P[2] == 1) {
        From = P[0] - 1;
        if (From < 0 || From >= Count) return false;
        To = P[1] > 0 && P[1] <= Count ? P[1] : Count;
    } else {
        if (P[1] < P[0]) return false;
        if (P[1] > 1) {
            if (P[0] < 1) return false;
            const int32_t Per = (Count + P[1] - 1) / P[1];
            From = Per * (P[0] - 1);
            To = std::min(Count, Per * P[0]);
        } else {
            From = 0;
            To = Count;
        }
    }
    return From < To;
}

void SelectLoopItem(int32_t Loop, int32_t I) {
    switch (Loop) {
    case lpIng: {
        Ing.Name.clear(), Ing.Qty.clear(), Ing.Note.clear(), Ing.Typ = 0;
        if (I < 0 || static_cast<size_t>(I) >= Dish.Ings.size()) break;
        const TTextPtr Line = RxLineAt(rxIngs, Dish.Ings[static_cast<size_t>(I)]);
        if (!Line) break;
        AssignField(Ing.Name, Line, igName);
        AssignField(Ing.Note, Line, igNote);
        Ing.Qty = ScaledQuantityText(FieldStr(Line, igUnit), Dish.Planned, Dish.Persons, ItemQuantity(Line, igAmount));
        Ing.Typ = (FieldInt(Line, igKind) & 3) + 1;
        break;
    }
    case lpShopList: {
        const TTextPtr Line = RxLineAt(rxListView, I);
        if (!Line) break;
        List.Typ = FieldInt(Line, 0);
        if (List.Typ == 1) {
            AssignField(List.Shop, Line, 1);
            AssignField(List.ShopPrice, Line, 2);
            List.Area.clear();
        } else if (List.Typ == 2) {
            AssignField(List.Area, Line, 1);
        } else if (List.Typ == 3) {
            AssignField(List.Product, Line, 1);
            AssignField(List.ProductQty, Line, 2);
            AssignField(List.ProductId, Line, 3);
        }
        break;
    }
    case lpShop:
        List.Shop.clear();
        List.ShopPrice.clear();
        List.Area.clear();
        List.CurShop = I;
        List.CurArea = 0;
        if (I >= 0 && static_cast<size_t>(I) < List.ShopLines.size()) {
            const TTextPtr Heading = RxLineAt(rxListView, List.ShopLines[static_cast<size_t>(I)]);
            AssignField(List.Shop, Heading, 1);
            AssignField(List.ShopPrice, Heading, 2);
        }
        break;
    case lpArea: {
        List.Area.clear();
        List.CurArea = I;
        const auto [From, To] = ShopAreas();
        if (I >= 0 && From + I < To)
            AssignField(List.Area, RxLineAt(rxListView, List.AreaLines[static_cast<size_t>(From + I)]), 1);
        break;
    }
    case lpProduct: {
        List.Product.clear();
        List.ProductQty.clear();
        List.ProductId.clear();
        const auto [Head, Next] = AreaProducts();
        if (Head < 0 || I < 0 || Head + 1 + I >= Next) break;
        const TTextPtr Line = RxLineAt(rxListView, Head + 1 + I);
        AssignField(List.Product, Line, 1);
        AssignField(List.ProductQty, Line, 2);
        AssignField(List.ProductId, Line, 3);
        break;
    }
    case lpMemo: {
        List.Product.clear();
        List.ProductQty.clear();
        List.ProductId.clear();
        if (const int32_t Index = MemoLine(I); Index >= 0) {
            const TTextPtr Line = RxLineAt(rxShopList, Index);
            AssignField(List.Product, Line, slName);
            AssignField(List.ProductQty, Line, slText);
            List.ProductId = PhoneLineId(Index);
        }
        break;
    }
    case lpMenu: {
        Menu.Text.clear();
        Menu.Typ = 0;
        PrepareDish(0, 0);
        const TTextPtr Line = Menu.Lines ? RxLineAt(*Menu.Lines, I) : TTextPtr();
        if (!Line) break;
        AssignField(Menu.Text, Line, plText);
        Menu.Typ = FieldInt(Line, plKind) + 1;
        if (const int32_t Id = FieldInt(Line, plDish); Id > 0)
            PrepareDish(static_cast<uint32_t>(Id), ItemQuantity(Line, plPersons));
        break;
    }
    default:
        break;
    }
}

// Renders T[Start, End): once without a loop, else once per item From to To - 1 of Loop.
void RenderRegion(std::u16string_view T, size_t Start, size_t End, int32_t Loop, int32_t From, int32_t To) {
    if (Loop == kNoLoop) From = 0, To = 1;
    for (int32_t I = From; I < To; ++I) {
        size_t P = Start;
        while (true) {
            if (Loop != kNoLoop) SelectLoopItem(Loop, I);
            TMarker Open, Close;
            if (!FindMarker(P, End, Open) || Open.Name.Kind == nkEnd || !FindMatchingEnd(Open.End, End, Close)) break;
            Output(T, P, Open.Start);
            P = Close.End;
            const TPlaceholder &B = Open.Name;
            int32_t BodyFrom = 0, BodyTo = 0;
            bool Kept;
            if (B.Kind == nkLoop)
                Kept = LoopRange(B.Index, B.P, BodyFrom, BodyTo);
            else
                Kept = TagValue(B.Index, B.P, nullptr) != B.Not;
            if (!Kept || Depth > kMaxDepth) continue;
            ++Depth;
            RenderRegion(T, Open.End, Close.Start, B.Kind == nkLoop ? B.Index : kNoLoop, BodyFrom, BodyTo);
            --Depth;
        }
        Output(T, P, End);
    }
}

} // namespace

void RenderTemplate(std::u16string_view Template, size_t Extra) {
    // Room for the page at once: a picture of a megabyte is then copied into the page once, never again by the page
    // growing around it. A buffer far larger than this page needs (left by a page with a large picture) is given
    // back rather than kept for every page after it.
    const size_t Room = Template.size() + Template.size() / 2 + Extra;
    if (HtmlOut.capacity() > 2 * Room + (size_t(1) << 16))
        std::u16string().swap(HtmlOut);
    else
        HtmlOut.clear();
    HtmlOut.reserve(Room);
    ReadForms(Template);
    Depth = 0;
    RenderRegion(Template, 0, Template.size(), kNoLoop, 0, 1);
    Printing = false;
}

void PrepareDish(uint32_t DishId, Quantity Persons) {
    Dish.Name.clear(), Dish.Qty.clear(), Dish.Page.clear(), Dish.Code.clear();
    Dish.BookName.clear(), Dish.BookAuthor.clear(), Dish.Ings.clear();
    Dish.Rating = 0, Dish.Planned = 0, Dish.Persons = kQuantityOne, Dish.Book = 0;
    Dish.Id = DishId;
    const TTextPtr Line = FindDish(DishId);
    if (!Line) return;
    Dish.Name = FieldStr(Line, dsName);
    Dish.Rating = FieldInt(Line, dsRating);
    Quantity R = ItemQuantity(Line, dsPersons);
    if (R == 0) R = kQuantityOne;
    const Quantity E = Persons >= 0 ? Persons : R;
    if (E > 0) {
        Dish.Planned = E;
        Dish.Persons = R;
        Dish.Qty = FloatNumberStr(2, true, true, static_cast<double>(E) / kQuantityOne) + u" " +
                   PersonsWord(FieldStr(Line, dsDescription), E == kQuantityOne);
    }
    Dish.Book = static_cast<uint32_t>(FieldInt(Line, dsBook));
    // A page that is a positive number (spaces after it allowed) reads "pag.12".
    Dish.Page = FieldStr(Line, dsPage);
    const size_t Digits = Dish.Page.find_first_not_of(u"0123456789");
    if (Digits != 0 && FieldInt(Line, dsPage) > 0 &&
        (Digits == std::u16string::npos || Dish.Page.find_first_not_of(u' ', Digits) == std::u16string::npos))
        Dish.Page = u"pag." + Dish.Page;
    Dish.Code = BookCode(Line);
    if (const TTextPtr Book = RxFindLine(rxBooks, Dish.Book, 0)) {
        Dish.BookName = FieldStr(Book, bkTitle);
        Dish.BookAuthor = FieldStr(Book, bkAuthor);
    }
    const std::span<const int32_t> Ings = DishIngredientLines(DishId);
    Dish.Ings.assign(Ings.begin(), Ings.end());
}

void RenderDish(std::u16string_view Template, uint32_t DishId, Quantity Persons) {
    if (DishId == 0) {
        HtmlOut = u"<h2 style=\"text-align: center; color: gray\">geen gerecht geselecteerd</h2>";
        return;
    }
    PrepareDish(DishId, Persons == 0 ? -10000 : Persons);
    // The dish's own pictures and texts, which only its page shows.
    size_t Extra = 0;
    for (const TRxP *Source : {&rxDishPics, &rxBookPics, &rxDishComments})
        Extra += TextLen(RxFindLine(*Source, Source == &rxBookPics ? Dish.Book : Dish.Id, 0)) + 64;
    // A plain text grows by its line breaks and character references.
    Extra += TextLen(RxFindLine(rxDishTexts, Dish.Id, 0)) * 3 / 2 + 64;
    RenderTemplate(Template, Extra);
}

void RenderShopList(std::u16string_view Template) {
    List.ShopLines.clear(), List.AreaLines.clear(), List.FirstArea.clear();
    for (int32_t I = 0; I < RxCount(rxListView, 0); ++I) {
        const int32_t Kind = ListViewKind(I);
        if (Kind == 1) {
            List.ShopLines.push_back(I);
            List.FirstArea.push_back(static_cast<int32_t>(List.AreaLines.size()));
        } else if (Kind == 2 && !List.ShopLines.empty()) {
            List.AreaLines.push_back(I);
        }
    }
    List.FirstArea.push_back(static_cast<int32_t>(List.AreaLines.size()));
    ShopHeadCount = static_cast<int32_t>(List.ShopLines.size());
    RenderTemplate(Template);
}

void RenderMenu(std::u16string_view Template, bool Special) {
    if (Special) {
        Menu.Name = SpecCurrentName;
        if (Menu.Name.empty()) {
            HtmlOut.clear();
            Printing = false;
            return;
        }
        Menu.Lines = &rxSpecWork;
    } else {
        Menu.Name.clear();
        Menu.Lines = &rxPlanning;
    }
    RenderTemplate(Template);
    Menu.Lines = nullptr;
}
