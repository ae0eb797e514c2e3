// Whole-container operations: finding by field text, sorting, clearing, copying and merging by id, keyed lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/rx_memory.h"

// Sort modes of RxSort.
enum TRxSortMode : int32_t {
    smText = 0,   // item text, plain comparison
    smLoose = 1,  // item text, loose comparison
    smNumber = 2, // ItemFloat of the item
    smId = 3,     // line id, unsigned
};

// Index of the first line whose field Field (its first item; with Sep, any part separated by Sep) equals Text under
// the plain comparison; -1 if none.
int32_t RxFindText(const TRxP &P, TTextPtr Text, int32_t Field, char16_t Sep);
// Reorders the lines stably by item Item of field Field (or by id), as Mode says; a negative Mode does not sort.
// Descending reverses the result. The container is rebuilt: it is marked modified, rModifCnt grows by the number of
// lines, trailing separators are dropped and lines with id 0 get serials when the container hands them out. Nothing
// happens for fewer than 2 lines or without memory.
void RxSort(TRxP &P, int32_t Field, int32_t Item, int32_t Mode, bool Descending);
// Id 0: removes every line (header and XData stay) and marks the container modified. Otherwise deletes the lines with
// Id.
void RxClear(TRxP &P, uint32_t Id);
// Adds the lines of Src with Id (0: all) to Dst with NewId; unless Append, first RxClear(Dst, NewId). A nil Dst is
// made with Src's flags.
void RxCopyLines(const TRxP &Src, TRxP &Dst, uint32_t Id, uint32_t NewId, bool Append);
// Replaces the lines of Dst whose id class (top 4 bits of the id in Src's id width) is in Mask with those of Src.
// With 1-byte ids, FF00h is the ids 128-255 and 00FFh the ids 0-127.
void RxMerge(const TRxP &Src, TRxP &Dst, uint16_t Mask);
// Text of the first line with Id (0: any) whose key, the number at its start, is Key; nil if none.
TTextPtr RxFindKeyLine(const TRxP &P, uint32_t Id, int32_t Key);
// Index of the first line with exactly Id whose key is Key; -1 if none or without ids.
int32_t RxFindKeyIndex(const TRxP &P, uint32_t Id, int32_t Key);
// Sets the keyed line Key<1>Text of group Id, or deletes it when Text is empty. Id 0 does nothing.
void RxSetKeyText(TRxP &P, std::u16string_view Text, uint32_t Id, int32_t Key);
// For each line of Src with Id (0: all): the number of its first field becomes the id and the rest of the line is
// added to Dst. rSerial of Dst becomes the largest id added.
void RxIdsFromField(const TRxP &Src, TRxP &Dst, uint32_t Id);
// For each line of Src with IdFilter (0: all): its id as a first field before its text, added to Dst with NewId.
void RxIdsToField(const TRxP &Src, TRxP &Dst, uint32_t NewId, uint32_t IdFilter);
// Every line's text in order.
void RxToStrings(const TRxP &P, std::vector<std::u16string> &Strings);
// P becomes the strings as lines with id 0 (cleared, or made without ids).
void RxFromStrings(const std::vector<std::u16string> &Strings, TRxP &P);
