/*
 * Tests the compressor and decompressor in three ways: round trips through both, hand-made bit
 * streams that reach single branches of the decoder, and exchange with an independent
 * implementation in both directions. Encode and Decode wrap the calls with buffers sized for
 * checking, while StreamBuilder writes block headers field by field. Refused input must set
 * LastError to one of two messages, so ClearError runs before those decodes. ReadArchive and
 * ExpectLhasaReads read and write the same archive header, so a change to its layout touches both.
 */
#include "foundation/lzh.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/last_error.h"
#include "foundation/text.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFixture(const std::string &Name) {
    std::ifstream F(std::string(MANDOLO_TEST_DATA) + "/foundation/" + Name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(F), {});
}

// Returns nothing when the result does not fit in Limit, so a caller must tell a refusal from
// empty input itself.
Bytes Encode(const Bytes &In, size_t Limit, TLzhParse Parse = TLzhParse::Best) {
    Bytes Out(Limit + 16);
    size_t Packed = 0;
    if (!LzhEncode(In.data(), In.size(), Out.data(), Limit, Packed, Parse)) return {};
    Out.resize(Packed);
    return Out;
}

// Decodes with an exact-size output buffer, so that any write past it shows under the sanitizers.
bool Decode(const Bytes &Packed, size_t Size, Bytes &Out) {
    // The 0xEE filling makes bytes the decoder failed to write stand out in the comparison.
    Out.assign(Size, 0xEE);
    auto Src = std::make_unique<unsigned char[]>(Packed.size() + 1);
    std::copy(Packed.begin(), Packed.end(), Src.get());
    return LzhDecode(Src.get(), Packed.size(), Out.data(), Size);
}

Bytes BookText(size_t Size) {
    static const char *const Words[] = {"Erwtensoep", "boter", "kaas", "ui",     "knoflook", "peper", "zout",
                                        "bloem",      "melk",  "ei",   "suiker", "rijst",    "kip",   "prei"};
    // The fixed seed gives the same text on each run. Repeated words and line ends leave much to
    // compress, and the last line is cut to reach the exact size.
    std::mt19937 Rng(11);
    Bytes B;
    while (B.size() < Size) {
        std::string Line = std::string(Words[Rng() % 14]) + " " + Words[Rng() % 14] + "\x01" +
                           std::to_string(Rng() % 500) + "\x01g\r\n";
        B.insert(B.end(), Line.begin(), Line.end());
    }
    B.resize(Size);
    return B;
}

struct RoundTripCase {
    const char *name;
    Bytes data;
};

std::vector<RoundTripCase> RoundTripCases() {
    std::mt19937 Rng(3);
    Bytes Random(100000);
    for (auto &B : Random)
        B = static_cast<unsigned char>(Rng());
    Bytes Alphabet;
    for (int R = 0; R < 40; ++R)
        for (int C = 0; C < 256; ++C)
            Alphabet.push_back(static_cast<unsigned char>(C));
    // Text, noise and a long run in one input of 120000 bytes, so that the statistics change along
    // the way; Parts repeats it to 720000.
    Bytes Mixed = BookText(30000);
    Mixed.insert(Mixed.end(), Random.begin(), Random.begin() + 20000);
    Mixed.insert(Mixed.end(), 70000, 'z');
    // Coded in parts on several threads, and in blocks that the best parse splits where the text turns random.
    Bytes Parts;
    for (int K = 0; K < 6; ++K)
        Parts.insert(Parts.end(), Mixed.begin(), Mixed.end());
    return {
        {"Empty", {}},
        {"OneByte", {'x'}},
        {"ThreeBytes", {'a', 'b', 'c'}},
        {"Spaces", Bytes(1000, ' ')},
        {"LongRun", Bytes(1 << 20, 0)},
        {"Book", BookText(200000)},
        {"Random", Random},
        {"EveryByte", Alphabet},
        {"Mixed", Mixed},
        {"Parts", Parts},
    };
}

class LzhRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(LzhRoundTrip, DecodesToTheInput) {
    const Bytes &In = GetParam().data;
    for (const TLzhParse Parse : {TLzhParse::Fast, TLzhParse::Best}) {
        SCOPED_TRACE(Parse == TLzhParse::Best ? "best" : "fast");
        // Noise can grow when coded, so the limit leaves an eighth more plus 64 bytes: 112564 for
        // the 100000 random ones.
        const Bytes Packed = Encode(In, In.size() + In.size() / 8 + 64, Parse);
        ASSERT_TRUE(!Packed.empty() || In.empty());
        Bytes Out;
        ASSERT_TRUE(Decode(Packed, In.size(), Out)) << TextToUtf8(LastError);
        EXPECT_TRUE(Out == In);
    }
}

INSTANTIATE_TEST_SUITE_P(Lzh, LzhRoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const auto &I) { return std::string(I.param.name); });

TEST(Lzh, CompressesText) {
    const Bytes Book = BookText(200000);
    const Bytes Packed = Encode(Book, Book.size());
    EXPECT_LT(Packed.size(), Book.size() / 3);
    // The best parse pays its way on text of every size.
    for (const size_t Size : {size_t{3000}, size_t{30000}, Book.size()}) {
        const Bytes Part(Book.begin(), Book.begin() + static_cast<ptrdiff_t>(Size));
        // Whole numbers instead of a ratio: best must be more than 1% smaller. With 10000 bytes
        // from the fast parse, 9900 is just too many.
        EXPECT_LT(Encode(Part, Size).size() * 100, Encode(Part, Size, TLzhParse::Fast).size() * 99) << Size;
    }
    const Bytes Zeros(100000, 0);
    EXPECT_LT(Encode(Zeros, Zeros.size()).size(), 100u);
}

TEST(Lzh, EncoderStopsAtTheLimit) {
    std::mt19937 Rng(9);
    Bytes Random(1000);
    for (auto &B : Random)
        B = static_cast<unsigned char>(Rng());
    Bytes Out(2000);
    size_t Packed = 7;
    // Out has 2000 bytes, so it is the limit of 996 that 1000 bytes of noise run into, not the
    // buffer.
    EXPECT_FALSE(LzhEncode(Random.data(), Random.size(), Out.data(), 996, Packed));
    const Bytes Book = BookText(5000);
    EXPECT_TRUE(LzhEncode(Book.data(), Book.size(), Out.data(), 4996, Packed));
}

// Writes a stream bit by bit, most significant first, for hand-made blocks.
class StreamBuilder {
public:
    // Writes the low N bits of V, starting a new zero byte whenever FBits is a multiple of 8.
    // Put(3, 1) on an empty stream writes 001 and leaves 0x20; unused bits at the end stay 0.
    StreamBuilder &Put(int N, uint32_t V) {
        for (int I = N - 1; I >= 0; --I) {
            if (FBits % 8 == 0) FOut.push_back(0);
            if ((V >> I) & 1) FOut.back() |= static_cast<unsigned char>(0x80 >> (FBits % 8));
            ++FBits;
        }
        return *this;
    }
    const Bytes &Data() const { return FOut; }

private:
    Bytes FOut;
    size_t FBits = 0;
};

// Block header whose three alphabets each stand for one symbol (codes of 0 bits).
StreamBuilder SingleSymbolBlock(uint32_t Symbols, uint32_t C, uint32_t P) {
    StreamBuilder S;
    // A count of 0 means that the next field names the only symbol. The fields are the number of
    // coded symbols, then count and symbol for NT, NC and NP in turn, 52 bits in all.
    S.Put(16, Symbols).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, C).Put(4, 0).Put(4, P);
    return S;
}

TEST(Lzh, SingleLiteralBlockRepeatsIt) {
    Bytes Out;
    // The 300 symbols take no bits of their own, so the 7 header bytes are the whole stream.
    ASSERT_TRUE(Decode(SingleSymbolBlock(300, 'q', 0).Data(), 300, Out));
    EXPECT_EQ(Out, Bytes(300, 'q'));
}

TEST(Lzh, MatchBeforeAnyOutputYieldsSpaces) {
    // Length 5 (code 258) at distance 9: class 4 (8..15) and the 3 bits 001; 10 bytes back lies before the start.
    StreamBuilder S = SingleSymbolBlock(1, 258, 4);
    S.Put(3, 1);
    Bytes Out;
    ASSERT_TRUE(Decode(S.Data(), 5, Out));
    EXPECT_EQ(Out, Bytes(5, ' '));
}

// A block with the literal x and the length-5 code, each with a 1-bit code, coded through the NT alphabet.
StreamBuilder TwoSymbolHeader(uint32_t Symbols) {
    // A run of zeros is coded as NT symbol 2 and 9 bits holding the run less 20: 100 stands for
    // 120 and 117 for 137. NT symbol 3 means length 1. Symbol 120 is x, and its code is 0 because
    // it comes before 258, which gets 1.
    StreamBuilder S;
    S.Put(16, Symbols);
    // NT lengths [0, 0, 1, 1]: count 4, three lengths, 2 bits of extra zeros (none), the fourth length.
    S.Put(5, 4).Put(3, 0).Put(3, 0).Put(3, 1).Put(2, 0).Put(3, 1);
    // NC lengths up to symbol 258: 120 zeros, x = 1, 137 zeros, 258 = 1 (NT code 0 = symbol 2, 1 = symbol 3).
    S.Put(9, 259).Put(1, 0).Put(9, 100).Put(1, 1).Put(1, 0).Put(9, 117).Put(1, 1);
    S.Put(4, 0).Put(4, 0); // every distance is of class 0
    return S;
}

// Distance 0 is one byte back, so each copied byte becomes the source of the next: one literal and
// five copies make six.
TEST(Lzh, MatchAtDistanceZeroRepeatsTheLastByte) {
    StreamBuilder S = TwoSymbolHeader(2);
    S.Put(1, 0).Put(1, 1); // x, then length 5 at distance 0
    Bytes Out;
    ASSERT_TRUE(Decode(S.Data(), 6, Out)) << TextToUtf8(LastError);
    EXPECT_EQ(Out, Bytes(6, 'x'));
}

// The stream yields 6 bytes where 4 are expected. The match crosses the end, which has its own
// message, apart from that for bad data.
TEST(Lzh, MatchPastTheExpectedSizeOverflows) {
    StreamBuilder S = TwoSymbolHeader(2);
    S.Put(1, 0).Put(1, 1);
    Bytes Out;
    ClearError();
    EXPECT_FALSE(Decode(S.Data(), 4, Out));
    EXPECT_EQ(LastError, u"unpack buffer overflow");
}

struct BadCase {
    const char *name;
    StreamBuilder stream;
};

// Each header is sound up to one faulty field, so decoding gets as far as the check meant. Code
// lengths must fill the code space exactly: three of 1 bit take 3/2, while 1, 0 and 2 take 1/2 +
// 1/4 = 3/4. In NcZerosPastTheTable a run field of 500 means 520 zeros, more than the count of
// 500.
std::vector<BadCase> BadCases() {
    auto Block = [] { return StreamBuilder().Put(16, 10); };
    return {
        {"NtOverfull", Block().Put(5, 3).Put(3, 1).Put(3, 1).Put(3, 1).Put(2, 0)},
        {"NtUnderfull", Block().Put(5, 3).Put(3, 1).Put(3, 0).Put(3, 2).Put(2, 0)},
        {"NtAllZero", Block().Put(5, 2).Put(3, 0).Put(3, 0)},
        {"NtCountAbove19", Block().Put(5, 20)},
        {"NtSymbolOutside", Block().Put(5, 0).Put(5, 19)},
        {"NtLengthAbove16", Block().Put(5, 1).Put(16, 0xFFFF).Put(16, 0xFFFF)},
        {"NcCountAbove510", Block().Put(5, 0).Put(5, 3).Put(9, 511)},
        {"NcSymbolOutside", Block().Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 510)},
        {"NcLongCodesUnderfull", Block().Put(5, 0).Put(5, 18).Put(9, 3)},
        {"NcZerosPastTheTable", Block().Put(5, 0).Put(5, 2).Put(9, 500).Put(9, 500)},
        {"NpCountAbove14", Block().Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 65).Put(4, 15)},
        {"NpSymbolOutside", Block().Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 65).Put(4, 0).Put(4, 14)},
    };
}

class LzhBadInput : public testing::TestWithParam<BadCase> {};

TEST_P(LzhBadInput, IsRefused) {
    Bytes Out;
    ClearError();
    EXPECT_FALSE(Decode(GetParam().stream.Data(), 100, Out));
    EXPECT_EQ(LastError, u"bad decompression input data");
}

INSTANTIATE_TEST_SUITE_P(Lzh, LzhBadInput, testing::ValuesIn(BadCases()),
                         [](const auto &I) { return std::string(I.param.name); });

TEST(Lzh, TruncatedInputsAreRefused) {
    const Bytes Book = BookText(50000);
    const Bytes Packed = Encode(Book, Book.size());
    Bytes Out;
    for (size_t Cut : {size_t{0}, size_t{1}, size_t{7}, Packed.size() / 2, Packed.size() - 8}) {
        Bytes Part(Packed.begin(), Packed.begin() + static_cast<ptrdiff_t>(Cut));
        ClearError();
        EXPECT_FALSE(Decode(Part, Book.size(), Out)) << Cut;
        EXPECT_EQ(LastError, u"bad decompression input data") << Cut;
    }
    // Nothing expected from nothing is success: no header is required for a size of 0.
    EXPECT_TRUE(LzhDecode(nullptr, 0, Out.data(), 0));
}

TEST(Lzh, AStreamClaimingMoreThanItHoldsStopsAtItsEnd) {
    // One block of 300 zero-bit symbols, then nothing: the 16 MB it claims must not be produced from made-up bits.
    Bytes Out;
    ClearError();
    EXPECT_FALSE(Decode(SingleSymbolBlock(300, 'q', 0).Data(), 16u << 20, Out));
    EXPECT_EQ(LastError, u"bad decompression input data");
}

// Level-0 .lzh archive: [size][sum]-lh5-[packed][original][time][attr][level][name length][name][crc16][data]
struct LzhEntry {
    std::string name;
    Bytes packed;
    size_t original;
};

std::vector<LzhEntry> ReadArchive(const Bytes &A) {
    std::vector<LzhEntry> R;
    size_t At = 0;
    // A size byte of 0 ends the archive; the 22 bytes are the header up to and including the name
    // length.
    while (At + 22 <= A.size() && A[At] != 0) {
        const size_t HeadSize = A[At];
        // Reads 4 bytes, lowest first. The top one is widened before the shift, as a set high bit
        // would turn an int negative and then into a huge size.
        auto U32 = [&](size_t O) {
            return A[O] | A[O + 1] << 8 | A[O + 2] << 16 | static_cast<size_t>(A[O + 3]) << 24;
        };
        const size_t Packed = U32(At + 7), Original = U32(At + 11);
        const size_t NameLen = A[At + 21];
        std::string Name(A.begin() + static_cast<ptrdiff_t>(At + 22),
                         A.begin() + static_cast<ptrdiff_t>(At + 22 + NameLen));
        // The size byte leaves out itself and the checksum. A name of 8 letters gives 30, so the
        // data starts 32 bytes after At.
        const size_t Data = At + 2 + HeadSize;
        R.push_back({Name,
                     Bytes(A.begin() + static_cast<ptrdiff_t>(Data), A.begin() + static_cast<ptrdiff_t>(Data + Packed)),
                     Original});
        At = Data + Packed;
    }
    return R;
}

TEST(Lzh, DecodesStreamsOfAnIndependentEncoder) {
    const auto Entries = ReadArchive(ReadFixture("data/independent_lh5.lzh"));
    // Checked first, as an empty list would let the loop below pass without testing a thing.
    ASSERT_EQ(Entries.size(), 2u);
    for (const LzhEntry &E : Entries) {
        Bytes Out;
        ASSERT_TRUE(Decode(E.packed, E.original, Out)) << E.name;
        EXPECT_TRUE(Out == ReadFixture("data/" + E.name)) << E.name;
    }
}

// Takes each byte low bit first, starting from 0; a single byte 1 gives 0xC0C1. ExpectLhasaReads
// stores the result low byte first.
uint16_t Crc16(const Bytes &B) {
    uint16_t C = 0;
    for (unsigned char X : B) {
        C ^= X;
        for (int K = 0; K < 8; ++K)
            C = (C & 1) ? (C >> 1) ^ 0xA001 : C >> 1;
    }
    return C;
}

// Checks that lhasa unpacks In from the stream our encoder makes of it.
void ExpectLhasaReads(const Bytes &In, TLzhParse Parse) {
    const Bytes Packed = Encode(In, In.size(), Parse);
    ASSERT_FALSE(Packed.empty());
    const std::string Name = "book.txt";
    // The two zeros hold the places of size and checksum, known only when the header is complete.
    Bytes Head = {0, 0, '-', 'l', 'h', '5', '-'};
    auto Put32 = [&](size_t V) {
        for (int I = 0; I < 4; ++I)
            Head.push_back(static_cast<unsigned char>(V >> (8 * I)));
    };
    Put32(Packed.size());
    Put32(In.size());
    Put32(0x5B8E4090); // a DOS time stamp
    Head.push_back(0x20);
    Head.push_back(0);
    Head.push_back(static_cast<unsigned char>(Name.size()));
    Head.insert(Head.end(), Name.begin(), Name.end());
    const uint16_t Crc = Crc16(In);
    Head.push_back(static_cast<unsigned char>(Crc));
    Head.push_back(static_cast<unsigned char>(Crc >> 8));
    // The size goes in before the sum is taken, and neither counts the first two bytes; the sum
    // keeps only its low 8 bits.
    Head[0] = static_cast<unsigned char>(Head.size() - 2);
    unsigned Sum = 0;
    for (size_t I = 2; I < Head.size(); ++I)
        Sum += Head[I];
    Head[1] = static_cast<unsigned char>(Sum);
    const std::string Dir = testing::TempDir() + "lhasa_check";
    // Each call starts with an empty folder, so that a book.txt from an earlier call cannot pass
    // for this one's result.
    std::system(("rm -rf '" + Dir + "' && mkdir -p '" + Dir + "'").c_str());
    {
        // The inner block closes the archive before lhasa opens it; data still buffered would be
        // missing from it.
        std::ofstream F(Dir + "/ours.lzh", std::ios::binary);
        F.write(reinterpret_cast<const char *>(Head.data()), static_cast<std::streamsize>(Head.size()));
        F.write(reinterpret_cast<const char *>(Packed.data()), static_cast<std::streamsize>(Packed.size()));
        // The zero takes the place of the next header's size byte and so ends the archive.
        F.put(0);
    }
    ASSERT_EQ(std::system(("cd '" + Dir + "' && lhasa -xq ours.lzh >/dev/null 2>&1").c_str()), 0);
    std::ifstream F(Dir + "/book.txt", std::ios::binary);
    EXPECT_TRUE(Bytes(std::istreambuf_iterator<char>(F), {}) == In);
}

TEST(Lzh, AnIndependentDecoderReadsOurStreams) {
    if (std::system("command -v lhasa >/dev/null 2>&1") != 0) GTEST_SKIP() << "lhasa is not installed";
    const Bytes Book = ReadFixture("data/book.txt");
    // Large enough to be coded in parts, joined at bits that do not fall on a byte.
    Bytes Large = BookText(400000);
    Large.insert(Large.end(), Book.begin(), Book.end());
    for (const TLzhParse Parse : {TLzhParse::Fast, TLzhParse::Best}) {
        SCOPED_TRACE(Parse == TLzhParse::Best ? "best" : "fast");
        ExpectLhasaReads(Book, Parse);
        ExpectLhasaReads(Large, Parse);
    }
}

} // namespace
