/*
 * Turns containers into packed byte images and back, and reads and writes plain text as
 * containers. Loading goes from a path through RxLoad to RxLoadImage, which checks the header,
 * unpacks the body into a new block and lets BuildLines widen the text and rebuild the offset
 * table. Saving runs the other way: RxSave calls RxFileImage, which has RxPack narrow and code the
 * body behind room left for the file head. Text files take their own path through RxLoadTextImage
 * and RxSaveText. The loaders that build a container free the old one first, so its contents are
 * gone even when the load fails.
 */
#include "records/rx_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/crc32.h"
#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/lzh.h"
#include "foundation/numbers.h"
#include "foundation/text_compare.h"

thread_local bool RxLoadedReadOnly = false;

namespace {

// The two layouts differ in the fourth byte alone, so all four bytes must be compared.
const unsigned char kMark[4] = {'R', 'x', '.', '2'};
const unsigned char kOldMark[4] = {'R', 'x', '.', '.'};

const char16_t kInvalidHeader[] = u"invalid rx header";
const char16_t kWrongFile[] = u"wrong rx file";
const char16_t kOutOfMemory[] = u".rx out of memory";
const char16_t kCrcError[] = u".rx pack crc error";

// Reads byte by byte, so P needs no alignment and the host's byte order plays no part. The top
// byte is cast before the shift, which would otherwise reach the sign bit of an int.
uint32_t Get32(const unsigned char *P) {
    return P[0] | P[1] << 8 | P[2] << 16 | static_cast<uint32_t>(P[3]) << 24;
}
uint16_t Get16(const unsigned char *P) {
    return static_cast<uint16_t>(P[0] | P[1] << 8);
}
void Put32(unsigned char *P, uint32_t V) {
    for (int I = 0; I < 4; ++I)
        P[I] = static_cast<unsigned char>(V >> (8 * I));
}

// The offset table grows down from the end of the block: with rTotSize 100, entry 0 lies at 96 and
// entry 2 at 88. The copy goes through memcpy because that place need not be aligned.
inline void SetEntry(TRxHead *H, int32_t I, uint32_t V) {
    std::memcpy(reinterpret_cast<unsigned char *>(H) + H->rTotSize - 4 * (static_cast<uint32_t>(I) + 1), &V, 4);
}

// The eight header values in file order.
enum { hvRecordId, hvGap, hvXDataSize, hvCount, hvSerial, hvVersion, hvV1, hvV2, hvValues };

// Reads the size codes and the values; false when the image ends first.
bool ReadValues(const unsigned char *&P, const unsigned char *End, uint16_t Codes, uint32_t (&Values)[hvValues]) {
    // Value K has its size code in bits 2K and 2K + 1; code 0 takes no bytes and yields 0. With
    // code 2 the bytes 2C 01 are read from the last one down and give 0x012C, which is 300.
    for (int K = 0; K < hvValues; ++K) {
        static const int Widths[4] = {0, 1, 2, 4};
        const int W = Widths[(Codes >> (2 * K)) & 3];
        if (End - P < W) return false;
        uint32_t V = 0;
        for (int I = W - 1; I >= 0; --I)
            V = (V << 8) | P[I];
        Values[K] = V;
        P += W;
    }
    return true;
}

// Writes V with the fewest of 0, 1, 2 or 4 bytes and returns its size code.
uint16_t WriteValue(unsigned char *&P, uint32_t V) {
    // The codes must match the widths in ReadValues: 300 is written as 2C 01 and returns 2, while
    // 70,000 takes four bytes and returns 3, as there is no code for three bytes.
    if (V == 0) return 0;
    const int W = V < 0x100 ? 1 : V < 0x10000 ? 2 : 4;
    for (int I = 0; I < W; ++I)
        *P++ = static_cast<unsigned char>(V >> (8 * I));
    return W == 1 ? 1 : W == 2 ? 2 : 3;
}

// Sets the message under ecNone and gives false, for use in a return statement. Failures that
// callers tell apart by code call SetError themselves.
bool Fail(std::u16string_view Message) {
    SetError(ecNone, Message);
    return false;
}

// Widens N bytes at Src into N code units at Dst, from the end down. Dst >= Src: every byte is read before the
// writes that move down behind it can reach it.
void WidenDown(unsigned char *Dst, const unsigned char *Src, size_t N) {
    size_t K = N;
#ifdef __SSE2__
    const __m128i Zero = _mm_setzero_si128();
    // All 16 bytes are loaded before either store, and both stores begin at or above Src + K, so
    // the bytes still to be read stay intact even when the areas overlap.
    while (K >= 16) {
        K -= 16;
        const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Src + K));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(Dst + 2 * K), _mm_unpacklo_epi8(V, Zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(Dst + 2 * K + 16), _mm_unpackhi_epi8(V, Zero));
    }
#endif
    // Does the up to 15 bytes left at the low end, or the whole run without SSE2.
    while (K > 0) {
        --K;
        const unsigned char C = Src[K];
        Dst[2 * K + 1] = 0;
        Dst[2 * K] = C;
    }
}

// Rebuilds the lines and the offset table of the new container, whose text area holds the stored text (narrow or
// wide) from its start. False when the text does not hold exactly rCount lines.
bool BuildLines(TRxP &P, uint64_t TextBytes, bool Wide) {
    TRxHead *H = P.Head();
    unsigned char *B = P.Bytes();
    const uint32_t IdSize = H->rIDSize;
    const int32_t Count = H->rCount;
    unsigned char *const Start = B + H->rTextPtr;
    const unsigned char *In = Start;
    const unsigned char *const End = Start + TextBytes;
    // Find the lines. A narrow line of C bytes (with its 0) becomes C code units: every line lies further up in the
    // wide text by the number of code units before it.
    uint64_t Units = 0;
    // For the narrow lines "ab" and "c" with 4-byte ids the text area has 13 bytes, with the line
    // texts at 4 and 11. Three code units precede the second line, so its entry becomes 11 + 3 =
    // 14; the first stays at 4.
    for (int32_t I = 0; I < Count; ++I) {
        if (static_cast<uint64_t>(End - In) < IdSize) return false;
        In += IdSize;
        const unsigned char *Zero;
        if (Wide) {
            // A wide line ends at a code unit of 0, so the search steps by two: a single zero byte
            // is also the upper half of a plain letter. Zero is then moved to the unit's second
            // byte, so that Zero + 1 is the next line in both forms.
            Zero = In;
            while (End - Zero >= 2 && (Zero[0] | Zero[1]))
                Zero += 2;
            if (End - Zero < 2) return false;
            Zero += 1;
        } else {
            Zero = static_cast<const unsigned char *>(std::memchr(In, 0, static_cast<size_t>(End - In)));
            if (!Zero) return false;
        }
        SetEntry(H, I, static_cast<uint32_t>(In - Start + (Wide ? 0 : Units)));
        Units += static_cast<uint64_t>(Zero + 1 - In);
        In = Zero + 1;
    }
    // Bytes left over mean that the count and the text do not belong together.
    if (In != End) return false;
    H->rFreePtr = static_cast<uint32_t>(H->rTextPtr + TextBytes + (Wide ? 0 : Units));
    if (Wide) return true;
    // Widen in place from the last line down, each line from its end down.
    auto WideTextAt = [&](int32_t I) {
        uint32_t W;
        std::memcpy(&W, B + H->rTotSize - 4 * (static_cast<uint32_t>(I) + 1), 4);
        return static_cast<uint64_t>(W);
    };
    uint64_t Before = Units;                       // narrow code units up to the end of the line
    uint64_t NextLine = H->rFreePtr - H->rTextPtr; // wide offset where the following line's id begins
    // Going down matters: each line moves up or stays, so it can only cover narrow bytes already
    // used. In the example the free end is 13 + 5 = 18; the last line has its wide text at 14, so
    // Len is 2, Before drops from 5 to 3, and the narrow text is found at 14 - 3 = 11.
    for (int32_t I = Count - 1; I >= 0; --I) {
        const uint64_t WideText = WideTextAt(I);
        const uint64_t Len = (NextLine - WideText) / 2; // code units with the 0
        Before -= Len;
        const uint64_t NarrowText = WideText - Before;
        WidenDown(Start + WideText, Start + NarrowText, Len);
        // The id moves after its text, because its new place may cover the narrow text (here bytes
        // 10 to 13 over 11 and 12). It is copied from its last byte down, since the old and new
        // places may overlap too.
        for (uint32_t K = IdSize; K-- > 0;)
            Start[WideText - IdSize + K] = Start[NarrowText - IdSize + K];
        NextLine = WideText - IdSize;
    }
    return true;
}

} // namespace

// The floor decides up to 262,144 packed bytes (16 MiB / 64). Above that the ratio does: 1,000,000
// packed bytes may become 64,000,000.
uint64_t RxMaxUnpacked(uint64_t Packed) {
    return std::max(kRxUnpackFloor, Packed * kRxMaxPackRatio);
}

// Both layouts are first reduced to the same variables (Packed, V, Check, HeaderCrc, Body, the
// flags); from there one path checks, unpacks and builds the lines. P is freed at the start, and
// again when decoding or building the lines fails.
bool RxLoadImage(TRxP &P, const unsigned char *Data, size_t Size, uint32_t FileType) {
    RxFree(P);
    if (Size < kRxFileHeadSize || !Data) return Fail(kInvalidHeader);
    const unsigned char *End = Data + Size;
    uint8_t PackFlags, Flags;
    uint16_t Codes;
    uint32_t Packed, Check, HeaderCrc;
    uint32_t V[hvValues];
    const unsigned char *Body;
    if (std::memcmp(Data, kMark, 4) == 0) {
        if (FileType && Get32(Data + 4) != FileType) return Fail(kWrongFile);
        if (Get32(Data + 8) & 1) {
            SetError(ecMissingKey, u"missing key");
            return false;
        }
        // Makes sure of the next four bytes: pack flags, flags and the two bytes of size codes.
        if (Size < kRxFileHeadSize + 4) return Fail(kInvalidHeader);
        PackFlags = Data[16];
        Flags = Data[17];
        Codes = Get16(Data + 18);
        const unsigned char *Q = Data + 20;
        const int SizeWidth = (PackFlags & pfLongSize) ? 4 : 2;
        if (End - Q < SizeWidth) return Fail(kInvalidHeader);
        Packed = SizeWidth == 4 ? Get32(Q) : Get16(Q);
        Q += SizeWidth;
        if (!ReadValues(Q, End, Codes, V) || End - Q < 4) return Fail(kInvalidHeader);
        Check = Get32(Q);
        // Covers the header from the flags byte up to the check itself, the same bytes that RxPack
        // sums from Head + 1.
        HeaderCrc = Crc32(Data + 17, static_cast<size_t>(Q - (Data + 17)));
        Body = Q + 4;
        if (PackFlags & pfScrambled) return Fail(u".rx missing CKy");
    } else if (std::memcmp(Data, kOldMark, 4) == 0) {
        // No file type is read from this layout, so a caller that asks for a certain one is
        // refused.
        if (FileType) return Fail(kWrongFile);
        if (Size < 28) return Fail(kInvalidHeader);
        Check = Get32(Data + 17);
        // Length counts from the flags byte at 25 to the end of the body. With three one-byte
        // values HeadLen is 1 + 2 + 3 = 6, so a Length of 106 leaves 100 packed bytes.
        const uint32_t Length = Get32(Data + 21);
        PackFlags = Data[25] & pfWide;
        Flags = Data[25] & ~pfWide;
        Codes = Get16(Data + 26);
        const unsigned char *Q = Data + 28;
        if (!ReadValues(Q, End, Codes, V)) return Fail(kInvalidHeader);
        const uint32_t HeadLen = static_cast<uint32_t>(Q - (Data + 25));
        if (Length < HeadLen) return Fail(kInvalidHeader);
        Packed = Length - HeadLen;
        HeaderCrc = Crc32(Data + 25, HeadLen);
        Body = Q;
    } else {
        return Fail(kInvalidHeader);
    }

    // Every value is checked against what the image can hold before anything is allocated.
    if (static_cast<uint64_t>(End - Body) < Packed) return Fail(kCrcError); // cut off: the check cannot match
    if (Packed > 0 && (Crc32(Body, Packed) ^ HeaderCrc) != Check) return Fail(kCrcError);
    const bool Wide = PackFlags & pfWide;
    const uint32_t Gap = V[hvGap], XSize = V[hvXDataSize];
    // Summed in 64 bits, since two 32-bit values from the file could wrap around and pass the
    // checks below.
    const uint64_t Unpacked = uint64_t{Packed} + Gap;
    const uint32_t IdSize = (Flags & 3) == 3 ? 4 : (Flags & 3);
    // The count must fit the signed rCount, and an empty body cannot unpack to anything. XData is
    // part of the unpacked body, so it may not exceed it; the subtraction that gives TextBytes
    // relies on this.
    if (V[hvCount] > INT32_MAX || (Packed == 0 && Gap != 0) || (Gap && Unpacked > LzhMaxDecodedSize(Packed)) ||
        XSize > Unpacked)
        return Fail(kInvalidHeader);
    // Refused before the memory is taken or a byte decoded: the decoder would fill all that it is given.
    if (Gap && Unpacked > RxMaxUnpacked(Packed))
        return Fail(u"rx file refused: it unpacks to " + IntStrNZ(static_cast<int64_t>(Unpacked)) +
                    u" bytes, more than " + IntStrNZ(static_cast<int64_t>(RxMaxUnpacked(Packed))) + u" for its " +
                    IntStrNZ(Packed) + u" packed bytes");
    const uint64_t Count = V[hvCount], TextBytes = Unpacked - XSize;
    // Even an empty line takes its id and its 0: ten wide lines with 4-byte ids need 60 bytes.
    // This also keeps the next subtraction from going below zero.
    if (Count * (IdSize + (Wide ? 2 : 1)) > TextBytes) return Fail(kInvalidHeader);
    // Each narrow byte outside the ids needs one byte more when widened. The 13 bytes of two lines
    // with 4-byte ids grow by 5, and with 8 bytes for the table the block needs room for 26.
    const uint64_t Widening = Wide ? 0 : TextBytes - IdSize * Count;
    if (!RxNewUncleared(P, Flags, static_cast<int64_t>(Unpacked + 4 * Count + Widening))) return Fail(kOutOfMemory);
    unsigned char *const Dest = P.Bytes() + kRxHeadSize;
    if (Gap == 0) {
        std::memcpy(Dest, Body, Packed);
    } else if (!LzhDecode(Body, Packed, Dest, Unpacked)) {
        RxFree(P);
        return false;
    }
    // BuildLines reads rCount and rTextPtr from the head, so these must be set before it runs.
    TRxHead *H = P.Head();
    H->rRecordId = V[hvRecordId];
    H->rXDataSize = XSize;
    H->rCount = static_cast<int32_t>(Count);
    H->rSerial = V[hvSerial];
    H->rVersion = V[hvVersion];
    H->rV1 = V[hvV1];
    H->rV2 = V[hvV2];
    H->rTextPtr = kRxHeadSize + XSize;
    if (!BuildLines(P, TextBytes, Wide)) {
        RxFree(P);
        return Fail(kInvalidHeader);
    }
    return true;
}

bool RxLoad(TRxP &P, std::u16string_view FileName, uint32_t NewFlags, uint32_t FileType) {
    RxFree(P);
    ClearError();
    if (FileName.empty()) return Fail(u"RxLoad empty filename");
    const std::u16string Full = ExpandPath(DataFolder, FileName);
    const std::string Native = TextToUtf8(Full);
    const std::u16string Suffix = u"  " + Full;
    struct stat St;
    const bool Found = stat(Native.c_str(), &St) == 0;
    // Only a file that is truly absent takes this branch. Another stat failure, such as a folder
    // without access, goes on to the read, which reports it as ecCannotOpen.
    if (!Found && errno == ENOENT) {
        if (NewFlags == kRxMustExist) {
            SetError(ecFileNotFound, u"file not found " + Suffix);
            return false;
        }
        if (RxNew(P, NewFlags & 0xFF, 0)) return true;
        return Fail(kOutOfMemory);
    }
    // St is filled only when stat succeeded, hence the test of Found. Only the owner's write bit
    // counts, and a load that ended at a missing file leaves the earlier value.
    RxLoadedReadOnly = Found && !(St.st_mode & S_IWUSR);
    TMemPtr Image;
    size_t Size = 0;
    if (!ReadFileToMem(Image, Size, Full)) {
        SetError(ecCannotOpen, LastError + Suffix);
        return false;
    }
    if (RxLoadImage(P, Image.get(), Size, FileType)) return true;
    LastError += Suffix;
    return false;
}

// The header's length is known only once the body is packed, so the body is first written behind
// room for the longest header and moved down at the end. The container itself is not changed.
bool RxPack(const TRxP &P, uint32_t HeadRoom, uint32_t TailRoom, bool Compress, bool AllocateAlways, TRxImage &Image) {
    Image.Reset();
    if (!P) return Fail(u"RxPack: RxPointer nil");
    const TRxHead *H = P.Head();
    const unsigned char *B = P.Bytes();
    const uint32_t IdSize = H->rIDSize;
    const uint64_t TextBytes = H->rFreePtr - H->rTextPtr;

    // Narrow when no code unit needs a second byte.
    bool Wide = false;
    for (int32_t I = 0; I < H->rCount && !Wide; ++I)
        for (TTextPtr T = RxLineAt(P, I); *T; ++T)
            if (*T > 255) {
                Wide = true;
                break;
            }
    // Half of the bytes outside the ids fall away: 18 bytes of text with two 4-byte ids save 5 and
    // leave 13.
    const uint64_t Saving = Wide ? 0 : (TextBytes - IdSize * uint64_t(H->rCount)) / 2;
    const uint64_t U = H->rXDataSize + TextBytes - Saving;

    // A wide container, or one without lines, is packed straight from its own memory, where XData
    // and text follow each other.
    const unsigned char *In = B + kRxHeadSize;
    TMemPtr Narrow;
    if (!Wide && H->rCount > 0) {
        void *Q = nullptr;
        if (!MemAlloc(Q, U, false)) return false;
        Narrow.reset(static_cast<unsigned char *>(Q));
        unsigned char *W = Narrow.get();
        std::memcpy(W, B + kRxHeadSize, H->rXDataSize);
        W += H->rXDataSize;
        for (int32_t I = 0; I < H->rCount; ++I) {
            const TTextPtr T = RxLineAt(P, I);
            std::memcpy(W, T.Bytes() - IdSize, IdSize);
            W += IdSize;
            for (TTextPtr C = T;; ++C) {
                *W++ = static_cast<unsigned char>(*C);
                if (!*C) break;
            }
        }
        In = Narrow.get();
    }

    // The longest header has 4 bytes of flags and codes, 4 of packed size, eight values of 4 and a
    // check of 4: 44 in all.
    const uint64_t Total = HeadRoom + uint64_t{kRxMaxPackedHeader} + U + TailRoom;
    if (Total <= kWorkBufferSize && !AllocateAlways) {
        // An image in the work buffer lasts only until the buffer is next written, so a caller
        // that keeps the image must ask for AllocateAlways.
        Image.Data = WorkBuffer;
    } else {
        void *Q = nullptr;
        if (!MemAlloc(Q, Total, false)) return false;
        Image.Data = static_cast<unsigned char *>(Q);
    }
    unsigned char *Body = Image.Data + HeadRoom + kRxMaxPackedHeader;
    size_t Packed = 0;
    // The test U > 4 keeps U - 4 from wrapping below zero. The last test mirrors the loader's
    // limit: 20 MiB coded to 100,000 bytes would be refused on reading, as the floor of 16 MiB
    // applies, so such a body is stored as it is.
    uint32_t Gap = 0;
    // Saves follow every change: the fast parse keeps a book of thousands of dishes well under a tenth of a second.
    if (Compress && U > 4 && LzhEncode(In, U, Body, U - 4, Packed, TLzhParse::Fast) && U <= RxMaxUnpacked(Packed)) {
        Gap = static_cast<uint32_t>(U - Packed);
    } else {
        std::memcpy(Body, In, U);
        Packed = U;
    }

    unsigned char *Head = Image.Data + HeadRoom;
    // The values start behind the flags and size codes, after the packed size. The codes in
    // Head[2] and Head[3] are filled in later, as each follows from writing its value.
    unsigned char *Q = Head + 4;
    Head[0] = static_cast<unsigned char>((H->rCount > 0 && Wide ? pfWide : 0) | (Packed > 0xFFFF ? pfLongSize : 0));
    Head[1] = H->rFlags;
    if (Packed > 0xFFFF) {
        Put32(Q, static_cast<uint32_t>(Packed));
        Q += 4;
    } else {
        Q[0] = static_cast<unsigned char>(Packed);
        Q[1] = static_cast<unsigned char>(Packed >> 8);
        Q += 2;
    }
    const uint32_t Values[hvValues] = {H->rRecordId, Gap,         H->rXDataSize, static_cast<uint32_t>(H->rCount),
                                       H->rSerial,   H->rVersion, H->rV1,        H->rV2};
    // Each value adds its two bits at its own place: a count of 300 is value 3 with code 2, so it
    // sets 2 << 6 = 0x80.
    uint16_t Codes = 0;
    for (int K = 0; K < hvValues; ++K)
        Codes |= static_cast<uint16_t>(WriteValue(Q, Values[K]) << (2 * K));
    Head[2] = static_cast<unsigned char>(Codes);
    Head[3] = static_cast<unsigned char>(Codes >> 8);
    // An empty body adds nothing to the check: its CRC is the start value, never inverted.
    const uint32_t BodyCrc = Packed ? Crc32(Body, Packed) : 0xFFFFFFFFu;
    Put32(Q, BodyCrc ^ Crc32(Head + 1, static_cast<size_t>(Q - (Head + 1))));
    Q += 4;
    // Closes the unused part of the header room. Source and target can overlap, so memcpy would
    // not do.
    std::memmove(Q, Body, Packed);
    Image.Size = static_cast<size_t>(Q - Image.Data) + Packed;
    // Gives back the room that packing saved but keeps TailRoom. When that fails, the larger block
    // stays in use and the image is still good.
    if (Image.Data != WorkBuffer) {
        void *R = Image.Data;
        if (MemAllocQuiet(R, Image.Size + TailRoom, true)) Image.Data = static_cast<unsigned char *>(R);
    }
    return true;
}

bool RxFileImage(const TRxP &P, bool Compress, uint32_t FileType, bool AllocateAlways, TRxImage &Image) {
    if (!RxPack(P, kRxFileHeadSize, 0, Compress, AllocateAlways, Image)) return false;
    // Fills the 16 bytes RxPack left in front. They lie outside the check, so the type and the
    // stamp can be set after packing.
    std::memcpy(Image.Data, kMark, 4);
    Put32(Image.Data + 4, FileType);
    Put32(Image.Data + 8, 0);
    Put32(Image.Data + 12, DateTimeToStamp(DateTimeNow()));
    return true;
}

bool RxSave(const TRxP &P, std::u16string_view FileName, bool Compress, uint32_t FileType) {
    ClearError();
    TRxImage Image;
    if (!RxFileImage(P, Compress, FileType, false, Image)) return false;
    if (SaveFileSafe(FileName, Image.Data, Image.Size)) return true;
    LastError.append(u"  ").append(FileName);
    return false;
}

bool RxSaveFile(const TRxP &P, std::u16string_view FileName) {
    if (FileName.empty()) return true;
    const std::u16string Folder = ExtractFilePath(FileName);
    if (!Folder.empty() && !ForceDir(Folder)) return false;
    return RxSave(P, FileName, false, 0);
}

bool RxLoadAny(TRxP &P, std::u16string_view FileName) {
    // Only the last two letters count, not a dot: "BOOK.RX" goes to RxLoad, and so does "marx".
    const bool IsRx = FileName.size() >= 2 && UpCase(FileName[FileName.size() - 2]) == u'R' &&
                      UpCase(FileName[FileName.size() - 1]) == u'X';
    return IsRx ? RxLoad(P, FileName, kRxMustExist, 0) : RxLoadText(P, FileName);
}

bool RxLoadXData(TRxP &P, std::u16string_view FileName) {
    ClearError();
    const char16_t NoMemory[] = u"RxLoadXData not enough memory";
    if (!P) return Fail(NoMemory);
    TMemPtr Data;
    size_t Size = 0;
    // The file is read before the area is resized, so a failed read leaves P as it was.
    if (!LoadFileToMem(Data, Size, FileName)) return false;
    if (!RxSetXDataSize(P, static_cast<int64_t>(Size))) return Fail(NoMemory);
    if (Size) std::memcpy(RxXData(P), Data.get(), Size);
    return true;
}

// ---- Text files -------------------------------------------------------------------------------------------------

bool RxLoadText(TRxP &P, std::u16string_view FileName) {
    RxFree(P);
    ClearError();
    if (FileName.empty()) return Fail(u"RxLoadText empty filename");
    const std::u16string Suffix = u" RxLoadText " + std::u16string(FileName);
    if (!FileExists(FileName)) return Fail(u"file not found" + Suffix);
    TMemPtr Data;
    size_t Size = 0;
    if (!ReadFileToMem(Data, Size, FileName)) return Fail(LastError + Suffix);
    if (RxLoadTextImage(P, Data.get(), Size)) return true;
    LastError += Suffix;
    return false;
}

bool RxLoadTextImage(TRxP &P, const unsigned char *D, size_t Size) {
    RxFree(P);
    std::u16string Text;
    if (Size >= 2 && D[0] == 0xFF && D[1] == 0xFE) {
        // An odd last byte is half a code unit and is dropped.
        Text.resize((Size - 2) / 2);
        std::memcpy(Text.data(), D + 2, Text.size() * 2);
    } else if (Size >= 3 && D[0] == 0xEF && D[1] == 0xBB && D[2] == 0xBF) {
        Text = Utf8ToText(std::string_view(reinterpret_cast<const char *>(D + 3), Size - 3));
    } else {
        Text = Latin1ToText(std::string_view(reinterpret_cast<const char *>(D), Size));
    }

    // Split: each line end becomes the line's 0 unit. Pairs CR LF and LF CR are one end.
    std::u16string Lines;
    // Each code unit adds at most one to Lines, and a last line without an end adds its 0, so this
    // room suffices.
    Lines.reserve(Text.size() + 1);
    int32_t Count = 0;
    const size_t N = Text.size();
    for (size_t I = 0; I < N;) {
        const char16_t C = Text[I++];
        // The second half of a pair is skipped only when it differs from the first: CR LF CR LF
        // ends two lines, and so does LF LF.
        if (C == u'\r' || C == u'\n') {
            const char16_t Pair = C == u'\r' ? u'\n' : u'\r';
            if (I < N && Text[I] == Pair) ++I;
        } else if (C != 0) {
            Lines.push_back(C);
            continue;
        }
        Lines.push_back(0);
        ++Count;
    }
    // Text that stops without a line end still forms a line. After a final line end nothing is
    // added, so "a" with CR LF is one line.
    if (!Lines.empty() && Lines.back() != 0) {
        Lines.push_back(0);
        ++Count;
    }
    const uint64_t Bytes = Lines.size() * 2;
    if (!RxNew(P, rxNoIds, static_cast<int64_t>(Bytes + 4 * uint64_t(Count)))) return Fail(u"Not enough memory");
    TRxHead *H = P.Head();
    unsigned char *B = P.Bytes();
    std::memcpy(B + H->rTextPtr, Lines.data(), Bytes);
    // Offset counts bytes while Lines is indexed by code units. For "ab" and "c" the entries are 0
    // and 6: the scan stops at the 0 in byte 4, and two more bytes lead to the next line.
    uint32_t Offset = 0;
    for (int32_t I = 0; I < Count; ++I) {
        SetEntry(H, I, Offset);
        while (Lines[Offset / 2] != 0)
            Offset += 2;
        Offset += 2;
    }
    H->rCount = Count;
    H->rFreePtr = H->rTextPtr + static_cast<uint32_t>(Bytes);
    return true;
}

bool RxSaveText(const TRxP &P, std::u16string_view FileName, int32_t Mode) {
    ClearError();
    bool Utf8 = Mode == 2;
    // One code unit above 255 decides for the whole file, so the scan must end before the first
    // byte is put out.
    if (Mode == 0)
        for (int32_t I = 0; I < RxCount(P, 0) && !Utf8; ++I)
            for (TTextPtr T = RxLineAt(P, I); *T; ++T)
                if (*T > 255) {
                    Utf8 = true;
                    break;
                }
    std::string Out(Utf8 ? "\xEF\xBB\xBF" : "");
    for (int32_t I = 0; I < RxCount(P, 0); ++I) {
        if (I > 0) Out += Utf8 ? "\n" : "\r\n";
        const TTextPtr T = RxLineAt(P, I);
        if (Utf8) {
            Out += TextToUtf8(TextStr(T));
        } else {
            // In 8-bit form 0xE9 stays one byte, while 0x20AC becomes "?".
            for (TTextPtr C = T; *C; ++C)
                Out.push_back(*C > 255 ? '?' : static_cast<char>(*C));
        }
    }
    if (SaveFileSafe(FileName, Out.data(), Out.size())) return true;
    LastError.append(u" ").append(FileName);
    return false;
}
