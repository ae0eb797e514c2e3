#include "foundation/lzh.h"

#include <algorithm>
#include <array>
#include <cstring>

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

TDecoder Decoder;

} // namespace

bool LzhDecode(const void *Source, size_t PackedSize, void *Dest, size_t Size) {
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

    void Put(int N, uint32_t V) {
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

private:
    unsigned char *FOut;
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

class TEncoder {
public:
    bool Run(const unsigned char *In, size_t Size, unsigned char *Dest, size_t Limit, size_t &Packed);

private:
    static constexpr int kHashBits = 15;
    static constexpr int kMaxChain = 256;
    static constexpr size_t kBufSize = 16384;

    uint32_t Hash(size_t Pos) const {
        return ((FIn[Pos] << 10) ^ (FIn[Pos + 1] << 5) ^ FIn[Pos + 2]) & ((1u << kHashBits) - 1);
    }
    void Insert(size_t Pos);
    void FindMatch(size_t Pos, size_t &Len, size_t &Dist);
    void Output(uint32_t C, uint32_t Dist);
    void SendBlock();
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

    std::array<unsigned char, kBufSize> FBuf{};
    size_t FBufPos = 0, FFlagPos = 0;
    uint32_t FMask = 0;
    uint32_t FSymbols = 0;
    std::array<uint32_t, NC> FCFreq{};
    std::array<uint32_t, NP> FPFreq{};
    std::array<uint32_t, NT> FTFreq{};
    uint8_t FCLen[NC]{}, FPtLen[NT]{};
    uint16_t FCCode[NC]{}, FPtCode[NT]{};
};

void TEncoder::Insert(size_t Pos) {
    if (Pos + 3 > FSize) return;
    const uint32_t H = Hash(Pos);
    FPrev[Pos & (kDicSize - 1)] = FHead[H];
    FHead[H] = static_cast<int32_t>(Pos);
}

// Longest earlier match at Pos within the window (the nearest of equal length), at most 256 and the rest of the
// input; Len 0 when there is none of 3 bytes.
void TEncoder::FindMatch(size_t Pos, size_t &Len, size_t &Dist) {
    Len = 0;
    Dist = 0;
    const size_t MaxLen = std::min<size_t>(kMaxMatch, FSize - Pos);
    if (MaxLen < kThreshold) return;
    int32_t Cand = FHead[Hash(Pos)];
    const unsigned char *Cur = FIn + Pos;
    for (int Chain = 0; Cand >= 0 && Chain < kMaxChain; ++Chain) {
        const size_t C = static_cast<size_t>(Cand);
        if (C >= Pos || Pos - C > kDicSize) break;
        const unsigned char *M = FIn + C;
        if (M[Len] == Cur[Len] && M[0] == Cur[0]) {
            size_t L = 0;
            while (L < MaxLen && M[L] == Cur[L])
                ++L;
            if (L > Len) {
                Len = L;
                Dist = Pos - C - 1;
                if (L == MaxLen) break;
            }
        }
        const int32_t Next = FPrev[C & (kDicSize - 1)];
        if (Next >= Cand) break; // the slot was reused by a newer position
        Cand = Next;
    }
    if (Len < kThreshold) Len = 0;
}

void TEncoder::Output(uint32_t C, uint32_t Dist) {
    if ((FMask >>= 1) == 0) {
        FMask = 0x80;
        if (FBufPos >= kBufSize - 3 * 8) {
            SendBlock();
            if (FW->Full()) return;
            FBufPos = 0;
        }
        FFlagPos = FBufPos++;
        FBuf[FFlagPos] = 0;
    }
    FBuf[FBufPos++] = static_cast<unsigned char>(C);
    ++FCFreq[C];
    ++FSymbols;
    if (C >= 256) {
        FBuf[FFlagPos] |= static_cast<unsigned char>(FMask);
        FBuf[FBufPos++] = static_cast<unsigned char>(Dist >> 8);
        FBuf[FBufPos++] = static_cast<unsigned char>(Dist);
        int Class = 0;
        for (uint32_t Q = Dist; Q; Q >>= 1)
            ++Class;
        ++FPFreq[static_cast<size_t>(Class)];
    }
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
    uint32_t Class = 0;
    for (uint32_t Q = P; Q; Q >>= 1)
        ++Class;
    FW->Put(FPtLen[Class], FPtCode[Class]);
    if (Class > 1) FW->Put(static_cast<int>(Class) - 1, P);
}

void TEncoder::SendBlock() {
    if (FSymbols == 0) return;
    const int CSingle = MakeCodes<NC>(FCFreq.data(), FCLen, FCCode);
    FW->Put(16, FSymbols);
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
    const int PSingle = MakeCodes<NP>(FPFreq.data(), FPtLen, FPtCode);
    if (PSingle < 0) {
        WritePtLen(NP, PBIT, -1);
    } else {
        FW->Put(PBIT, 0);
        FW->Put(PBIT, static_cast<uint32_t>(PSingle));
    }
    // The symbols: a flag byte before each group of eight, one byte per literal, three per match.
    uint32_t Flags = 0;
    for (size_t I = 0, K = 0; I < FSymbols && !FW->Full(); ++I) {
        if (I % 8 == 0)
            Flags = FBuf[K++];
        else
            Flags <<= 1;
        if (Flags & 0x80) {
            EncodeC(FBuf[K++] + 256u);
            EncodeP((uint32_t{FBuf[K]} << 8) | FBuf[K + 1]);
            K += 2;
        } else {
            EncodeC(FBuf[K++]);
        }
    }
    FCFreq.fill(0);
    FPFreq.fill(0);
    FSymbols = 0;
}

bool TEncoder::Run(const unsigned char *In, size_t Size, unsigned char *Dest, size_t Limit, size_t &Packed) {
    TBitWriter W(Dest, Limit);
    FIn = In;
    FSize = Size;
    FW = &W;
    FHead.fill(-1);
    FPrev.fill(-1);
    FBufPos = FFlagPos = 0;
    FMask = 0;
    FSymbols = 0;
    FCFreq.fill(0);
    FPFreq.fill(0);

    // One-step lazy matching: a match is sent only when the next position does not start a longer one.
    size_t Pos = 0, MatchLen = 0, MatchDist = 0;
    if (Size) {
        FindMatch(0, MatchLen, MatchDist);
        Insert(0);
    }
    while (Pos < Size && !W.Full()) {
        const size_t LastLen = MatchLen, LastDist = MatchDist;
        ++Pos;
        if (Pos < Size) {
            FindMatch(Pos, MatchLen, MatchDist);
            Insert(Pos);
        } else {
            MatchLen = 0;
        }
        if (MatchLen > LastLen || LastLen < kThreshold) {
            Output(In[Pos - 1], 0);
            continue;
        }
        Output(static_cast<uint32_t>(LastLen + 256 - kThreshold), static_cast<uint32_t>(LastDist));
        // Skip the rest of the match, keeping the positions in the hash chains.
        const size_t End = Pos - 1 + LastLen;
        while (++Pos < End)
            Insert(Pos);
        if (Pos < Size) {
            FindMatch(Pos, MatchLen, MatchDist);
            Insert(Pos);
        } else {
            MatchLen = 0;
        }
    }
    SendBlock();
    W.Put(7, 0);
    if (W.Full()) return false;
    Packed = W.Size();
    return true;
}

TEncoder Encoder;

} // namespace

bool LzhEncode(const void *Source, size_t Size, void *Dest, size_t Limit, size_t &PackedSize) {
    PackedSize = 0;
    return Encoder.Run(static_cast<const unsigned char *>(Source), Size, static_cast<unsigned char *>(Dest), Limit,
                       PackedSize);
}
