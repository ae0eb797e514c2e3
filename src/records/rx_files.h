// Rx files: containers on disk, and text files read and written as containers.
//   [16 B: "Rx.2", file type, key flag, save stamp][pack flags][rFlags][size codes 16 bits][packed size 2|4]
//   [rRecordId, gap, rXDataSize, rCount, rSerial, rVersion, rV1, rV2: 0, 1, 2 or 4 bytes each][check 4][body]
// The body is the XData area and the text area (narrow when every code unit fits a byte), stored or -lh5- coded
// (gap = unpacked - packed size, 0 when stored). Check = CRC-32 of the body xor CRC-32 of the header from rFlags.
// All numbers are little-endian. The older "Rx.." layout is still read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/memory.h"
#include "records/rx_memory.h"

// Pack flags.
inline constexpr uint8_t pfLongSize = 0x10;  // the packed size takes 4 bytes
inline constexpr uint8_t pfScrambled = 0x20; // body scrambled with a key: refused
inline constexpr uint8_t pfWide = 0x40;      // text stored as UTF-16

inline constexpr uint32_t kRxFileHeadSize = 16;
inline constexpr uint32_t kRxMaxPackedHeader = 44;
// The most a file's body may unpack to: kRxUnpackFloor, or kRxMaxPackRatio times its packed size when that is more.
// Real data packs three to ten times; a few hundred bytes of -lh5- can be made to unpack to a gigabyte. A body that
// would pack tighter is written unpacked, so that every file written here is read again.
inline constexpr uint64_t kRxUnpackFloor = 16u << 20;
inline constexpr uint64_t kRxMaxPackRatio = 64;
uint64_t RxMaxUnpacked(uint64_t Packed);
// NewFlags of RxLoad that makes a missing file an error.
inline constexpr uint32_t kRxMustExist = 0xFFFF;

// Whether the file that the last RxLoad of this thread opened was read-only.
extern thread_local bool RxLoadedReadOnly;

// A packed file image; frees itself unless it lies in the work buffer.
struct TRxImage {
    TRxImage() = default;
    TRxImage(const TRxImage &) = delete;
    TRxImage &operator=(const TRxImage &) = delete;
    ~TRxImage() { Reset(); }
    void Reset() {
        void *P = Data;
        MemFree(P);
        Data = nullptr;
        Size = 0;
    }
    unsigned char *Data = nullptr;
    size_t Size = 0; // HeadRoom + header + body
};

// Loads the file into P (freed first; nil after any failure). A relative FileName is taken in DataFolder. A missing
// file fails with "file not found " (code 1) when NewFlags is kRxMustExist, else P becomes an empty container with
// the low byte of NewFlags as flags. FileType 0 accepts any file type. Failures end with two spaces and the path.
bool RxLoad(TRxP &P, std::u16string_view FileName, uint32_t NewFlags = kRxMustExist, uint32_t FileType = 0);
// Loads a complete file image (16-byte head included) into P; the messages of RxLoad without the path.
bool RxLoadImage(TRxP &P, const unsigned char *Data, size_t Size, uint32_t FileType = 0);
// Writes P to FileName (used as given) with the safe save: the old file stays unless the new one is complete.
// Compress codes the body when that makes it smaller. rModif is not changed.
bool RxSave(const TRxP &P, std::u16string_view FileName, bool Compress, uint32_t FileType = 0);
// The whole image of the file RxSave writes (its 16-byte file head included), in the work buffer unless AllocateAlways.
bool RxFileImage(const TRxP &P, bool Compress, uint32_t FileType, bool AllocateAlways, TRxImage &Image);
// Builds the file image of P with HeadRoom free bytes in front of the packed header and TailRoom after the body,
// in the work buffer when it fits (unless AllocateAlways) or in a new block. "RxPack: RxPointer nil" for nil.
bool RxPack(const TRxP &P, uint32_t HeadRoom, uint32_t TailRoom, bool Compress, bool AllocateAlways, TRxImage &Image);
// Reads a text file (UTF-16 with FF FE, UTF-8 with EF BB BF, else 8-bit) into a new container without ids, one
// line per text line; CR LF, LF CR, CR, LF and 0 each end a line.
bool RxLoadText(TRxP &P, std::u16string_view FileName);
// Reads the bytes of a text file as RxLoadText does; fails only without memory ("Not enough memory").
bool RxLoadTextImage(TRxP &P, const unsigned char *Data, size_t Size);
// Mode 2: UTF-8 with its mark and LF; mode 0: UTF-8 when a code unit is above 255, else 8-bit with CR LF; any other
// mode 8-bit, "?" for code units above 255. No line end after the last line.
bool RxSaveText(const TRxP &P, std::u16string_view FileName, int32_t Mode);
// RxLoad for names ending in "rx" (any case), RxLoadText otherwise.
bool RxLoadAny(TRxP &P, std::u16string_view FileName);
// Makes the XData area of P as large as the file and reads the file into it.
bool RxLoadXData(TRxP &P, std::u16string_view FileName);
// Nothing for an empty name; otherwise creates the file's folder and saves P uncompressed.
bool RxSaveFile(const TRxP &P, std::u16string_view FileName);
