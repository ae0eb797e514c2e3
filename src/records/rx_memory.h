// Rx containers: one heap block per container.
//   [TRxHead 56 B][XData rXDataSize B][lines: id (rIDSize B), UTF-16 text, 0][free][offset table, growing down]
// Entry i of the offset table is the (i+1)-th 32-bit word counted back from the block end; it holds the distance
// in bytes from the start of the text area to the first code unit of line i. Lines are numbered in table order,
// which is always the order of the texts. Invariant: rTextPtr <= rFreePtr <= rTotSize - 4 * rCount.
// The block moves when it grows: a text position is valid until the next change of its container.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "foundation/text.h"

// rFlags bits.
inline constexpr uint8_t rfIdWidthMask = 3; // 0, 1, 2, 3: no ids, 1-byte, 2-byte, 4-byte ids
inline constexpr uint8_t rfSerials = 4;     // a line added with id 0 gets rSerial + 1
inline constexpr uint8_t rfKeepEmpty = 8;   // RxSetTextOfId with an empty text keeps the line
inline constexpr uint8_t rfNewMask = 15;    // the bits RxNew takes over

// Flag values the program uses.
inline constexpr uint8_t rxNoIds = 0;
inline constexpr uint8_t rxIds1 = 1;
inline constexpr uint8_t rxIds2 = 2;
inline constexpr uint8_t rxIds4 = 3;
inline constexpr uint8_t rxIds1Serial = 5;
inline constexpr uint8_t rxIds4Serial = 7;

inline constexpr uint32_t kRxHeadSize = 56;

// The two positions are offsets from the block start, so they follow the block when it moves.
struct TRxHead {
    uint8_t rFlags;
    uint8_t rIDSize; // 0, 1, 2 or 4
    bool rModif;     // set by every change; cleared only by callers
    uint8_t rRes1;
    uint32_t rModifCnt; // incremented by every change
    uint32_t rTotSize;  // size of the whole block
    uint32_t rTextPtr;  // start of the text area
    uint32_t rFreePtr;  // first free byte after the last line
    uint8_t rEdIdx;     // the callers' own; not stored in files
    uint8_t rRes2;
    uint16_t rDataId;    // the callers' own; not stored in files
    uint32_t rSubId;     // the callers' own; not stored in files
    uint32_t rXDataSize; // size of the XData area
    int32_t rCount;      // number of lines
    uint32_t rRecordId;  // caller's record kind or version; stored in files
    uint32_t rSerial;    // last automatic serial id handed out
    uint32_t rVersion;   // creation stamp (seconds since 1996-01-01)
    uint32_t rV1;
    uint32_t rV2;
};
static_assert(sizeof(TRxHead) == kRxHeadSize);

// Owns one container block; move-only. A default (nil) one is a valid empty container for every reading function.
class RxBlock {
public:
    RxBlock() noexcept = default;
    RxBlock(const RxBlock &) = delete;
    RxBlock &operator=(const RxBlock &) = delete;
    RxBlock(RxBlock &&O) noexcept : FHead(std::exchange(O.FHead, nullptr)) {}
    RxBlock &operator=(RxBlock &&O) noexcept {
        if (this != &O) Adopt(std::exchange(O.FHead, nullptr));
        return *this;
    }
    ~RxBlock() { Adopt(nullptr); }

    explicit operator bool() const noexcept { return FHead != nullptr; }
    TRxHead *Head() const noexcept { return FHead; }
    TRxHead *operator->() const noexcept {
        assert(FHead);
        return FHead;
    }
    unsigned char *Bytes() const noexcept { return reinterpret_cast<unsigned char *>(FHead); }

    // Frees the current block and takes ownership of Block (a block from MemAlloc, or nil).
    void Adopt(TRxHead *Block) noexcept;
    // Gives up ownership without freeing.
    TRxHead *Release() noexcept { return std::exchange(FHead, nullptr); }

private:
    TRxHead *FHead = nullptr;
};
using TRxP = RxBlock;

// How many times any container was given another block (made, freed, grown, replaced): a look-up kept beside a
// container tells by it that the block behind the owner may be another one.
uint32_t RxBlocksAdopted();

// --- Creating and freeing ---------------------------------------------------------------------------------------

// Frees P, then allocates a zero-filled block of Size + 56 bytes rounded up to 1 KB with rFlags = Flags & 15 and
// the current stamp. False (P nil, nothing reported) when memory is not available.
bool RxNew(TRxP &P, uint32_t Flags, int64_t Size);
// RxNew for loaders that fill the text area and the offset table themselves: only the header is cleared.
bool RxNewUncleared(TRxP &P, uint32_t Flags, int64_t Size);
void RxFree(TRxP &P);
// Makes Dst the container of Src (freeing Dst's); Src becomes nil.
void RxAssign(TRxP &Src, TRxP &Dst);
// Dst becomes a copy of Src with rModif false and rModifCnt 0. False for a nil Src (Dst freed) or without memory
// (Dst unchanged).
bool RxDuplicate(const TRxP &Src, TRxP &Dst);
// Makes sure Bytes more bytes fit between rFreePtr and the offset table, growing the block to a multiple of 8 KB
// and at least half again its size.
// False (container unchanged, nothing reported) for a nil P or when memory is not available. May move the block.
bool RxGrow(TRxP &P, int64_t Bytes);
// The bytes free between rFreePtr and the offset table: what can be added without the block growing. 0 for nil.
inline uint64_t RxRoom(const TRxP &P) {
    return P ? uint64_t{P->rTotSize} - 4 * uint64_t(P->rCount) - P->rFreePtr : 0;
}
// The bytes the lines take with their table entries: the room RxAppendAll of this container needs. 0 for nil.
inline uint64_t RxUsed(const TRxP &P) {
    return P ? uint64_t{P->rFreePtr} - P->rTextPtr + 4 * uint64_t(P->rCount) : 0;
}
// Makes the XData area Size bytes, moving the text area; bytes gained are not cleared. Marks the container modified.
// False for a nil P, a negative Size or without memory. May move the block.
bool RxSetXDataSize(TRxP &P, int64_t Size);
// The XData area; nil for a nil P.
unsigned char *RxXData(const TRxP &P);

// --- Adding and changing lines ----------------------------------------------------------------------------------
// Each successful change sets rModif and increments rModifCnt once. Text may point into the same container.

// Appends Text (trailing separators dropped) as a new line with Id; creates the container when P is nil (4-byte ids
// when Id is not 0, else none). Does nothing when memory runs out. May move the block.
void RxAddLine(TRxP &P, std::u16string_view Text, uint32_t Id);
void RxAddLine(TRxP &P, TTextPtr Text, uint32_t Id);
inline void RxAddLine(TRxP &P, const char16_t *Text, uint32_t Id) {
    RxAddLine(P, TTextPtr(Text), Id);
}
// Appends line Index of Src from field Field on (0: the whole line) as a new line with Id, after Prefix and a field
// separator when Prefix is not empty: RxAddLine of PrependField(Prefix, FieldPtr(line, Field, 0)), with the length
// taken from Src's offset table, so that moving many lines between containers reads each text once. Src must be
// another container than P, and Prefix no text of P; nothing is added for a line Src does not have. May move P's
// block.
void RxAddLineOf(TRxP &P, const TRxP &Src, int32_t Index, int32_t Field, uint32_t Id, std::u16string_view Prefix = {});
// Appends every line of Src after the lines of P, with its ids as they are (P's serial counter unchanged): one copy
// of the texts and one of the offset table, for lines gathered in a container of their own (on another thread) and
// joined afterwards. P and Src must be different containers with the same id width; Src's XData is not taken. False
// (P unchanged, nothing reported) for a nil P, ids of another width or without memory. May move P's block.
bool RxAppendAll(TRxP &P, const TRxP &Src);
// Appends Text exactly as given, with its trailing separators and its Id as it is (no serial): for tools that copy
// lines verbatim. Does nothing when memory runs out. May move the block.
void RxAppendVerbatim(TRxP &P, std::u16string_view Text, uint32_t Id);
// Inserts a line before the existing line Index (0 <= Index < rCount, else nothing), which it becomes.
void RxInsertLine(TRxP &P, int32_t Index, std::u16string_view Text, uint32_t Id);
void RxInsertLine(TRxP &P, int32_t Index, TTextPtr Text, uint32_t Id);
inline void RxInsertLine(TRxP &P, int32_t Index, const char16_t *Text, uint32_t Id) {
    RxInsertLine(P, Index, TTextPtr(Text), Id);
}
// Deletes line Index if it exists and decrements Index, so that a loop over RxNextIndex visits every line once.
void RxDeleteLine(TRxP &P, int32_t &Index);
// Replaces the whole line (Field < 0), field Field (Item < 0) or item Item of field Field of line Index, creating
// missing fields and items. An unchanged value changes nothing; a missing field with an empty text adds nothing.
void RxReplaceLine(TRxP &P, std::u16string_view Text, int32_t Index, int32_t Field, int32_t Item);
void RxReplaceLine(TRxP &P, TTextPtr Text, int32_t Index, int32_t Field, int32_t Item);
inline void RxReplaceLine(TRxP &P, const char16_t *Text, int32_t Index, int32_t Field, int32_t Item) {
    RxReplaceLine(P, TTextPtr(Text), Index, Field, Item);
}
inline void RxReplaceLineStr(TRxP &P, const std::u16string &Text, int32_t Index, int32_t Field, int32_t Item) {
    RxReplaceLine(P, std::u16string_view(Text), Index, Field, Item);
}
// Writes IntStrNZ(Value) / FloatStr(8, Value) at that place (0 writes an empty value).
void RxReplaceInt(TRxP &P, int32_t Value, int32_t Index, int32_t Field, int32_t Item);
void RxReplaceFloat(TRxP &P, int32_t Index, int32_t Field, int32_t Item, double Value);
// Stores Id (cut to the id width) as the id of line Index; without ids only the modification marks are set.
void RxSetLineId(TRxP &P, int32_t Index, uint32_t Id);
// Moves line FromIndex so that it becomes line ToIndex; both must exist and differ.
void RxMoveLine(TRxP &P, int32_t FromIndex, int32_t ToIndex);

// --- By-id access -----------------------------------------------------------------------------------------------

// ItemStr / ItemInt of the first line with Id; empty / 0 when there is none.
std::u16string RxFieldOfId(const TRxP &P, uint32_t Id, int32_t Field, int32_t Item);
int32_t RxIntOfId(const TRxP &P, uint32_t Id, int32_t Field, int32_t Item);
// Sets the text at Field/Item of the first line with Id, adding the line when missing (4-byte ids for a nil P).
// An empty text with Field < 0 deletes the line, and an empty text for a missing line adds nothing, unless the
// container keeps empty values (rfKeepEmpty). Id 0 does nothing.
void RxSetTextOfId(TRxP &P, std::u16string_view Text, uint32_t Id, int32_t Field, int32_t Item);
void RxSetIntOfId(TRxP &P, int32_t Value, uint32_t Id, int32_t Field, int32_t Item);

// --- Reading and iterating --------------------------------------------------------------------------------------

// Text position of line Index; nil for a nil P or an index out of range.
TTextPtr RxLineAt(const TRxP &P, int32_t Index);
bool RxLine(const TRxP &P, int32_t Index, TTextPtr &Text);
std::u16string RxItemStr(const TRxP &P, int32_t Index, int32_t Field, int32_t Item);
int32_t RxItemInt(const TRxP &P, int32_t Index, int32_t Field, int32_t Item);
// Index := Index + 1, then RxLine. Start with -1; after the last line the result is false and Index is rCount.
// With a nil P, Index is unchanged.
bool RxNextIndex(const TRxP &P, int32_t &Index, TTextPtr &Text);
// Text nil gives line 0, else the line after the one at Text. A Text outside the lines, or the end, gives false
// and nil.
bool RxNextLine(const TRxP &P, TTextPtr &Text);
bool RxNextLineWithId(const TRxP &P, uint32_t Id, TTextPtr &Text);
bool RxNextIndexWithId(const TRxP &P, uint32_t Id, int32_t &Index, TTextPtr &Text);
// Index of the N-th line (from 0) with Id (0: any line); -1 when none, for N < 0, a nil P or a container
// without ids.
int32_t RxFindIndex(const TRxP &P, uint32_t Id, int32_t N);
TTextPtr RxFindLine(const TRxP &P, uint32_t Id, int32_t N);
// Length of line Index in code units (without its 0), from the offset table; 0 for a line that does not exist.
size_t RxLineLength(const TRxP &P, int32_t Index);
// Id of line Index, which must exist (0 without ids).
uint32_t RxLineId(const TRxP &P, int32_t Index);
// The same, checked: false and 0 for a missing line.
bool RxGetId(const TRxP &P, int32_t Index, uint32_t &Id);
// Id stored just before the text position Text; 0 for nil P, nil Text, a position outside the lines or no ids.
uint32_t RxIdOfText(const TRxP &P, TTextPtr Text);
// Id 0: rCount; otherwise the number of lines with Id (0 without ids).
int32_t RxCount(const TRxP &P, uint32_t Id);
// rVersion, 0 for nil: tells a different container behind the same owner.
uint32_t RxStamp(const TRxP &P);
