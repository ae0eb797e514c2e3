/*
 * Searches a line container and changes it in bulk, working by line index, id and text. Sorting
 * fills a second block and hands it over only when complete, while clearing, copying and merging
 * edit the destination in place. Loops that add lines take the line count first, so a container
 * that is both source and destination does not feed itself. The keyed functions read the number at
 * the start of a line as its key, and two converters move ids out of and into the text.
 */
#include "records/rx_search.h"

#include <algorithm>
#include <cstring>

#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "foundation/text_compare.h"
#include "records/rx_make_line.h"

// A linear scan that needs no sorted order; among duplicates the lowest index wins.
int32_t RxFindText(const TRxP &P, TTextPtr Text, int32_t Field, char16_t Sep) {
    const TFieldKey Key{.Text = Text};
    for (int32_t I = 0; I < RxCount(P, 0); ++I)
        if (FieldCompare(RxLineAt(P, I), Key, Field, Sep, fcText) == 0) return I;
    return -1;
}

void RxSort(TRxP &P, int32_t Field, int32_t Item, int32_t Mode, bool Descending) {
    if (!P || P->rCount < 2) return;
    const TRxHead *H = P.Head();
    const int32_t N = H->rCount;

    // The new block starts as a copy of the header and the XData area, without lines.
    void *Block = nullptr;
    if (!MemAllocQuiet(Block, H->rTotSize, false)) return;
    std::memcpy(Block, H, kRxHeadSize + H->rXDataSize);
    TRxP Sorted;
    Sorted.Adopt(static_cast<TRxHead *>(Block));
    // The copied header still describes the old lines. A zero count and both text pointers set
    // just behind the XData turn it into an empty container, which RxAddLine needs before the
    // first line goes in.
    Sorted->rCount = 0;
    Sorted->rTextPtr = Sorted->rFreePtr = kRxHeadSize + H->rXDataSize;

    void *IndexBlock = nullptr;
    if (!MemAlloc(IndexBlock, sizeof(int32_t) * static_cast<size_t>(N), false)) return;
    const TMemPtr IndexOwner(static_cast<unsigned char *>(IndexBlock));
    int32_t *Order = static_cast<int32_t *>(IndexBlock);
    // Only indexes are sorted, the text stays put. With ids 7, 3, 5 and smId, Order goes from 0,
    // 1, 2 to 1, 2, 0.
    for (int32_t I = 0; I < N; ++I)
        Order[I] = I;

    // Any stable sort gives the order of a stable insertion: equal lines keep their input order.
    if (Mode >= smText && Mode <= smLoose) {
        // Keys are looked up once per line instead of in each comparison. They may point into P,
        // which stays unchanged until the final RxAssign.
        std::vector<TTextPtr> Keys(static_cast<size_t>(N));
        for (int32_t I = 0; I < N; ++I)
            Keys[static_cast<size_t>(I)] = FieldPtr(RxLineAt(P, I), Field, Item);
        const bool Loose = Mode == smLoose;
        std::stable_sort(Order, Order + N, [&](int32_t A, int32_t B) {
            return TextCompare(Keys[static_cast<size_t>(A)], Keys[static_cast<size_t>(B)], Loose, cmOrder) < 0;
        });
    } else if (Mode == smNumber) {
        std::vector<double> Keys(static_cast<size_t>(N));
        for (int32_t I = 0; I < N; ++I)
            Keys[static_cast<size_t>(I)] = ItemFloat(RxLineAt(P, I), Field, Item);
        std::stable_sort(Order, Order + N, [&](int32_t A, int32_t B) {
            return Keys[static_cast<size_t>(A)] < Keys[static_cast<size_t>(B)];
        });
    } else if (Mode == smId) {
        std::stable_sort(Order, Order + N, [&](int32_t A, int32_t B) { return RxLineId(P, A) < RxLineId(P, B); });
    }
    // Reversing the whole order also turns equal lines around: two lines with the same key end up
    // as 1, 0. A Mode that sorts nothing still gets its lines reversed.
    if (Descending) std::reverse(Order, Order + N);

    for (int32_t I = 0; I < N; ++I) {
        const int32_t Before = Sorted->rCount;
        RxAddLine(Sorted, RxLineAt(P, Order[I]), RxLineId(P, Order[I]));
        if (Sorted->rCount == Before) return; // out of memory: the old container stays
    }
    RxAssign(Sorted, P);
}

void RxClear(TRxP &P, uint32_t Id) {
    if (!P) return;
    if (Id == 0) {
        // Dropping the text is only a pointer move: the block keeps its size, and rModifCnt grows
        // by one however many lines go.
        P->rFreePtr = P->rTextPtr;
        P->rCount = 0;
        P->rModif = true;
        ++P->rModifCnt;
        return;
    }
    int32_t I = -1;
    TTextPtr Text;
    while (RxNextIndex(P, I, Text))
        if (RxLineId(P, I) == Id) RxDeleteLine(P, I);
}

void RxCopyLines(const TRxP &Src, TRxP &Dst, uint32_t Id, uint32_t NewId, bool Append) {
    if (!Src) return;
    if (!Dst && !RxNew(Dst, Src->rFlags, 0)) return;
    // With a nonzero NewId only that group is emptied and other ids in Dst stay; with NewId 0 the
    // whole container is cleared.
    if (!Append) RxClear(Dst, NewId);
    // Src and Dst may be one container: copy only the lines that were there.
    const int32_t N = RxCount(Src, 0);
    for (int32_t I = 0; I < N; ++I)
        if (Id == 0 || RxLineId(Src, I) == Id) RxAddLine(Dst, RxLineAt(Src, I), NewId);
}

// Class of an id: its top 4 bits in the id width of the source.
static uint32_t IdClass(uint32_t Id, uint8_t Width) {
    // Indexed by id width in bytes, so Width must not exceed 4. Id 93h in one byte is shifted by 4
    // and gives class 9, which RxMerge tests as mask bit 0200h.
    static const int Shift[5] = {0, 4, 12, 0, 28};
    return (Id >> Shift[Width]) & 15;
}

void RxMerge(const TRxP &Src, TRxP &Dst, uint16_t Mask) {
    if (!Src) return;
    if (!Dst && !RxNew(Dst, Src->rFlags, 0)) return;
    const uint8_t Width = Src->rIDSize;
    int32_t I = -1;
    TTextPtr Text;
    while (RxNextIndex(Dst, I, Text))
        if (Mask & (1u << IdClass(RxLineId(Dst, I), Width))) RxDeleteLine(Dst, I);
    // Adding has to follow the deletion, because the new lines belong to the same classes and
    // would be deleted as well.
    const int32_t N = RxCount(Src, 0);
    for (int32_t K = 0; K < N; ++K) {
        const uint32_t Id = RxLineId(Src, K);
        if (Mask & (1u << IdClass(Id, Width))) RxAddLine(Dst, RxLineAt(Src, K), Id);
    }
}

TTextPtr RxFindKeyLine(const TRxP &P, uint32_t Id, int32_t Key) {
    for (int32_t I = 0; I < RxCount(P, 0); ++I) {
        if (Id != 0 && RxLineId(P, I) != Id) continue;
        const TTextPtr Line = RxLineAt(P, I);
        if (TextInt(Line) == Key) return Line;
    }
    return nullptr;
}

int32_t RxFindKeyIndex(const TRxP &P, uint32_t Id, int32_t Key) {
    // Unlike in RxFindKeyLine, Id 0 is no wildcard here: it matches only lines whose id is 0.
    if (!P || !P->rIDSize) return -1;
    for (int32_t I = 0; I < P->rCount; ++I)
        if (RxLineId(P, I) == Id && TextInt(RxLineAt(P, I)) == Key) return I;
    return -1;
}

void RxSetKeyText(TRxP &P, std::u16string_view Text, uint32_t Id, int32_t Key) {
    if (Id == 0) return;
    int32_t Index = RxFindKeyIndex(P, Id, Key);
    if (TrimmedLen(Text) == 0) {
        RxDeleteLine(P, Index);
        return;
    }
    // Key 7 with text "abc" becomes "7", the separator and "abc". An existing line is replaced at
    // its index, so it keeps its place.
    std::u16string Line = IntStrNZ(Key);
    Line.push_back(kFieldSep);
    Line += Text;
    if (Index >= 0)
        RxReplaceLine(P, std::u16string_view(Line), Index, -1, -1);
    else
        RxAddLine(P, Line, Id);
}

void RxIdsFromField(const TRxP &Src, TRxP &Dst, uint32_t Id) {
    bool Added = false;
    uint32_t Largest = 0;
    const int32_t N = RxCount(Src, 0);
    for (int32_t I = 0; I < N; ++I) {
        if (Id != 0 && RxLineId(Src, I) != Id) continue;
        TTextPtr Rest = RxLineAt(Src, I);
        const uint32_t NewId = static_cast<uint32_t>(TextInt(Rest));
        // "12", separator, "abc" is added as "abc" with id 12. A line without a separator is all
        // number, so its remaining text is empty.
        if (!SkipTo(Rest, kFieldSep)) Rest = u"";
        RxAddLine(Dst, Rest, NewId);
        Largest = std::max(Largest, NewId);
        Added = true;
    }
    // When no line matched, the serial stays as it was.
    if (Added && Dst) Dst->rSerial = Largest;
}

void RxIdsToField(const TRxP &Src, TRxP &Dst, uint32_t NewId, uint32_t IdFilter) {
    const int32_t N = RxCount(Src, 0);
    for (int32_t I = 0; I < N; ++I) {
        const uint32_t Id = RxLineId(Src, I);
        if (IdFilter != 0 && Id != IdFilter) continue;
        // The reverse of RxIdsFromField: id 12 with "abc" becomes "12", separator, "abc".
        RxAddLine(Dst, RxMakeLine({Id, RxLineAt(Src, I)}, kFieldSep), NewId);
    }
}

void RxToStrings(const TRxP &P, std::vector<std::u16string> &Strings) {
    Strings.clear();
    for (int32_t I = 0; I < RxCount(P, 0); ++I)
        Strings.push_back(TextStr(RxLineAt(P, I)));
}

void RxFromStrings(const std::vector<std::u16string> &Strings, TRxP &P) {
    // An existing container is reused with its flags and XData; only a new one is made with
    // rxNoIds.
    if (P)
        RxClear(P, 0);
    else if (!RxNew(P, rxNoIds, 0))
        return;
    for (const std::u16string &S : Strings)
        RxAddLine(P, S, 0);
}
