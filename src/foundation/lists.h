// Fixed arrays and chains of object pointers, as windows keep their child frames and hooks.
#pragma once

#include <cstdint>

// Appends Obj when it is not nil, not yet present and Count <= High. True when it was added.
template <class T> bool ListAddUnique(T **Items, int32_t High, int32_t &Count, T *Obj) {
    if (!Obj || Count > High) return false;
    for (int32_t I = 0; I < Count; ++I)
        if (Items[I] == Obj) return false;
    Items[Count++] = Obj;
    return true;
}

// Removes Obj and closes the gap. True when it was found.
template <class T> bool ListRemove(T **Items, int32_t High, int32_t &Count, T *Obj) {
    for (int32_t I = 0; I < Count && I <= High; ++I) {
        if (Items[I] != Obj) continue;
        for (int32_t J = I + 1; J < Count; ++J)
            Items[J - 1] = Items[J];
        Items[--Count] = nullptr;
        return true;
    }
    return false;
}

// Unlinks Obj from a singly linked chain whose link is the member Next, and clears Obj's link.
template <class T> void ChainRemove(T *&Head, T *Obj) {
    for (T **Link = &Head; *Link; Link = &(*Link)->Next) {
        if (*Link == Obj) {
            *Link = Obj->Next;
            Obj->Next = nullptr;
            return;
        }
    }
}
