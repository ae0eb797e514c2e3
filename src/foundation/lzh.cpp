#include "foundation/lzh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/last_error.h"

// Stream constants.
//   window 8 KB (a fresh window holds spaces), matches of 3..256 bytes
//   NC: 0-255 literals, 256-509 match lengths (length = code - 253); NP: distance classes; NT: codes of the NC lengths
namespace {

constexpr int kDicBits = 13;
constexpr int kDicSize = 1 << kDicBits;
constexpr int kMaxMatch = 256;
constexpr int kThreshold = 3;
constexpr int NC = 256 + kMaxMatch + 1 - kThreshold; // 510
constexpr int NP = kDicBits + 1;                     // 14
constexpr int NT = 16 + 3;                           // 19
constexpr int CBIT = 9, PBIT = 4, TBIT = 5;
constexpr int kMaxCodeLen = 16;

const char16_t kBadData[] = u"bad decompression input data";
const char16_t kOverflow[] = u"unpack buffer overflow";

// ---- Decoding -------------------------------------------------------------------------------------------------

// Reads most significant bit first; bits past the end of the input are 0. Lookahead may run into them, but a
// stream that takes them (Overrun) has ended before its output did.
class TBitReader {
public:
    TBitReader(const unsigned char *P, size_t Len) : FP(P), FEnd(P + Len) {}
    // True once more bits were taken than the input holds.
    bool Overrun() const { return FPad > FCount; }

    uint32_t Peek(int N) {
        if (FCount < N) Refill();
        return N ? static_cast<uint32_t>(FBuf >> (64 - N)) : 0;
    }
    void Skip(int N) {
        FBuf <<= N;
        FCount -= N;
    }
    uint32_t Get(int N) {
        const uint32_t V = Peek(N);
        Skip(N);
        return V;
    }

private:
    void Refill() {
        if (FEnd - FP >= 8) {
            uint64_t W = 0;
            for (int I = 0; I < 8; ++I)
                W = (W << 8) | FP[I];
            // Bits of a byte only partly taken come back at the same places on the next refill.
            FBuf |= W >> FCount;
            FP += (63 - FCount) >> 3;
            FCount |= 56;
            return;
        }
        while (FCount <= 56) {
            uint64_t B = 0;
            if (FP < FEnd)
                B = *FP++;
            else
                FPad += 8;
            FBuf |= B << (56 - FCount);
            FCount += 8;
        }
    }

    const unsigned char *FP, *FEnd;
    uint64_t FBuf = 0;
    int FCount = 0;
    int FPad = 0; // how many of the FCount buffered bits (the last ones) lie past the end of the input
};

// Canonical decoding of one alphabet: a direct table for short codes and the per-length code limits for the rest.
template <int N, int LookupBits> class THuffDecoder {
public:
    // An alphabet in which every code stands for Symbol and takes no bits.
    bool SetSingle(uint32_t Symbol) {
        if (Symbol >= N) return false;
        FTable.fill(static_cast<uint16_t>(Symbol)); // length 0 in the high bits
        return true;
    }

    // Builds the decoder from code lengths 0..16; false unless the codes fill the 16-bit code space exactly.
    bool Build(const uint8_t *Len) {
        std::array<uint32_t, kMaxCodeLen + 2> Count{};
        for (int S = 0; S < N; ++S) {
            if (Len[S] > kMaxCodeLen) return false;
            ++Count[Len[S]];
        }
        uint32_t Space = 0;
        for (int L = 1; L <= kMaxCodeLen; ++L)
            Space += Count[L] << (kMaxCodeLen - L);
        if (Space != (1u << kMaxCodeLen)) return false;
        // Symbols sorted by length, then by value; the first left-aligned code of each length.
        std::array<uint32_t, kMaxCodeLen + 2> Offset{};
        uint32_t Code = 0;
        for (int L = 1; L <= kMaxCodeLen; ++L) {
            FFirst[L] = Code;
            FOffset[L] = Offset[L] = (L == 1) ? 0 : Offset[L - 1] + Count[L - 1];
            FCount[L] = Count[L];
            Code += Count[L] << (kMaxCodeLen - L);
        }
        for (int S = 0; S < N; ++S)
            if (Len[S]) FSorted[Offset[Len[S]]++] = static_cast<uint16_t>(S);
        FTable.fill(kLong);
        for (int L = 1; L <= LookupBits; ++L) {
            for (uint32_t I = 0; I < Count[L]; ++I) {
                const uint16_t S = FSorted[FOffset[L] + I];
                const uint32_t First = (FFirst[L] >> (kMaxCodeLen - LookupBits)) + (I << (LookupBits - L));
                const uint16_t Entry = static_cast<uint16_t>(S | (L << 11));
                std::fill_n(FTable.begin() + First, 1u << (LookupBits - L), Entry);
            }
        }
        return true;
    }

    uint32_t Decode(TBitReader &R) const {
        const uint32_t Bits = R.Peek(kMaxCodeLen);
        const uint16_t E = FTable[Bits >> (kMaxCodeLen - LookupBits)];
        if (E != kLong) {
            R.Skip(E >> 11);
            return E & 0x7FF;
        }
        for (int L = LookupBits + 1; L <= kMaxCodeLen; ++L) {
            const uint32_t Index = (Bits - FFirst[L]) >> (kMaxCodeLen - L);
            if (Bits >= FFirst[L] && Index < FCount[L]) {
                R.Skip(L);
                return FSorted[FOffset[L] + Index];
            }
        }
        return 0; // unreachable for a complete code
    }

private:
    static constexpr uint16_t kLong = 0xFFFF;
    std::array<uint16_t, 1u << LookupBits> FTable{};
    std::array<uint16_t, N> FSorted{};
    std::array<uint32_t, kMaxCodeLen + 1> FFirst{}, FOffset{}, FCount{};
};

struct TDecoder {
    THuffDecoder<NC, 12> C;
    THuffDecoder<NT, 8> T;
    THuffDecoder<NP, 8> P;
    uint8_t Len[NC];
};

// Lengths of the NT or NP alphabet. SpecialIndex: after that many lengths, 2 bits give a run of zero lengths.
template <int N, int LB>
bool ReadPtLen(TBitReader &R, THuffDecoder<N, LB> &D, int NBits, int SpecialIndex, uint8_t *Len) {
    const uint32_t Count = R.Get(NBits);
    if (Count == 0) return D.SetSingle(R.Get(NBits));
    if (Count > N) return false;
    uint32_t I = 0;
    while (I < Count) {
        uint32_t C = R.Peek(3);
        if (C == 7) {
            // 7 and then one more for each 1 bit up to the first 0.
            uint32_t Mask = 1u << 12;
            const uint32_t Bits = R.Peek(16);
            while (Mask && (Bits & Mask)) {
                Mask >>= 1;
                ++C;
            }
            if (C > kMaxCodeLen) return false;
            R.Skip(static_cast<int>(C) - 3);
        } else {
            R.Skip(3);
        }
        Len[I++] = static_cast<uint8_t>(C);
        if (static_cast<int>(I) == SpecialIndex) {
            // Encoders may run these zeros past Count (up to index 6); they are zeros anyway.
            uint32_t Zeros = R.Get(2);
            while (Zeros-- && I < N)
                Len[I++] = 0;
        }
    }
    std::fill(Len + std::min<uint32_t>(I, N), Len + N, uint8_t{0});
    return D.Build(Len);
}

bool ReadCLen(TBitReader &R, TDecoder &D) {
    const uint32_t Count = R.Get(CBIT);
    if (Count == 0) return D.C.SetSingle(R.Get(CBIT));
    if (Count > NC) return false;
    uint32_t I = 0;
    while (I < Count) {
        const uint32_t C = D.T.Decode(R);
        if (C <= 2) {
            const uint32_t Zeros = C == 0 ? 1 : C == 1 ? R.Get(4) + 3 : R.Get(CBIT) + 20;
            if (I + Zeros > NC) return false;
            std::fill_n(D.Len + I, Zeros, uint8_t{0});
            I += Zeros;
        } else {
            if (C - 2 > kMaxCodeLen) return false;
            D.Len[I++] = static_cast<uint8_t>(C - 2);
        }
    }
    std::fill(D.Len + I, D.Len + NC, uint8_t{0});
    return D.C.Build(D.Len);
}

} // namespace

bool LzhDecode(const void *Source, size_t PackedSize, void *Dest, size_t Size) {
    // The tables of this stream, on the stack: files are decoded on several threads at once.
    TDecoder Decoder;
    TBitReader R(static_cast<const unsigned char *>(Source), Source ? PackedSize : 0);
    auto *Out = static_cast<unsigned char *>(Dest);
    size_t Pos = 0;
    uint32_t BlockLeft = 0;
    uint8_t PtLen[NT];
    while (Pos < Size) {
        // A stream that has ended cannot produce more: refusing here keeps a file that claims a huge size from
        // filling its whole buffer with made-up bytes.
        if (R.Overrun()) {
            SetError(LastErrorCode, kBadData);
            return false;
        }
        if (BlockLeft == 0) {
            // A size of 0 counts as 65,536 symbols; each block makes progress.
            BlockLeft = R.Get(16);
            if (BlockLeft == 0) BlockLeft = 0x10000;
            if (!ReadPtLen(R, Decoder.T, TBIT, 3, PtLen) || !ReadCLen(R, Decoder) ||
                !ReadPtLen(R, Decoder.P, PBIT, -1, PtLen)) {
                SetError(LastErrorCode, kBadData);
                return false;
            }
        }
        --BlockLeft;
        const uint32_t C = Decoder.C.Decode(R);
        if (C < 256) {
            Out[Pos++] = static_cast<unsigned char>(C);
            continue;
        }
        const size_t Length = C - (256 - kThreshold);
        const uint32_t Class = Decoder.P.Decode(R);
        const size_t Distance = Class == 0 ? 0 : (size_t{1} << (Class - 1)) + R.Get(static_cast<int>(Class) - 1);
        if (Length > Size - Pos) {
            SetError(LastErrorCode, kOverflow);
            return false;
        }
        const size_t Back = Distance + 1;
        if (Back <= Pos && Back >= 8 && Size - Pos >= Length + 8) {
            // Most matches are short: eight bytes at a time, inline. The last step may write a few bytes past the
            // match; they lie inside the output and are written again by what follows.
            unsigned char *D = Out + Pos;
            const unsigned char *S = D - Back;
            for (size_t I = 0; I < Length; I += 8)
                std::memcpy(D + I, S + I, 8);
            Pos += Length;
            continue;
        }
        if (Back <= Pos && Length <= Back) {
            std::memcpy(Out + Pos, Out + Pos - Back, Length);
            Pos += Length;
            continue;
        }
        // Overlapping copies repeat recent bytes; before the first byte the window holds spaces.
        for (size_t I = 0; I < Length; ++I, ++Pos)
            Out[Pos] = Pos >= Back ? Out[Pos - Back] : ' ';
    }
    if (R.Overrun()) {
        SetError(LastErrorCode, kBadData);
        return false;
    }
    return true;
}

uint64_t LzhMaxDecodedSize(uint64_t PackedSize) {
    constexpr uint64_t kMinBlockBits = 16 + 2 * TBIT + 2 * CBIT + 2 * PBIT;
    return (PackedSize * 8 / kMinBlockBits + 1) * (uint64_t{0x10000} * kMaxMatch);
}

// ---- Encoding -------------------------------------------------------------------------------------------------

namespace {

class TBitWriter {
public:
    TBitWriter(unsigned char *Dest, size_t Limit) : FOut(Dest), FLimit(Limit) {}
    // A writer that only counts the bits.
    TBitWriter() : FOut(nullptr), FLimit(0) {}

    void Put(int N, uint32_t V) {
        if (!FOut) {
            FBits += static_cast<uint32_t>(N);
            return;
        }
        if (N == 0) return;
        FBuf = (FBuf << N) | (V & ((1u << N) - 1));
        FCount += N;
        while (FCount >= 8) {
            FCount -= 8;
            if (FPos >= FLimit) {
                FFull = true;
                return;
            }
            FOut[FPos++] = static_cast<unsigned char>(FBuf >> FCount);
        }
    }
    bool Full() const { return FFull; }
    size_t Size() const { return FPos; }
    uint64_t Bits() const { return FBits; }
    // Adds what Part wrote, its last bits included.
    void Append(const TBitWriter &Part) {
        for (size_t K = 0; K < Part.FPos && !FFull; ++K)
            Put(8, Part.FOut[K]);
        Put(Part.FCount, static_cast<uint32_t>(Part.FBuf));
    }

private:
    unsigned char *FOut;
    uint64_t FBits = 0;
    size_t FLimit, FPos = 0;
    uint64_t FBuf = 0;
    int FCount = 0;
    bool FFull = false;
};

// Huffman code lengths limited to 16 bits, and the canonical codes. Returns the single symbol when fewer than two
// symbols occur (0 when none does), else -1.
template <int N> int MakeCodes(const uint32_t *Freq, uint8_t *Len, uint16_t *Code) {
    std::array<int, N> Sym{};
    int Used = 0;
    for (int S = 0; S < N; ++S) {
        Len[S] = 0;
        if (Freq[S]) Sym[Used++] = S;
    }
    if (Used < 2) return Used ? Sym[0] : 0;
    // Rarest first; ties by symbol so that the result does not depend on the sort.
    std::sort(Sym.begin(), Sym.begin() + Used,
              [&](int A, int B) { return Freq[A] != Freq[B] ? Freq[A] < Freq[B] : A < B; });
    // Two-queue Huffman over the sorted leaves: depths of the leaves from the parent links.
    std::array<uint64_t, 2 * N> W{};
    std::array<int, 2 * N> Parent{};
    for (int I = 0; I < Used; ++I)
        W[I] = Freq[Sym[I]];
    int Leaf = 0, Node = Used, NodeNext = Used;
    auto TakeSmallest = [&]() {
        if (Leaf < Used && (Node >= NodeNext || W[Leaf] <= W[Node])) return Leaf++;
        return Node++;
    };
    for (int K = 0; K < Used - 1; ++K) {
        const int A = TakeSmallest(), B = TakeSmallest();
        W[NodeNext] = W[A] + W[B];
        Parent[A] = Parent[B] = NodeNext++;
    }
    const int Root = NodeNext - 1;
    std::array<int, 2 * N> Depth{};
    std::array<uint32_t, kMaxCodeLen + 1> LenCount{};
    for (int I = Root - 1; I >= 0; --I) {
        Depth[I] = Depth[Parent[I]] + 1;
        if (I < Used) ++LenCount[std::min(Depth[I], kMaxCodeLen)];
    }
    // Clamping to 16 bits overfills the code space: move codes down until it fits exactly.
    uint32_t Space = 0;
    for (int L = 1; L <= kMaxCodeLen; ++L)
        Space += LenCount[L] << (kMaxCodeLen - L);
    while (Space != (1u << kMaxCodeLen)) {
        --LenCount[kMaxCodeLen];
        for (int L = kMaxCodeLen - 1; L > 0; --L) {
            if (LenCount[L]) {
                --LenCount[L];
                LenCount[L + 1] += 2;
                break;
            }
        }
        --Space;
    }
    // The longest codes go to the rarest symbols.
    int Next = 0;
    for (int L = kMaxCodeLen; L > 0; --L)
        for (uint32_t K = 0; K < LenCount[L]; ++K)
            Len[Sym[Next++]] = static_cast<uint8_t>(L);
    std::array<uint16_t, kMaxCodeLen + 2> Start{};
    for (int L = 1; L <= kMaxCodeLen; ++L) {
        uint32_t Count = 0;
        for (int S = 0; S < N; ++S)
            Count += Len[S] == L;
        Start[L + 1] = static_cast<uint16_t>((Start[L] + Count) << 1);
    }
    for (int S = 0; S < N; ++S)
        if (Len[S]) Code[S] = Start[Len[S]]++;
    return -1;
}

// The encoder. The fast parse is one-step lazy matching. The best parse is cost-based: in each block every position's
// matches (the nearest one of each length) are found once, and a shortest path over the positions picks literals and
// matches by their prices in bits. The first path is priced with the codes of the block before (or an estimate), the
// next with the codes the path before produced, so that the block's codes and its parse agree; then the block is cut
// in halves while two blocks take fewer bits than one, and each part is parsed again with prices of its own.
class TEncoder {
public:
    // Input bytes per block: at most 65,535 symbols, the most a block header can count.
    static constexpr size_t kBlockSize = 65535;

    void Run(const unsigned char *In, size_t Size, size_t Start, size_t End, TLzhParse Parse, TBitWriter &W);

private:
    static constexpr int kHashBits = 15;
    // Candidates looked at per position. The fast parse looks at fewer: a quarter of the chain costs its saves
    // about 0.1-0.2 % of size and a sixth of their time.
    static constexpr int kBestChain = 256, kFastChain = 64;
    // A match this long is taken as it is, and the positions it covers are not searched: long repeats cost little
    // either way, and searching them is what would make the parse slow.
    static constexpr size_t kNiceLength = 128;
    static constexpr int kPasses = 2;
    // Parts of a block are at least this long, and made by halving at most this often.
    static constexpr size_t kMinSplit = 2048;
    static constexpr int kSplitDepth = 5;
    // The price of a symbol the codes do not have yet: dear, but not out of reach.
    static constexpr uint32_t kUnusedPrice = 12;

    uint32_t Hash(size_t Pos) const {
        return ((FIn[Pos] << 10) ^ (FIn[Pos + 1] << 5) ^ FIn[Pos + 2]) & ((1u << kHashBits) - 1);
    }
    void Insert(size_t Pos);
    size_t FindMatches(size_t Pos, size_t MaxLen);
    void FindBlockMatches(size_t Start, size_t End);
    void LazyParse(size_t Start, size_t End);
    void EstimatePrices(size_t Start, size_t End);
    void PricesFromCodes();
    void ShortestPath(size_t Start, size_t A, size_t B);
    void ParseBlock(size_t Start, size_t End);
    void SplitBlock(size_t A, size_t B, size_t SA, size_t SB, int Depth);
    void PricesFromCounts();
    uint64_t BlockBits(size_t Symbols);
    void WriteHeader(size_t Symbols, int &CSingle, int &PSingle);
    void CountSymbols();
    void SendBlock();
    void CountSymbols(const std::vector<uint32_t> &Symbols, size_t SA, size_t SB);
    void CountTFreq();
    void WritePtLen(int N, int NBits, int Special);
    void WriteCLen();
    void EncodeC(uint32_t C) { FW->Put(FCLen[C], FCCode[C]); }
    void EncodeP(uint32_t P);

    const unsigned char *FIn = nullptr;
    size_t FSize = 0;
    TBitWriter *FW = nullptr;
    std::array<int32_t, 1u << kHashBits> FHead{};
    std::array<int32_t, kDicSize> FPrev{};

    // Per position of the block: the index of its first match in FMatches (one more entry at the end). A match is
    // length << 16 | distance, lengths rising.
    std::vector<uint32_t> FMatchFirst, FMatches;
    // Per position of the block: the fewest bits that reach it << 32 | the last step taken (0 a literal, else a match).
    std::vector<uint64_t> FNode;
    // The block's symbols in order: code | distance << 16; where each starts in the block.
    std::vector<uint32_t> FSymbols, FSymbolAt, FWhole;
    // The parts of the block coded as blocks of their own: their starts in the block, and its end.
    std::vector<size_t> FCuts;
    std::array<uint32_t, NC> FCPrice{};
    std::array<uint32_t, NP> FPPrice{};

    std::array<uint32_t, NC> FCFreq{};
    std::array<uint32_t, NP> FPFreq{};
    std::array<uint32_t, NT> FTFreq{};
    uint8_t FCLen[NC]{}, FPtLen[NT]{}, FPLen[NP]{};
    uint16_t FCCode[NC]{}, FPtCode[NT]{};
    bool FHavePrices = false;
    int FMaxChain = kBestChain;
};

uint32_t DistanceClass(uint32_t Dist) {
    return static_cast<uint32_t>(std::bit_width(Dist));
}

// The length of the common start of A and B, at most Max.
size_t CommonLength(const unsigned char *A, const unsigned char *B, size_t Max) {
    size_t L = 0;
    for (; L + 8 <= Max; L += 8) {
        uint64_t X, Y;
        std::memcpy(&X, A + L, 8);
        std::memcpy(&Y, B + L, 8);
        if (X != Y) return L + static_cast<size_t>(std::countr_zero(X ^ Y) >> 3);
    }
    while (L < Max && A[L] == B[L])
        ++L;
    return L;
}

// A code of one symbol takes no bits; for pricing it counts as a code of one bit, so that it is not priced unused.
void KeepSingle(int Single, uint8_t *Len) {
    if (Single >= 0) Len[Single] = 1;
}

void TEncoder::Insert(size_t Pos) {
    if (Pos + 3 > FSize) return;
    const uint32_t H = Hash(Pos);
    FPrev[Pos & (kDicSize - 1)] = FHead[H];
    FHead[H] = static_cast<int32_t>(Pos);
}

// Appends the nearest earlier match of each length that a nearer one does not reach, at most MaxLen long and within
// the window, to FMatches. Returns the longest length (0 when there is no match of 3 bytes).
size_t TEncoder::FindMatches(size_t Pos, size_t MaxLen) {
    if (MaxLen < kThreshold || Pos + 3 > FSize) return 0;
    size_t Best = kThreshold - 1;
    int32_t Cand = FHead[Hash(Pos)];
    const unsigned char *Cur = FIn + Pos;
    for (int Chain = 0; Cand >= 0 && Chain < FMaxChain; ++Chain) {
        const size_t C = static_cast<size_t>(Cand);
        if (C >= Pos || Pos - C > kDicSize) break;
        const unsigned char *M = FIn + C;
        if (M[Best] == Cur[Best] && M[0] == Cur[0]) {
            const size_t L = CommonLength(M, Cur, MaxLen);
            if (L > Best) {
                Best = L;
                FMatches.push_back(static_cast<uint32_t>(L << 16 | (Pos - C - 1)));
                if (L == MaxLen) break;
            }
        }
        const int32_t Next = FPrev[C & (kDicSize - 1)];
        if (Next >= Cand) break; // the slot was reused by a newer position
        Cand = Next;
    }
    return Best >= kThreshold ? Best : 0;
}

void TEncoder::FindBlockMatches(size_t Start, size_t End) {
    FMatches.clear();
    FMatchFirst.resize(End - Start + 1);
    size_t Skip = Start;
    for (size_t Pos = Start; Pos < End; ++Pos) {
        FMatchFirst[Pos - Start] = static_cast<uint32_t>(FMatches.size());
        if (Pos >= Skip) {
            // Matches end with the block, so that the next block's parse starts where this one's ends.
            const size_t Longest = FindMatches(Pos, std::min<size_t>(kMaxMatch, End - Pos));
            if (Longest >= kNiceLength) Skip = Pos + Longest;
        }
        Insert(Pos);
    }
    FMatchFirst[End - Start] = static_cast<uint32_t>(FMatches.size());
}

// Prices for a first block: literals by their share of the block, matches by a rough guess of their codes.
void TEncoder::EstimatePrices(size_t Start, size_t End) {
    std::array<uint32_t, 256> Count{};
    for (size_t Pos = Start; Pos < End; ++Pos)
        ++Count[FIn[Pos]];
    const double Total = static_cast<double>(End - Start);
    for (int C = 0; C < 256; ++C) {
        const double Bits = Count[C] ? std::log2(Total / Count[C]) : kUnusedPrice;
        FCPrice[C] = static_cast<uint32_t>(std::clamp(std::lround(Bits), 1L, 16L));
    }
    for (int L = kThreshold; L <= kMaxMatch; ++L)
        FCPrice[L + 256 - kThreshold] = 5 + 2 * static_cast<uint32_t>(std::log2(L - kThreshold + 1));
    for (uint32_t P = 0; P < NP; ++P)
        FPPrice[P] = 3 + (P > 1 ? P - 1 : 0);
}

void TEncoder::PricesFromCodes() {
    for (int C = 0; C < NC; ++C)
        FCPrice[C] = FCLen[C] ? FCLen[C] : kUnusedPrice;
    for (uint32_t P = 0; P < NP; ++P)
        FPPrice[P] = (FPLen[P] ? FPLen[P] : kUnusedPrice) + (P > 1 ? P - 1 : 0);
}

// The cheapest parse of the positions A..B of the block that starts at Start, into FSymbols.
void TEncoder::ShortestPath(size_t Start, size_t A, size_t B) {
    const size_t N = B - A;
    // Price in the high half, the step in the low: the smaller node is the cheaper one. Ties go to a literal, then to
    // the longer match.
    FNode.assign(N + 1, UINT64_MAX);
    FNode[0] = 0;
    for (size_t I = 0; I < N; ++I) {
        const uint64_t Base = FNode[I] >> 32;
        uint64_t *const Node = FNode.data() + I;
        Node[1] = std::min(Node[1], (Base + FCPrice[FIn[Start + A + I]]) << 32);
        const uint32_t Room = static_cast<uint32_t>(std::min<size_t>(N - I, kMaxMatch));
        uint32_t From = kThreshold;
        for (uint32_t K = FMatchFirst[A + I]; K < FMatchFirst[A + I + 1] && From <= Room; ++K) {
            const uint32_t M = FMatches[K], Len = std::min(M >> 16, Room), Dist = M & 0xFFFF;
            const uint64_t Head = Base + FPPrice[DistanceClass(Dist)];
            for (uint32_t L = From; L <= Len; ++L)
                Node[L] =
                    std::min(Node[L], (Head + FCPrice[L + 256 - kThreshold]) << 32 | (kMaxMatch + 1 - L) << 16 | Dist);
            From = Len + 1;
        }
    }
    // Back from the end, then in order.
    FSymbols.clear();
    for (size_t I = N; I > 0;) {
        const uint32_t S = static_cast<uint32_t>(FNode[I]);
        if (S == 0) {
            FSymbols.push_back(FIn[Start + A + --I]);
        } else {
            const uint32_t Len = kMaxMatch + 1 - (S >> 16);
            FSymbols.push_back((Len + 256 - kThreshold) | (S & 0xFFFF) << 16);
            I -= Len;
        }
    }
    std::reverse(FSymbols.begin(), FSymbols.end());
}

void TEncoder::CountSymbols(const std::vector<uint32_t> &Symbols, size_t SA, size_t SB) {
    FCFreq.fill(0);
    FPFreq.fill(0);
    for (size_t K = SA; K < SB; ++K) {
        const uint32_t S = Symbols[K];
        ++FCFreq[S & 0xFFFF];
        if ((S & 0xFFFF) >= 256) ++FPFreq[DistanceClass(S >> 16)];
    }
}

void TEncoder::CountSymbols() {
    CountSymbols(FSymbols, 0, FSymbols.size());
}

// Prices from the codes the counted symbols would get.
void TEncoder::PricesFromCounts() {
    uint16_t Codes[NC];
    KeepSingle(MakeCodes<NC>(FCFreq.data(), FCLen, Codes), FCLen);
    KeepSingle(MakeCodes<NP>(FPFreq.data(), FPLen, Codes), FPLen);
    PricesFromCodes();
}

void TEncoder::CountTFreq() {
    FTFreq.fill(0);
    int N = NC;
    while (N > 0 && FCLen[N - 1] == 0)
        --N;
    for (int I = 0; I < N;) {
        const int K = FCLen[I++];
        if (K) {
            ++FTFreq[static_cast<size_t>(K + 2)];
            continue;
        }
        int Count = 1;
        while (I < N && FCLen[I] == 0)
            ++I, ++Count;
        if (Count <= 2)
            FTFreq[0] += static_cast<uint32_t>(Count);
        else if (Count <= 18)
            ++FTFreq[1];
        else if (Count == 19)
            ++FTFreq[0], ++FTFreq[1];
        else
            ++FTFreq[2];
    }
}

void TEncoder::WritePtLen(int N, int NBits, int Special) {
    while (N > 0 && FPtLen[N - 1] == 0)
        --N;
    FW->Put(NBits, static_cast<uint32_t>(N));
    for (int I = 0; I < N;) {
        const int K = FPtLen[I++];
        if (K <= 6)
            FW->Put(3, static_cast<uint32_t>(K));
        else
            FW->Put(K - 3, (1u << (K - 3)) - 2); // 7 as 111, then one 1 bit per step above it and a 0
        if (I == Special) {
            while (I < 6 && FPtLen[I] == 0)
                ++I;
            FW->Put(2, static_cast<uint32_t>(I - 3));
        }
    }
}

void TEncoder::WriteCLen() {
    int N = NC;
    while (N > 0 && FCLen[N - 1] == 0)
        --N;
    FW->Put(CBIT, static_cast<uint32_t>(N));
    for (int I = 0; I < N;) {
        const int K = FCLen[I++];
        if (K) {
            FW->Put(FPtLen[K + 2], FPtCode[K + 2]);
            continue;
        }
        int Count = 1;
        while (I < N && FCLen[I] == 0)
            ++I, ++Count;
        if (Count <= 2) {
            for (int J = 0; J < Count; ++J)
                FW->Put(FPtLen[0], FPtCode[0]);
        } else if (Count <= 18) {
            FW->Put(FPtLen[1], FPtCode[1]);
            FW->Put(4, static_cast<uint32_t>(Count - 3));
        } else if (Count == 19) {
            FW->Put(FPtLen[0], FPtCode[0]);
            FW->Put(FPtLen[1], FPtCode[1]);
            FW->Put(4, 15);
        } else {
            FW->Put(FPtLen[2], FPtCode[2]);
            FW->Put(CBIT, static_cast<uint32_t>(Count - 20));
        }
    }
}

void TEncoder::EncodeP(uint32_t P) {
    const uint32_t Class = DistanceClass(P);
    FW->Put(FPtLen[Class], FPtCode[Class]);
    if (Class > 1) FW->Put(static_cast<int>(Class) - 1, P);
}

// Makes the codes of the counted symbols and writes the block's header.
void TEncoder::WriteHeader(size_t Symbols, int &CSingle, int &PSingle) {
    CSingle = MakeCodes<NC>(FCFreq.data(), FCLen, FCCode);
    FW->Put(16, static_cast<uint32_t>(Symbols));
    if (CSingle < 0) {
        CountTFreq();
        const int TSingle = MakeCodes<NT>(FTFreq.data(), FPtLen, FPtCode);
        if (TSingle < 0) {
            WritePtLen(NT, TBIT, 3);
        } else {
            FW->Put(TBIT, 0);
            FW->Put(TBIT, static_cast<uint32_t>(TSingle));
        }
        WriteCLen();
    } else {
        FW->Put(TBIT, 0);
        FW->Put(TBIT, 0);
        FW->Put(CBIT, 0);
        FW->Put(CBIT, static_cast<uint32_t>(CSingle));
    }
    PSingle = MakeCodes<NP>(FPFreq.data(), FPtLen, FPtCode);
    if (PSingle < 0) {
        WritePtLen(NP, PBIT, -1);
    } else {
        FW->Put(PBIT, 0);
        FW->Put(PBIT, static_cast<uint32_t>(PSingle));
    }
}

// The bits of a block of the counted symbols, its header included.
uint64_t TEncoder::BlockBits(size_t Symbols) {
    TBitWriter Counter;
    TBitWriter *const Out = std::exchange(FW, &Counter);
    int CSingle, PSingle;
    WriteHeader(Symbols, CSingle, PSingle);
    FW = Out;
    uint64_t Bits = Counter.Bits();
    for (int C = 0; C < NC; ++C)
        Bits += uint64_t{FCFreq[C]} * FCLen[C];
    for (uint32_t P = 0; P < NP; ++P)
        Bits += uint64_t{FPFreq[P]} * (FPtLen[P] + (P > 1 ? P - 1 : 0));
    return Bits;
}

// Codes FSymbols as one block.
void TEncoder::SendBlock() {
    if (FSymbols.empty()) return;
    CountSymbols();
    int CSingle, PSingle;
    WriteHeader(FSymbols.size(), CSingle, PSingle);
    for (const uint32_t S : FSymbols) {
        if (FW->Full()) break;
        EncodeC(S & 0xFFFF);
        if ((S & 0xFFFF) >= 256) EncodeP(S >> 16);
    }
    // The next block starts from these codes' prices.
    std::copy_n(FPtLen, NP, FPLen);
    KeepSingle(CSingle, FCLen);
    KeepSingle(PSingle, FPLen);
    PricesFromCodes();
    FHavePrices = true;
}

// Cuts the parse of the positions A..B (symbols SA..SB) in halves while two blocks would take fewer bits than one.
void TEncoder::SplitBlock(size_t A, size_t B, size_t SA, size_t SB, int Depth) {
    FCuts.push_back(A);
    if (Depth == 0 || B - A < 2 * kMinSplit) return;
    const size_t SM = static_cast<size_t>(
        std::lower_bound(FSymbolAt.begin() + SA, FSymbolAt.begin() + SB, static_cast<uint32_t>((A + B) / 2)) -
        FSymbolAt.begin());
    if (SM <= SA || SM >= SB) return;
    CountSymbols(FSymbols, SA, SB);
    const uint64_t Whole = BlockBits(SB - SA);
    CountSymbols(FSymbols, SA, SM);
    const uint64_t Left = BlockBits(SM - SA);
    CountSymbols(FSymbols, SM, SB);
    const uint64_t Right = BlockBits(SB - SM);
    if (Left + Right >= Whole) return;
    FCuts.pop_back();
    const size_t M = FSymbolAt[SM];
    SplitBlock(A, M, SA, SM, Depth - 1);
    SplitBlock(M, B, SM, SB, Depth - 1);
}

// The cost-based parse of one stretch of the input, coded in one or more blocks.
void TEncoder::ParseBlock(size_t Start, size_t End) {
    const size_t N = End - Start;
    FindBlockMatches(Start, End);
    if (!FHavePrices) EstimatePrices(Start, End);
    for (int Pass = 0; Pass < kPasses; ++Pass) {
        if (Pass > 0) PricesFromCounts();
        ShortestPath(Start, 0, N);
        CountSymbols();
    }
    FSymbolAt.resize(FSymbols.size());
    for (size_t K = 0, At = 0; K < FSymbols.size(); ++K) {
        FSymbolAt[K] = static_cast<uint32_t>(At);
        const uint32_t C = FSymbols[K] & 0xFFFF;
        At += C < 256 ? 1 : C - (256 - kThreshold);
    }
    FCuts.clear();
    SplitBlock(0, N, 0, FSymbols.size(), kSplitDepth);
    if (FCuts.size() == 1) {
        SendBlock();
        return;
    }
    FCuts.push_back(N);
    FWhole.swap(FSymbols);
    // Each part parsed again with prices of its own.
    for (size_t K = 0; K + 1 < FCuts.size() && !FW->Full(); ++K) {
        const size_t A = FCuts[K], B = FCuts[K + 1];
        const size_t SA = static_cast<size_t>(
            std::lower_bound(FSymbolAt.begin(), FSymbolAt.end(), static_cast<uint32_t>(A)) - FSymbolAt.begin());
        const size_t SB = static_cast<size_t>(
            std::lower_bound(FSymbolAt.begin(), FSymbolAt.end(), static_cast<uint32_t>(B)) - FSymbolAt.begin());
        CountSymbols(FWhole, SA, SB);
        PricesFromCounts();
        ShortestPath(Start, A, B);
        SendBlock();
    }
}

// One-step lazy matching: a match is taken only when the next position does not start a longer one.
void TEncoder::LazyParse(size_t Start, size_t End) {
    FSymbols.clear();
    size_t Pos = Start, MatchLen = 0, MatchDist = 0;
    auto Find = [&](size_t At) {
        MatchLen = 0;
        if (At < End) {
            FMatches.clear();
            MatchLen = FindMatches(At, std::min<size_t>(kMaxMatch, End - At));
            MatchDist = MatchLen ? FMatches.back() & 0xFFFF : 0;
            Insert(At);
        }
    };
    Find(Pos);
    while (Pos < End) {
        const size_t LastLen = MatchLen, LastDist = MatchDist;
        Find(++Pos);
        if (MatchLen > LastLen || LastLen < kThreshold) {
            FSymbols.push_back(FIn[Pos - 1]);
            continue;
        }
        FSymbols.push_back(static_cast<uint32_t>((LastLen + 256 - kThreshold) | LastDist << 16));
        // Skip the rest of the match, keeping the positions in the hash chains.
        const size_t MatchEnd = Pos - 1 + LastLen;
        while (++Pos < MatchEnd)
            Insert(Pos);
        Find(Pos);
    }
}

// Codes the blocks of In[Start..End) into W, the window primed with the input before Start: a part coded this way
// reads on from the part before it, wherever that was coded.
void TEncoder::Run(const unsigned char *In, size_t Size, size_t Start, size_t End, TLzhParse Parse, TBitWriter &W) {
    FIn = In;
    FSize = Size;
    FW = &W;
    FMaxChain = Parse == TLzhParse::Best ? kBestChain : kFastChain;
    FHead.fill(-1);
    FPrev.fill(-1);
    for (size_t Pos = Start > kDicSize ? Start - kDicSize : 0; Pos < Start; ++Pos)
        Insert(Pos);
    FHavePrices = false;
    for (size_t At = Start; At < End && !W.Full(); At += kBlockSize) {
        const size_t BlockEnd = std::min(End, At + kBlockSize);
        if (Parse == TLzhParse::Best) {
            ParseBlock(At, BlockEnd);
        } else {
            LazyParse(At, BlockEnd);
            SendBlock();
        }
    }
}

TEncoder Encoder;

// Parts of this many blocks are coded on threads of their own. The parts do not depend on the number of threads, so
// neither does the stream.
constexpr size_t kPartSize = 4 * TEncoder::kBlockSize;

// The parts of a large input, each coded on its own and then joined bit by bit.
bool EncodeInParts(const unsigned char *In, size_t Size, TLzhParse Parse, TBitWriter &W) {
    const size_t Parts = (Size + kPartSize - 1) / kPartSize;
    // Room for the worst a part can take (a literal of 16 bits per byte, and the block headers): a full part is an
    // error, not a guess.
    const size_t Room = 2 * kPartSize + 8192;
    std::vector<std::vector<unsigned char>> Bytes(Parts);
    std::vector<std::unique_ptr<TBitWriter>> Writers(Parts);
    std::atomic<size_t> Next{0};
    std::atomic<bool> Failed{false};
    auto Work = [&] {
        try {
            auto Coder = std::make_unique<TEncoder>();
            for (size_t K; !Failed && (K = Next++) < Parts;) {
                Bytes[K].resize(Room);
                Writers[K] = std::make_unique<TBitWriter>(Bytes[K].data(), Room);
                const size_t Start = K * kPartSize;
                Coder->Run(In, Size, Start, std::min(Size, Start + kPartSize), Parse, *Writers[K]);
                if (Writers[K]->Full()) Failed = true;
            }
        } catch (const std::bad_alloc &) {
            Failed = true;
        }
    };
    // Joined on every way out, an exception included.
    std::vector<std::jthread> Threads;
    const size_t Wanted = std::min<size_t>(Parts, std::max(1u, std::thread::hardware_concurrency()));
    Threads.reserve(Wanted);
    for (size_t T = 1; T < Wanted; ++T) {
        try {
            Threads.emplace_back(Work);
        } catch (const std::system_error &) {
            break; // fewer threads do the same work
        }
    }
    Work();
    Threads.clear();
    if (Failed) return false;
    for (const auto &Part : Writers)
        W.Append(*Part);
    return true;
}

} // namespace

bool LzhEncode(const void *Source, size_t Size, void *Dest, size_t Limit, size_t &PackedSize, TLzhParse Parse) {
    PackedSize = 0;
    const auto *In = static_cast<const unsigned char *>(Source);
    TBitWriter W(static_cast<unsigned char *>(Dest), Limit);
    try {
        if (Size <= kPartSize)
            Encoder.Run(In, Size, 0, Size, Parse, W);
        else if (!EncodeInParts(In, Size, Parse, W))
            return false;
    } catch (const std::bad_alloc &) {
        return false; // the caller stores the bytes as they are
    }
    W.Put(7, 0);
    if (W.Full()) return false;
    PackedSize = W.Size();
    return true;
}
