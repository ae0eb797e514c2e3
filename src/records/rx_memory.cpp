/*
 * Keeps each container in one heap block and edits it in place: lines fill the block upward from
 * the header and XData, while the offset table grows down from the block end. A change first makes
 * sure its text lies outside the container, then calls RxGrow for room, shifts bytes, corrects the
 * table entries and ends in MarkModified. Because RxGrow may move the block, pointers into it are
 * fetched again afterwards and places are carried across as offsets. The by-id functions search
 * the lines in order and then work by index. Containers share nothing but the BlocksAdopted
 * counter.
 */
#include "records/rx_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/numbers.h"

// Positions and table entries are 32 bits wide and counts are signed: a block stays below 2 GB.
static constexpr uint64_t kRxMaxSize = 0x7FFFE000;
// New blocks are rounded up to this step and grown ones to kGrowStep. kRxMaxSize is a whole
// multiple of both, so rounding up a size within the limit never passes it.
static constexpr uint64_t kNewStep = 1024;
static constexpr uint64_t kGrowStep = 8192;

// Relaxed order is enough, since the counter guards no other data; being atomic, it loses no step
// when several threads adopt blocks.
static std::atomic<uint32_t> BlocksAdopted{0};

// The old block is freed before the comparison, so the block already held must not be passed in:
// it would be freed while still in use. RxGrow therefore calls Release first. Adopting nil into a
// nil container leaves the counter alone.
void RxBlock::Adopt(TRxHead *Block) noexcept {
    void *Old = FHead;
    FHead = Block;
    MemFree(Old);
    if (Block != Old) BlocksAdopted.fetch_add(1, std::memory_order_relaxed);
}

uint32_t RxBlocksAdopted() {
    return BlocksAdopted.load(std::memory_order_relaxed);
}

namespace {

// Entries are found from the block end, so rTotSize must be right before any of them is read. In a
// block of 1024 bytes entry 0 lies at 1020 and entry 1 at 1016.
inline uint32_t GetEntry(const TRxHead *H, int32_t I) {
    uint32_t V;
    std::memcpy(&V, reinterpret_cast<const unsigned char *>(H) + H->rTotSize - 4 * (static_cast<uint32_t>(I) + 1), 4);
    return V;
}

inline void SetEntry(TRxHead *H, int32_t I, uint32_t V) {
    std::memcpy(reinterpret_cast<unsigned char *>(H) + H->rTotSize - 4 * (static_cast<uint32_t>(I) + 1), &V, 4);
}

// Byte offset (from the block start) of the first code unit of line I.
inline uint32_t LineOff(const TRxHead *H, int32_t I) {
    return H->rTextPtr + GetEntry(H, I);
}
// Byte offset of the first byte of line I (its id).
inline uint32_t LineStartOff(const TRxHead *H, int32_t I) {
    return LineOff(H, I) - H->rIDSize;
}
// Byte offset just after the terminator of line I.
inline uint32_t LineEndOff(const TRxHead *H, int32_t I) {
    return I + 1 < H->rCount ? LineStartOff(H, I + 1) : H->rFreePtr;
}

// Ids are copied out bytewise because they may stand at any address: with 1-byte ids the first
// text starts at offset 57, and what follows it is odd or even as the lengths fall. Width 0 gives
// id 0.
inline uint32_t ReadId(const unsigned char *At, uint8_t Width) {
    switch (Width) {
    case 1:
        return At[0];
    case 2: {
        uint16_t V;
        std::memcpy(&V, At, 2);
        return V;
    }
    case 4: {
        uint32_t V;
        std::memcpy(&V, At, 4);
        return V;
    }
    default:
        return 0;
    }
}

// Writes the low Width bytes of Id.
inline void WriteId(unsigned char *At, uint8_t Width, uint32_t Id) {
    switch (Width) {
    case 1:
        At[0] = static_cast<uint8_t>(Id);
        break;
    case 2: {
        const uint16_t V = static_cast<uint16_t>(Id);
        std::memcpy(At, &V, 2);
        break;
    }
    case 4:
        std::memcpy(At, &Id, 4);
        break;
    default:
        break;
    }
}

inline void MarkModified(TRxHead *H) {
    H->rModif = true;
    ++H->rModifCnt;
}

inline bool ValidIndex(const TRxP &P, int32_t Index) {
    return P && Index >= 0 && Index < P->rCount;
}

// Tests against the whole block, header and free space included. The addresses are compared as
// integers because ordering pointers into unrelated objects is unspecified in C++.
inline bool Inside(const TRxP &P, const unsigned char *At) {
    if (!P) return false;
    const auto A = reinterpret_cast<uintptr_t>(At);
    const auto B = reinterpret_cast<uintptr_t>(P.Bytes());
    return A >= B && A < B + P->rTotSize;
}

// Call it only once the room for the line is certain, as it advances rSerial: a failed growth must
// not use up a number. An id other than 0 passes through and leaves the counter as it is.
inline uint32_t NextSerial(TRxHead *H, uint32_t Id) {
    if (Id == 0 && (H->rFlags & rfSerials) && H->rIDSize) Id = ++H->rSerial;
    return Id;
}

// The code units of a text to be stored. A text that lies inside the container itself is copied first: growing or
// moving the text area would pull it away under the copy.
class TLineSource {
public:
    // Len counts code units, hence 2 * Len bytes. An empty text is not copied, whatever its
    // pointer, and still counts as Ok.
    TLineSource(const TRxP &P, const unsigned char *Bytes, size_t Len) : FData(Bytes), FLen(Len) {
        if (!Len || !Inside(P, Bytes)) return;
        FCopy.reset(static_cast<unsigned char *>(std::malloc(2 * Len)));
        if (!FCopy) {
            // A null FData with a Len above 0 is what Ok reports as failure; callers then leave
            // the container unchanged.
            FData = nullptr;
            return;
        }
        std::memcpy(FCopy.get(), Bytes, 2 * Len);
        FData = FCopy.get();
    }
    bool Ok() const { return FLen == 0 || FData; }
    const unsigned char *Data() const { return FData; }
    size_t Len() const { return FLen; }

private:
    struct TFree {
        void operator()(unsigned char *P) const { std::free(P); }
    };
    const unsigned char *FData;
    size_t FLen;
    std::unique_ptr<unsigned char, TFree> FCopy;
};

inline const unsigned char *BytesOf(std::u16string_view S) {
    return reinterpret_cast<const unsigned char *>(S.data());
}

// Copied unit by unit through memcpy because the target may be an odd address in a container with
// 1-byte ids.
inline void WriteUnits(unsigned char *At, char16_t C, size_t N) {
    for (size_t I = 0; I < N; ++I)
        std::memcpy(At + 2 * I, &C, 2);
}

// A piece of a line to be stored: Len code units at Bytes, outside the container.
struct TPart {
    const unsigned char *Bytes;
    size_t Len;
};

// Appends a line made of Parts, one after the other.
void AddParts(TRxP &P, std::initializer_list<TPart> Parts, uint32_t Id, bool Serials) {
    size_t Len = 0;
    for (const TPart &Part : Parts)
        Len += Part.Len;
    if (!P) {
        // The 10 bytes are a 4-byte id, the 2-byte terminator and a 4-byte table entry. In an
        // existing container the id width is known, so the other branch asks for rIDSize + 6.
        if (!RxNew(P, Id ? rxIds4 : rxNoIds, 2 * static_cast<int64_t>(Len) + 10)) return;
    } else if (!RxGrow(P, 2 * static_cast<int64_t>(Len) + P->rIDSize + 6)) {
        return;
    }
    TRxHead *H = P.Head();
    unsigned char *B = P.Bytes();
    // The id goes in first, because the table entry must point past it to the first code unit.
    // With 4-byte ids, adding "ab" to an empty container without XData writes the id at 56, sets
    // entry 0 to 4 and leaves rFreePtr at 66.
    if (H->rIDSize) {
        WriteId(B + H->rFreePtr, H->rIDSize, Serials ? NextSerial(H, Id) : Id);
        H->rFreePtr += H->rIDSize;
    }
    SetEntry(H, H->rCount, H->rFreePtr - H->rTextPtr);
    ++H->rCount;
    unsigned char *To = B + H->rFreePtr;
    for (const TPart &Part : Parts)
        if (Part.Len) std::memcpy(To, Part.Bytes, 2 * Part.Len), To += 2 * Part.Len;
    WriteUnits(To, 0, 1);
    H->rFreePtr += static_cast<uint32_t>(2 * Len + 2);
    MarkModified(H);
}

void AddLine(TRxP &P, const unsigned char *Bytes, size_t Len, uint32_t Id, bool Serials = true) {
    TLineSource Src(P, Bytes, Len);
    if (Src.Ok()) AddParts(P, {{Src.Data(), Len}}, Id, Serials);
}

void InsertLine(TRxP &P, int32_t Index, const unsigned char *Bytes, size_t Len, uint32_t Id) {
    if (!ValidIndex(P, Index)) return;
    TLineSource Src(P, Bytes, Len);
    if (!Src.Ok()) return;
    const uint32_t IdSize = P->rIDSize;
    // The bytes of the new line: id, text and terminator. The 4 added for RxGrow are its table
    // entry.
    const int64_t S = IdSize + 2 * static_cast<int64_t>(Len) + 2;
    if (!RxGrow(P, S + 4)) return;
    TRxHead *H = P.Head();
    unsigned char *B = P.Bytes();
    // Taken after RxGrow, from the table as it still is; the bytes move before any entry changes,
    // so both describe the old layout up to here.
    const uint32_t Start = LineStartOff(H, Index);
    const uint32_t Size = static_cast<uint32_t>(S);
    std::memmove(B + Start + Size, B + Start, H->rFreePtr - Start);
    if (IdSize) WriteId(B + Start, H->rIDSize, NextSerial(H, Id));
    if (Len) std::memcpy(B + Start + IdSize, Src.Data(), 2 * Len);
    WriteUnits(B + Start + IdSize + 2 * Len, 0, 1);
    H->rFreePtr += Size;
    // The new line starts where the old one did and so inherits its entry. The loop runs from the
    // last line down, so that no entry is overwritten before it is read. With entries 4 and 14,
    // inserting 10 bytes at index 1 gives 4, 14 and 24.
    const uint32_t Old = GetEntry(H, Index);
    for (int32_t I = H->rCount - 1; I >= Index; --I)
        SetEntry(H, I + 1, GetEntry(H, I) + Size);
    SetEntry(H, Index, Old);
    ++H->rCount;
    MarkModified(H);
}

void ReplaceLine(TRxP &P, const unsigned char *Bytes, size_t NewLen, int32_t Index, int32_t Field, int32_t Item) {
    if (!ValidIndex(P, Index)) return;
    TLineSource Src(P, Bytes, NewLen);
    if (!Src.Ok()) return;
    unsigned char *B = P.Bytes();
    TTextPtr Pos = TTextPtr::FromBytes(B + LineOff(P.Head(), Index));
    size_t AddFields = 0, AddItems = 0, OldLen = 0;
    if (Field < 0) {
        OldLen = TextLen(Pos);
    } else {
        // F counts the separators found, and those still lacking are written in front of the text.
        // For the line "a", Field 2, Item 1 and text "x", two field separators and one item
        // separator are added, so NewUnits is 4 and OldLen 0.
        int32_t F = 0;
        while (F < Field && SkipTo(Pos, kFieldSep))
            ++F;
        AddFields = static_cast<size_t>(Field - F);
        if (AddFields && NewLen == 0) return;
        if (Item < 0) {
            OldLen = AddFields ? 0 : LenTo(Pos, kFieldSep);
        } else if (AddFields) {
            // A field that does not exist yet has no items, so all the item separators before Item
            // must be created.
            AddItems = static_cast<size_t>(Item);
        } else {
            int32_t I = 0;
            while (I < Item && SkipTo(Pos, kItemSep))
                ++I;
            AddItems = static_cast<size_t>(Item - I);
            OldLen = AddItems ? 0 : LenTo(Pos, kItemSep);
        }
    }
    // Pos points into the block and would dangle once RxGrow moves it; only the offset is carried
    // over.
    const uint32_t PosOff = static_cast<uint32_t>(Pos.Bytes() - B);
    const size_t NewUnits = AddFields + AddItems + NewLen;
    const int64_t D = static_cast<int64_t>(NewUnits) - static_cast<int64_t>(OldLen);
    // Equal length, no separators to add and equal bytes mean nothing changes, so the modification
    // marks stay as they were.
    if (D == 0 && NewUnits == NewLen && (NewLen == 0 || std::memcmp(B + PosOff, Src.Data(), 2 * NewLen) == 0)) return;
    // Only a longer value needs room. No table entry is asked for, because the number of lines
    // stays the same.
    if (D > 0 && !RxGrow(P, 2 * D)) return;
    TRxHead *H = P.Head();
    B = P.Bytes();
    const uint32_t TailFrom = PosOff + static_cast<uint32_t>(2 * OldLen);
    const uint32_t TailTo = PosOff + static_cast<uint32_t>(2 * NewUnits);
    // The tail is the rest of this line with its terminator and all later lines. It must move
    // before the new value is written, which could otherwise overwrite it. The line's own entry
    // stays valid, as its start does not move; only later entries are shifted.
    std::memmove(B + TailTo, B + TailFrom, H->rFreePtr - TailFrom);
    unsigned char *W = B + PosOff;
    WriteUnits(W, kFieldSep, AddFields);
    W += 2 * AddFields;
    WriteUnits(W, kItemSep, AddItems);
    W += 2 * AddItems;
    if (NewLen) std::memcpy(W, Src.Data(), 2 * NewLen);
    const uint32_t Delta = static_cast<uint32_t>(2 * D); // modular: adding it subtracts when D < 0
    H->rFreePtr += Delta;
    for (int32_t I = Index + 1; I < H->rCount; ++I)
        SetEntry(H, I, GetEntry(H, I) + Delta);
    MarkModified(H);
}

} // namespace

static bool NewBlock(TRxP &P, uint32_t Flags, int64_t Size, bool Clear) {
    // The old container goes first, so P is nil whenever this function returns false.
    RxFree(P);
    if (Size < 0) Size = 0;
    // Rounds header and Size up to whole steps: Size 968 gives 1024 bytes, 969 gives 2048.
    const uint64_t Total = (static_cast<uint64_t>(Size) + kRxHeadSize + kNewStep - 1) / kNewStep * kNewStep;
    if (Total > kRxMaxSize) return false;
    void *Block = nullptr;
    if (!(Clear ? MemAllocQuiet(Block, Total, false) : MemAllocUncleared(Block, Total))) return false;
    auto *H = static_cast<TRxHead *>(Block);
    // An uncleared block holds arbitrary bytes, but with rCount 0 and rFreePtr at the text start
    // none of them is taken for a line or a table entry.
    if (!Clear) std::memset(H, 0, kRxHeadSize);
    static const uint8_t IdSizes[4] = {0, 1, 2, 4};
    H->rTotSize = static_cast<uint32_t>(Total);
    H->rFlags = static_cast<uint8_t>(Flags & rfNewMask);
    H->rIDSize = IdSizes[Flags & rfIdWidthMask];
    H->rTextPtr = H->rFreePtr = kRxHeadSize;
    H->rVersion = DateTimeToStamp(DateTimeNow());
    P.Adopt(H);
    return true;
}

bool RxNew(TRxP &P, uint32_t Flags, int64_t Size) {
    return NewBlock(P, Flags, Size, true);
}

bool RxNewUncleared(TRxP &P, uint32_t Flags, int64_t Size) {
    return NewBlock(P, Flags, Size, false);
}

void RxFree(TRxP &P) {
    P.Adopt(nullptr);
}

void RxAssign(TRxP &Src, TRxP &Dst) {
    if (&Src == &Dst) return;
    Dst = std::move(Src);
}

bool RxDuplicate(const TRxP &Src, TRxP &Dst) {
    if (!Src) {
        RxFree(Dst);
        return false;
    }
    void *Block = nullptr;
    if (!MemAllocQuiet(Block, Src->rTotSize, false)) return false;
    // The whole block is copied, free space included, because the table sits at its end. The copy
    // also keeps the rVersion of Src, so RxStamp does not tell the two apart.
    std::memcpy(Block, Src.Head(), Src->rTotSize);
    auto *H = static_cast<TRxHead *>(Block);
    H->rModif = false;
    H->rModifCnt = 0;
    Dst.Adopt(H);
    return true;
}

bool RxGrow(TRxP &P, int64_t Bytes) {
    if (!P) return false;
    if (Bytes <= 0) return true;
    TRxHead *H = P.Head();
    const uint64_t Table = 4 * static_cast<uint64_t>(H->rCount);
    // Not negative as long as rFreePtr stays at or below the table, the invariant every change
    // must keep. With 1024 bytes, 10 lines and rFreePtr 960, Room is 24; asking for 30 makes
    // Needed 1030, Wanted 1536 and the new size 8192.
    const uint64_t Room = H->rTotSize - Table - H->rFreePtr;
    if (Room >= static_cast<uint64_t>(Bytes)) return true;
    const uint64_t Needed = H->rFreePtr + Table + static_cast<uint64_t>(Bytes);
    if (Needed > kRxMaxSize) return false;
    // Growing by half the block at least keeps appending amortised constant time: fixed steps would copy the
    // offset table (and often the block) once every few hundred lines.
    const uint64_t Wanted = std::max(Needed, std::min<uint64_t>(kRxMaxSize, H->rTotSize + H->rTotSize / 2));
    const uint64_t NewSize = (Wanted + kGrowStep - 1) / kGrowStep * kGrowStep;
    const uint32_t OldSize = H->rTotSize;
    // Released first, so that the later Adopt does not free the old address, which may be the same
    // one. On failure the block is handed back to P.
    void *Block = P.Release();
    if (!MemAllocQuiet(Block, NewSize, true)) {
        P.Adopt(static_cast<TRxHead *>(Block));
        return false;
    }
    auto *B = static_cast<unsigned char *>(Block);
    // The table has to follow the block end. Its values stay as they are, since they count from
    // the start of the text area. The areas may overlap, hence memmove.
    std::memmove(B + NewSize - Table, B + OldSize - Table, Table);
    H = static_cast<TRxHead *>(Block);
    H->rTotSize = static_cast<uint32_t>(NewSize);
    P.Adopt(H);
    return true;
}

bool RxSetXDataSize(TRxP &P, int64_t Size) {
    if (!P || Size < 0 || static_cast<uint64_t>(Size) > kRxMaxSize) return false;
    const int64_t Old = P->rXDataSize;
    if (Size > Old && !RxGrow(P, Size - Old)) return false;
    TRxHead *H = P.Head();
    if (Size != Old) {
        unsigned char *B = P.Bytes();
        const int64_t Delta = Size - Old;
        // Lines move as one piece together with rTextPtr, so the offset table needs no change.
        // When the area shrinks, the bytes given up become free room behind the last line.
        std::memmove(B + H->rTextPtr + Delta, B + H->rTextPtr, H->rFreePtr - H->rTextPtr);
        H->rTextPtr = static_cast<uint32_t>(H->rTextPtr + Delta);
        H->rFreePtr = static_cast<uint32_t>(H->rFreePtr + Delta);
        H->rXDataSize = static_cast<uint32_t>(Size);
    }
    MarkModified(H);
    return true;
}

unsigned char *RxXData(const TRxP &P) {
    return P ? P.Bytes() + kRxHeadSize : nullptr;
}

void RxAddLine(TRxP &P, std::u16string_view Text, uint32_t Id) {
    AddLine(P, BytesOf(Text), TrimmedLen(Text), Id);
}
void RxAddLine(TRxP &P, TTextPtr Text, uint32_t Id) {
    AddLine(P, Text.Bytes(), TrimmedLen(Text), Id);
}

void RxAddLineOf(TRxP &P, const TRxP &Src, int32_t Index, int32_t Field, uint32_t Id, std::u16string_view Prefix) {
    // The parts are passed on without a protective copy, so a line of P itself is refused: growing
    // P would pull its text away.
    if (!ValidIndex(Src, Index) || Src.Head() == P.Head()) return;
    const TRxHead *H = Src.Head();
    TTextPtr Text = TTextPtr::FromBytes(Src.Bytes() + LineOff(H, Index));
    const TTextPtr End = TTextPtr::FromBytes(Src.Bytes() + LineEndOff(H, Index) - 2); // the line's 0
    if (Field > 0) Text = FieldPtr(Text, Field, 0);
    // The table gives the line's end, so the text need not be searched for its 0; only trailing
    // separators are cut from the length.
    const size_t Len = TrimmedLen(Text, static_cast<size_t>(End - Text));
    if (Prefix.empty()) return AddParts(P, {{Text.Bytes(), Len}}, Id, true);
    // A line ends at a 0, and its trailing separators go, as in the prefixed text put together.
    if (Len == 0 || Prefix.find(u'\0') != std::u16string_view::npos)
        return AddLine(P, BytesOf(Prefix), TrimmedLen(Prefix), Id);
    const std::u16string_view Sep(u"\x01", 1);
    AddParts(P, {{BytesOf(Prefix), Prefix.size()}, {BytesOf(Sep), Sep.size()}, {Text.Bytes(), Len}}, Id, true);
}

bool RxAppendAll(TRxP &P, const TRxP &Src) {
    if (!P || Src.Head() == P.Head() || (Src && Src->rIDSize != P->rIDSize)) return false;
    if (!Src || Src->rCount == 0) return true;
    // RxUsed covers both the texts and their 4-byte entries, so neither copy below can run into
    // the table.
    if (!RxGrow(P, static_cast<int64_t>(RxUsed(Src)))) return false;
    const TRxHead *S = Src.Head();
    const uint32_t Text = S->rFreePtr - S->rTextPtr;
    TRxHead *H = P.Head();
    // Src's offsets count from its own text area; in P its texts start where P's end.
    const uint32_t Shift = H->rFreePtr - H->rTextPtr;
    std::memcpy(P.Bytes() + H->rFreePtr, Src.Bytes() + S->rTextPtr, Text);
    for (int32_t I = 0; I < S->rCount; ++I)
        SetEntry(H, H->rCount + I, GetEntry(S, I) + Shift);
    H->rFreePtr += Text;
    H->rCount += S->rCount;
    MarkModified(H);
    return true;
}

void RxAppendVerbatim(TRxP &P, std::u16string_view Text, uint32_t Id) {
    // A 0 would end the line early for readers that walk the text, while the table would give a
    // longer one, so the text is cut there.
    size_t Len = Text.find(u'\0');
    if (Len == std::u16string_view::npos) Len = Text.size();
    AddLine(P, BytesOf(Text), Len, Id, false);
}

void RxInsertLine(TRxP &P, int32_t Index, std::u16string_view Text, uint32_t Id) {
    InsertLine(P, Index, BytesOf(Text), TrimmedLen(Text), Id);
}
void RxInsertLine(TRxP &P, int32_t Index, TTextPtr Text, uint32_t Id) {
    InsertLine(P, Index, Text.Bytes(), TrimmedLen(Text), Id);
}

void RxDeleteLine(TRxP &P, int32_t &Index) {
    if (!ValidIndex(P, Index)) return;
    TRxHead *H = P.Head();
    unsigned char *B = P.Bytes();
    const uint32_t Start = LineStartOff(H, Index);
    const uint32_t End = LineEndOff(H, Index);
    const uint32_t Size = End - Start;
    std::memmove(B + Start, B + End, H->rFreePtr - End);
    for (int32_t I = Index + 1; I < H->rCount; ++I)
        SetEntry(H, I - 1, GetEntry(H, I) - Size);
    H->rFreePtr -= Size;
    if (--H->rCount == 0) H->rTextPtr = H->rFreePtr = kRxHeadSize + H->rXDataSize;
    --Index;
    MarkModified(H);
}

void RxReplaceLine(TRxP &P, std::u16string_view Text, int32_t Index, int32_t Field, int32_t Item) {
    ReplaceLine(P, BytesOf(Text), TrimmedLen(Text), Index, Field, Item);
}
void RxReplaceLine(TRxP &P, TTextPtr Text, int32_t Index, int32_t Field, int32_t Item) {
    ReplaceLine(P, Text.Bytes(), TrimmedLen(Text), Index, Field, Item);
}

void RxReplaceInt(TRxP &P, int32_t Value, int32_t Index, int32_t Field, int32_t Item) {
    RxReplaceLine(P, std::u16string_view(IntStrNZ(Value)), Index, Field, Item);
}

void RxReplaceFloat(TRxP &P, int32_t Index, int32_t Field, int32_t Item, double Value) {
    RxReplaceLine(P, std::u16string_view(FloatStr(8, Value)), Index, Field, Item);
}

void RxSetLineId(TRxP &P, int32_t Index, uint32_t Id) {
    if (!ValidIndex(P, Index)) return;
    TRxHead *H = P.Head();
    // The id is cut to the width: 300 in a 1-byte container is stored as 44, and a search for 300
    // does not find it.
    if (H->rIDSize) WriteId(P.Bytes() + LineStartOff(H, Index), H->rIDSize, Id);
    MarkModified(H);
}

void RxMoveLine(TRxP &P, int32_t FromIndex, int32_t ToIndex) {
    if (!ValidIndex(P, FromIndex) || !ValidIndex(P, ToIndex) || FromIndex == ToIndex) return;
    TRxHead *H = P.Head();
    unsigned char *B = P.Bytes();
    const uint32_t IdSize = H->rIDSize;
    const uint32_t Start = LineStartOff(H, FromIndex);
    const uint32_t End = LineEndOff(H, FromIndex);
    const uint32_t Size = End - Start;
    if (FromIndex < ToIndex) {
        const uint32_t RegionEnd = LineEndOff(H, ToIndex);
        std::rotate(B + Start, B + End, B + RegionEnd);
        for (int32_t I = FromIndex + 1; I <= ToIndex; ++I)
            SetEntry(H, I - 1, GetEntry(H, I) - Size);
        SetEntry(H, ToIndex, RegionEnd - Size + IdSize - H->rTextPtr);
    } else {
        const uint32_t RegionStart = LineStartOff(H, ToIndex);
        std::rotate(B + RegionStart, B + Start, B + End);
        for (int32_t I = FromIndex; I > ToIndex; --I)
            SetEntry(H, I, GetEntry(H, I - 1) + Size);
        SetEntry(H, ToIndex, RegionStart + IdSize - H->rTextPtr);
    }
    MarkModified(H);
}

std::u16string RxFieldOfId(const TRxP &P, uint32_t Id, int32_t Field, int32_t Item) {
    return ItemStr(RxFindLine(P, Id, 0), Field, Item);
}

int32_t RxIntOfId(const TRxP &P, uint32_t Id, int32_t Field, int32_t Item) {
    TTextPtr Line = RxFindLine(P, Id, 0);
    return Line ? ItemInt(Line, Field, Item) : 0;
}

void RxSetTextOfId(TRxP &P, std::u16string_view Text, uint32_t Id, int32_t Field, int32_t Item) {
    if (Id == 0) return;
    // Adding the line first may move a text that lies in this container.
    std::u16string Copy;
    if (!Text.empty() && Inside(P, BytesOf(Text))) {
        Copy.assign(Text);
        Text = Copy;
    }
    // A nil P has no flags, so an empty text never creates a container.
    const bool Keep = P && (P->rFlags & rfKeepEmpty);
    const bool Empty = TrimmedLen(Text) == 0;
    int32_t Index = RxFindIndex(P, Id, 0);
    if (Index >= 0) {
        if (Field < 0 && Empty && !Keep)
            RxDeleteLine(P, Index);
        else
            RxReplaceLine(P, Text, Index, Field, Item);
        return;
    }
    if (Empty && !Keep) return;
    if (Field < 0) {
        RxAddLine(P, Text, Id);
        return;
    }
    // A new line is appended, so its index is the old count. RxAddLine does not report failure;
    // the count having risen is the proof that the line exists before the text is put into its
    // field.
    const int32_t Before = RxCount(P, 0);
    RxAddLine(P, std::u16string_view(), Id);
    if (RxCount(P, 0) > Before) RxReplaceLine(P, Text, Before, Field, Item);
}

// IntStrNZ gives an empty text for 0, so with Field < 0 a Value of 0 deletes the line unless
// rfKeepEmpty is set.
void RxSetIntOfId(TRxP &P, int32_t Value, uint32_t Id, int32_t Field, int32_t Item) {
    RxSetTextOfId(P, IntStrNZ(Value), Id, Field, Item);
}

TTextPtr RxLineAt(const TRxP &P, int32_t Index) {
    if (!ValidIndex(P, Index)) return nullptr;
    return TTextPtr::FromBytes(P.Bytes() + LineOff(P.Head(), Index));
}

bool RxLine(const TRxP &P, int32_t Index, TTextPtr &Text) {
    Text = RxLineAt(P, Index);
    return static_cast<bool>(Text);
}

std::u16string RxItemStr(const TRxP &P, int32_t Index, int32_t Field, int32_t Item) {
    return ItemStr(RxLineAt(P, Index), Field, Item);
}

int32_t RxItemInt(const TRxP &P, int32_t Index, int32_t Field, int32_t Item) {
    return ItemInt(RxLineAt(P, Index), Field, Item);
}

bool RxNextIndex(const TRxP &P, int32_t &Index, TTextPtr &Text) {
    Text = nullptr;
    if (!P) return false;
    // Index advances even when no line follows, so a loop that goes on after a false result has to
    // set it back to -1.
    ++Index;
    return RxLine(P, Index, Text);
}

bool RxNextLine(const TRxP &P, TTextPtr &Text) {
    if (!P) {
        Text = nullptr;
        return false;
    }
    if (!Text) return RxLine(P, 0, Text);
    const TRxHead *H = P.Head();
    const unsigned char *B = P.Bytes();
    const auto At = reinterpret_cast<uintptr_t>(Text.Bytes());
    const auto Base = reinterpret_cast<uintptr_t>(B);
    Text = nullptr;
    // The first position that can be a text lies behind the first line's id. Any place within a
    // line is accepted, not just its start.
    if (At < Base + H->rTextPtr + H->rIDSize || At >= Base + H->rFreePtr) return false;
    // Walk to the terminator, never past the last line.
    uint64_t Off = At - Base;
    TTextPtr P16 = TTextPtr::FromBytes(B + Off);
    // The bound is tested before the unit is read, so the walk stays within the used bytes.
    while (Off + 2 <= H->rFreePtr && *P16 != 0)
        Off += 2, ++P16;
    // Steps over the terminator and the next line's id. With 4-byte ids and "ab" at offset 60 the
    // 0 is at 64 and the next text at 70; if rFreePtr is 66, that was the last line.
    Off += 2 + H->rIDSize;
    if (Off >= H->rFreePtr) return false;
    Text = TTextPtr::FromBytes(B + Off);
    return true;
}

// Continues behind Text, so passing the result back in visits all matches; start with nil. Without
// ids a nonzero Id matches no line.
bool RxNextLineWithId(const TRxP &P, uint32_t Id, TTextPtr &Text) {
    while (RxNextLine(P, Text))
        if (Id == 0 || RxIdOfText(P, Text) == Id) return true;
    return false;
}

bool RxNextIndexWithId(const TRxP &P, uint32_t Id, int32_t &Index, TTextPtr &Text) {
    while (RxNextIndex(P, Index, Text))
        if (Id == 0 || RxLineId(P, Index) == Id) return true;
    return false;
}

int32_t RxFindIndex(const TRxP &P, uint32_t Id, int32_t N) {
    if (!P || N < 0 || !P->rIDSize) return -1;
    const TRxHead *H = P.Head();
    if (Id == 0) return N < H->rCount ? N : -1;
    const unsigned char *B = P.Bytes();
    const uint8_t Width = H->rIDSize;
    for (int32_t I = 0; I < H->rCount; ++I)
        if (ReadId(B + LineStartOff(H, I), Width) == Id && N-- == 0) return I;
    return -1;
}

TTextPtr RxFindLine(const TRxP &P, uint32_t Id, int32_t N) {
    return RxLineAt(P, RxFindIndex(P, Id, N));
}

size_t RxLineLength(const TRxP &P, int32_t Index) {
    if (!ValidIndex(P, Index)) return 0;
    // The span includes the terminator, which the 1 takes off: "ab" spans 6 bytes, so 3 - 1 = 2.
    return (LineEndOff(P.Head(), Index) - LineOff(P.Head(), Index)) / 2 - 1;
}

uint32_t RxLineId(const TRxP &P, int32_t Index) {
    // The index is checked by assert alone, so builds with NDEBUG read whatever the table holds
    // there; RxGetId is for an index that may be out of range.
    assert(ValidIndex(P, Index));
    return ReadId(P.Bytes() + LineStartOff(P.Head(), Index), P->rIDSize);
}

bool RxGetId(const TRxP &P, int32_t Index, uint32_t &Id) {
    Id = 0;
    if (!ValidIndex(P, Index)) return false;
    Id = RxLineId(P, Index);
    return true;
}

uint32_t RxIdOfText(const TRxP &P, TTextPtr Text) {
    if (!P || !Text || !P->rIDSize) return 0;
    const auto At = reinterpret_cast<uintptr_t>(Text.Bytes());
    const auto Base = reinterpret_cast<uintptr_t>(P.Bytes());
    if (At < Base + P->rTextPtr + P->rIDSize || At >= Base + P->rFreePtr) return 0;
    // Only the range was checked: Text must be the first code unit of a line, otherwise these
    // bytes belong to its text and not to an id.
    return ReadId(Text.Bytes() - P->rIDSize, P->rIDSize);
}

int32_t RxCount(const TRxP &P, uint32_t Id) {
    if (!P) return 0;
    if (Id == 0) return P->rCount;
    if (!P->rIDSize) return 0;
    int32_t N = 0;
    // Reads the id of every line, so the cost grows with the container, whereas Id 0 is answered
    // from the header.
    for (int32_t I = 0; I < P->rCount; ++I)
        if (RxLineId(P, I) == Id) ++N;
    return N;
}

uint32_t RxStamp(const TRxP &P) {
    return P ? P->rVersion : 0;
}
