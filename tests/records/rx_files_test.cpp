#include "records/rx_files.h"

#include <cstring>
#include <random>
#include <vector>

#include <sys/stat.h>

#include "foundation/crc32.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "rx_lines.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::u16string &Path) {
    TMemPtr Buf;
    size_t Size = 0;
    if (!LoadFileToMem(Buf, Size, Path)) return {};
    return Bytes(Buf.get(), Buf.get() + Size);
}

void WriteBytes(const std::u16string &Path, const Bytes &B) {
    ASSERT_TRUE(SaveMemToFile(B.data(), B.size(), Path));
}

// Where the parts of a current-layout image lie.
struct Layout {
    size_t check, body, packed;
};
Layout Parse(const Bytes &B) {
    const bool Long = B[16] & pfLongSize;
    size_t Q = 20;
    const size_t Packed =
        Long ? (B[Q] | B[Q + 1] << 8 | B[Q + 2] << 16 | size_t(B[Q + 3]) << 24) : (B[Q] | B[Q + 1] << 8);
    Q += Long ? 4 : 2;
    const uint16_t Codes = static_cast<uint16_t>(B[18] | B[19] << 8);
    for (int K = 0; K < 8; ++K) {
        static const int W[4] = {0, 1, 2, 4};
        Q += static_cast<size_t>(W[(Codes >> (2 * K)) & 3]);
    }
    return {Q, Q + 4, Packed};
}

// Recomputes the check value, so that a change reaches the parts behind it.
void Reseal(Bytes &B) {
    const Layout L = Parse(B);
    const uint32_t Body = L.packed ? Crc32(B.data() + L.body, L.packed) : 0xFFFFFFFFu;
    const uint32_t Check = Body ^ Crc32(B.data() + 17, L.check - 17);
    std::memcpy(B.data() + L.check, &Check, 4);
}

class RxFiles : public TestFolder {
protected:
    // Saves P, loads it back and checks that everything a file keeps came back.
    void RoundTrip(const TRxP &P, bool Compress, Bytes *Image = nullptr) {
        ASSERT_TRUE(RxSave(P, Path("t.rx"), Compress)) << U8(LastError);
        if (Image) *Image = ReadBytes(Path("t.rx"));
        TRxP Back;
        ASSERT_TRUE(RxLoad(Back, Path("t.rx"))) << U8(LastError);
        EXPECT_EQ(Lines(Back), Lines(P));
        EXPECT_EQ(Ids(Back), Ids(P));
        for (auto Field : {&TRxHead::rFlags})
            EXPECT_EQ(Back.Head()->*Field, P.Head()->*Field);
        for (auto Field : {&TRxHead::rRecordId, &TRxHead::rSerial, &TRxHead::rVersion, &TRxHead::rV1, &TRxHead::rV2,
                           &TRxHead::rXDataSize})
            EXPECT_EQ(Back.Head()->*Field, P.Head()->*Field);
        EXPECT_EQ(Back->rIDSize, P->rIDSize);
        EXPECT_EQ(0, std::memcmp(RxXData(Back), RxXData(P), P->rXDataSize));
        EXPECT_FALSE(Back->rModif);
        EXPECT_EQ(Back->rModifCnt, 0u);
    }
};

TEST_F(RxFiles, EmptyContainerIsThirtyBytes) {
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1, 0));
    Bytes B;
    RoundTrip(P, true, &B);
    ASSERT_EQ(B.size(), 30u);
    EXPECT_EQ(0, std::memcmp(B.data(), "Rx.2", 4));
    EXPECT_EQ(B[16], 0); // pack flags
    EXPECT_EQ(B[17], 1); // rFlags
    EXPECT_EQ(B[18], 0); // size codes: only rVersion, 4 bytes
    EXPECT_EQ(B[19], 0x0C);
    EXPECT_EQ(B[20] | B[21], 0); // packed size
    uint32_t Version;
    std::memcpy(&Version, B.data() + 22, 4);
    EXPECT_EQ(Version, P->rVersion);
    uint32_t Check;
    std::memcpy(&Check, B.data() + 26, 4);
    EXPECT_EQ(Check, ~Crc32(B.data() + 17, 9));
}

struct RoundTripCase {
    const char *name;
    uint32_t flags;
    std::vector<std::u16string> lines;
    uint32_t xdata;
};

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<std::u16string> Many, Large;
    for (int I = 0; I < 3000; ++I)
        Many.push_back(u"Gerecht " + IntStrNZ(I) +
                       u"\x01"
                       u"4\x01"
                       u"crème");
    std::mt19937 Rng(2);
    for (int I = 0; I < 2000; ++I) {
        std::u16string S(200, u' ');
        for (char16_t &C : S)
            C = static_cast<char16_t>(u'!' + Rng() % 200);
        Large.push_back(S);
    }
    return {
        {"NoIds",
         rxNoIds,
         {u"een", u"",
          u"drie\x01"
          u"3"},
         0},
        {"OneByteIds", rxIds1Serial, {u"a", u"b", u"c"}, 0},
        {"TwoByteIds", rxIds2, {u"x", u"y"}, 0},
        {"FourByteIds", rxIds4Serial, {u"Soep", u"Stoofpot"}, 0},
        {"WideText", rxIds1, {u"prijs \u20ac 3", u"gewoon"}, 0},
        {"WithXData", rxIds4, {u"regel"}, 37},
        {"OnlyXData", rxNoIds, {}, 300},
        {"ManyLines", rxIds4Serial, Many, 0},
        {"LargeBody", rxIds1, Large, 5},
        {"EmptyLines", rxIds1, {u"", u"", u""}, 0},
    };
}

class RxFileRoundTrip : public RxFiles, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RxFileRoundTrip, LoadsWhatWasSaved) {
    const RoundTripCase &C = GetParam();
    TRxP P;
    ASSERT_TRUE(RxNew(P, C.flags, 0));
    uint32_t Id = 1;
    for (const auto &L : C.lines)
        RxAddLine(P, L, (C.flags & rfSerials) ? 0 : Id++ * 77);
    ASSERT_TRUE(RxSetXDataSize(P, C.xdata));
    for (uint32_t I = 0; I < C.xdata; ++I)
        RxXData(P)[I] = static_cast<unsigned char>(I * 7);
    P->rRecordId = 3;
    P->rV1 = 0x12345;
    P->rV2 = 0xFFFFFFFF;
    for (bool Compress : {false, true}) {
        SCOPED_TRACE(Compress);
        RoundTrip(P, Compress);
    }
}

INSTANTIATE_TEST_SUITE_P(RxFiles, RxFileRoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const auto &I) { return std::string(I.param.name); });

TEST_F(RxFiles, NarrowUnlessACodeUnitNeedsTwoBytes) {
    TRxP P;
    RxAddLine(P, u"Crème brûlée", 1);
    RxAddLine(P, u"ÿ", 2);
    Bytes B;
    RoundTrip(P, false, &B);
    EXPECT_EQ(B[16] & pfWide, 0);
    RxAddLine(P, u"Ā", 3);
    RoundTrip(P, false, &B);
    EXPECT_EQ(B[16] & pfWide, pfWide);
}

TEST_F(RxFiles, SmallAndIncompressibleBodiesAreStored) {
    TRxP P;
    RxAddLine(P, u"ab", 0); // 3 bytes narrow
    Bytes B;
    RoundTrip(P, true, &B);
    EXPECT_EQ(Parse(B).packed, 3u);
    EXPECT_EQ(B[18] & 0x0C, 0); // gap 0

    TRxP R;
    std::mt19937 Rng(4);
    std::u16string S(3000, u' ');
    for (char16_t &C : S)
        C = static_cast<char16_t>(1 + Rng() % 60000);
    RxAddLine(R, S, 0);
    RoundTrip(R, true, &B);
    EXPECT_EQ(B[18] & 0x0C, 0);

    TRxP Text;
    for (int I = 0; I < 200; ++I)
        RxAddLine(Text, u"zelfde regel", 0);
    RoundTrip(Text, true, &B);
    EXPECT_NE(B[18] & 0x0C, 0);
    EXPECT_LT(B.size(), 300u);
}

TEST_F(RxFiles, DamageIsCaughtByTheCheck) {
    TRxP P;
    for (int I = 0; I < 100; ++I)
        RxAddLine(P, u"Pannenkoeken met spek " + IntStrNZ(I), 0);
    ASSERT_TRUE(RxSave(P, Path("t.rx"), true));
    const Bytes Good = ReadBytes(Path("t.rx"));
    for (size_t At : {size_t{17}, size_t{18}, size_t{21}, Good.size() / 2, Good.size() - 1}) {
        Bytes B = Good;
        B[At] ^= 0x10;
        WriteBytes(Path("bad.rx"), B);
        TRxP Back;
        EXPECT_FALSE(RxLoad(Back, Path("bad.rx"))) << At;
        EXPECT_FALSE(Back);
    }
    Bytes B = Good;
    B[Parse(Good).body + 3] ^= 1;
    WriteBytes(Path("bad.rx"), B);
    TRxP Back;
    EXPECT_FALSE(RxLoad(Back, Path("bad.rx")));
    EXPECT_EQ(U8(LastError), ".rx pack crc error  " + Path8("bad.rx"));
    // The pack-flags byte is outside the check.
    B = Good;
    B[16] ^= 0x01;
    WriteBytes(Path("flags.rx"), B);
    EXPECT_TRUE(RxLoad(Back, Path("flags.rx")));
}

TEST_F(RxFiles, MissingFiles) {
    TRxP P;
    ASSERT_TRUE(RxLoad(P, Path("nieuw.rx"), rxIds1Serial));
    EXPECT_EQ(P->rFlags, rxIds1Serial);
    EXPECT_EQ(P->rCount, 0);
    ClearError();
    EXPECT_FALSE(RxLoad(P, Path("nieuw.rx")));
    EXPECT_EQ(LastErrorCode, ecFileNotFound);
    EXPECT_EQ(U8(LastError), "file not found   " + Path8("nieuw.rx"));
    EXPECT_FALSE(P);
}

TEST_F(RxFiles, RelativeNamesLieInTheDataFolder) {
    TRxP P;
    RxAddLine(P, u"in de map", 0);
    ASSERT_TRUE(RxSave(P, Path("rel.rx"), true));
    const std::u16string Old = DataFolder;
    DataFolder = Dir;
    TRxP Back;
    EXPECT_TRUE(RxLoad(Back, u"rel.rx"));
    DataFolder = Old;
    EXPECT_EQ(Lines(Back), (std::vector<std::string>{"in de map"}));
}

TEST_F(RxFiles, ReadOnlyFilesAreNoted) {
    TRxP P;
    RxAddLine(P, u"x", 0);
    ASSERT_TRUE(RxSave(P, Path("ro.rx"), false));
    TRxP Back;
    ASSERT_TRUE(RxLoad(Back, Path("ro.rx")));
    EXPECT_FALSE(RxLoadedReadOnly);
    chmod(Path8("ro.rx").c_str(), 0444);
    ASSERT_TRUE(RxLoad(Back, Path("ro.rx")));
    EXPECT_TRUE(RxLoadedReadOnly);
}

// An older-layout image made from the values of a current one.
Bytes OldLayout(const Bytes &Current) {
    const Layout L = Parse(Current);
    Bytes Head;
    Head.push_back(static_cast<unsigned char>(Current[17] | (Current[16] & pfWide)));
    Head.push_back(Current[18]);
    Head.push_back(Current[19]);
    const size_t ValuesAt = 20 + ((Current[16] & pfLongSize) ? 4 : 2);
    Head.insert(Head.end(), Current.begin() + static_cast<ptrdiff_t>(ValuesAt),
                Current.begin() + static_cast<ptrdiff_t>(L.check));
    Bytes B(25, 0);
    std::memcpy(B.data(), "Rx..", 4);
    const uint32_t Check = Crc32(Current.data() + L.body, L.packed) ^ Crc32(Head.data(), Head.size());
    const uint32_t Length = static_cast<uint32_t>(Head.size() + L.packed);
    std::memcpy(B.data() + 17, &Check, 4);
    std::memcpy(B.data() + 21, &Length, 4);
    B.insert(B.end(), Head.begin(), Head.end());
    B.insert(B.end(), Current.begin() + static_cast<ptrdiff_t>(L.body), Current.end());
    return B;
}

TEST_F(RxFiles, OlderLayoutIsRead) {
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds4Serial, 0));
    for (int I = 0; I < 50; ++I)
        RxAddLine(P, u"oude regel \u20ac " + IntStrNZ(I), 0);
    ASSERT_TRUE(RxSave(P, Path("t.rx"), true));
    WriteBytes(Path("old.rx"), OldLayout(ReadBytes(Path("t.rx"))));
    TRxP Back;
    ASSERT_TRUE(RxLoad(Back, Path("old.rx"))) << U8(LastError);
    EXPECT_EQ(Lines(Back), Lines(P));
    EXPECT_EQ(Ids(Back), Ids(P));
    EXPECT_FALSE(RxLoad(Back, Path("old.rx"), kRxMustExist, 7));
    EXPECT_EQ(U8(LastError), "wrong rx file  " + Path8("old.rx"));
}

struct MessageCase {
    const char *name;
    Bytes (*make)(const Bytes &good);
    const char *message;
    int32_t code;
    uint32_t ask_type = 0;
};

Bytes Set(const Bytes &B, size_t At, unsigned char V) {
    Bytes R = B;
    R[At] = V;
    return R;
}

const MessageCase kMessageCases[] = {
    {"TooShort", [](const Bytes &B) { return Bytes(B.begin(), B.begin() + 10); }, "invalid rx header", 0},
    {"OtherMark", [](const Bytes &B) { return Set(B, 3, '3'); }, "invalid rx header", 0},
    {"CutHeader", [](const Bytes &B) { return Bytes(B.begin(), B.begin() + 22); }, "invalid rx header", 0},
    {"WrongType", [](const Bytes &B) { return Set(B, 4, 9); }, "wrong rx file", 0, 7},
    {"Keyed", [](const Bytes &B) { return Set(B, 8, 1); }, "missing key", 6},
    {"Scrambled", [](const Bytes &B) { return Set(B, 16, static_cast<unsigned char>(B[16] | pfScrambled)); },
     ".rx missing CKy", 0},
    {"CutBody", [](const Bytes &B) { return Bytes(B.begin(), B.end() - 1); }, ".rx pack crc error", 0},
    {"BadTable",
     [](const Bytes &B) {
         Bytes R = B;
         const Layout L = Parse(R);
         R[L.body + 2] = 0xFF; // the count of the NT lengths becomes 31
         R[L.body + 3] = 0xFF;
         Reseal(R);
         return R;
     },
     "bad decompression input data", 0},
    {"LongerThanStated",
     [](const Bytes &B) {
         // A stated size 100 bytes short: the decoder runs out of room inside a match.
         Bytes R = B;
         const Layout L = Parse(R);
         const size_t GapAt = L.check - 4 * 4 - 2 - 2; // gap, then rCount (2 bytes each), then four 4-byte values
         uint16_t Gap = static_cast<uint16_t>(R[GapAt] | R[GapAt + 1] << 8);
         Gap = static_cast<uint16_t>(Gap - 100);
         R[GapAt] = static_cast<unsigned char>(Gap);
         R[GapAt + 1] = static_cast<unsigned char>(Gap >> 8);
         Reseal(R);
         return R;
     },
     "unpack buffer overflow", 0},
    {"ShorterThanStated",
     [](const Bytes &B) {
         // A stated size far beyond what the body holds: refused when the stream ends, not filled up with guesses.
         Bytes R = B;
         const Layout L = Parse(R);
         const size_t GapAt = L.check - 4 * 4 - 2 - 2;
         R[GapAt] = 0xFF;
         R[GapAt + 1] = 0xFF;
         Reseal(R);
         return R;
     },
     "bad decompression input data", 0},
    {"CountTooLarge",
     [](const Bytes &B) {
         Bytes R = B;
         const Layout L = Parse(R);
         R[L.check - 4 * 4 - 2] = 0xFF; // rCount (2 bytes) beyond what the body holds
         R[L.check - 4 * 4 - 1] = 0x7F;
         Reseal(R);
         return R;
     },
     "invalid rx header", 0},
};

class RxLoadMessages : public RxFiles, public testing::WithParamInterface<MessageCase> {};

TEST_P(RxLoadMessages, RefusesWithItsMessage) {
    // rRecordId, gap (2 bytes), rXDataSize absent, rCount (2 bytes), then rSerial, rVersion, rV1, rV2 of 4 bytes.
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1, 0));
    for (int I = 0; I < 1000; ++I)
        RxAddLine(P, u"Hutspot met klapstuk", 1);
    P->rRecordId = 1;
    P->rSerial = 0x01000000;
    P->rV1 = 0x01000000;
    P->rV2 = 0x01000000;
    ASSERT_TRUE(RxSave(P, Path("good.rx"), true));
    const Bytes Good = ReadBytes(Path("good.rx"));
    ASSERT_EQ(Good[18] | Good[19] << 8, 1 | 2 << 2 | 2 << 6 | 3 << 8 | 3 << 10 | 3 << 12 | 3 << 14);
    WriteBytes(Path("bad.rx"), GetParam().make(Good));
    TRxP Back;
    RxAddLine(Back, u"wordt gewist", 0);
    ClearError();
    EXPECT_FALSE(RxLoad(Back, Path("bad.rx"), kRxMustExist, GetParam().ask_type));
    EXPECT_EQ(U8(LastError), std::string(GetParam().message) + "  " + Path8("bad.rx"));
    EXPECT_EQ(LastErrorCode, GetParam().code);
    EXPECT_FALSE(Back);
}

INSTANTIATE_TEST_SUITE_P(RxFiles, RxLoadMessages, testing::ValuesIn(kMessageCases),
                         [](const auto &I) { return std::string(I.param.name); });

int FailBig = 0;
bool FailLargeAllocations(size_t Size) {
    return FailBig && Size > 100000;
}

TEST_F(RxFiles, OtherMessages) {
    TRxP P, Nil;
    ClearError();
    EXPECT_FALSE(RxLoad(P, u""));
    EXPECT_EQ(U8(LastError), "RxLoad empty filename");
    EXPECT_FALSE(RxSave(Nil, Path("nil.rx"), true));
    EXPECT_EQ(U8(LastError), "RxPack: RxPointer nil");
    EXPECT_FALSE(FileExists(Path("nil.rx")));

    RxAddLine(P, u"x", 0);
    EXPECT_FALSE(RxSave(P, Path("geen/map/x.rx"), true));
    EXPECT_EQ(U8(LastError), "bestand of map bestaat niet  " + Path8("geen/map/x.rx"));
    ASSERT_TRUE(RxSaveFile(P, Path("wel/map/x.rx")));
    EXPECT_TRUE(FileExists(Path("wel/map/x.rx")));
    EXPECT_TRUE(RxSaveFile(P, u""));

    ASSERT_TRUE(ForceDir(Path("map.rx")));
    EXPECT_FALSE(RxLoad(P, Path("map.rx")));
    EXPECT_EQ(LastErrorCode, ecCannotOpen);
    EXPECT_EQ(U8(LastError), "is een map  " + Path8("map.rx"));

    // Memory: the image of a large container, and the container of a large file.
    TRxP Big;
    for (int I = 0; I < 20000; ++I)
        RxAddLine(Big, u"regel " + IntStrNZ(I), 0);
    ASSERT_TRUE(RxSave(Big, Path("big.rx"), false));
    MemSetFailHook(FailLargeAllocations);
    FailBig = 1;
    const bool Saved = RxSave(Big, Path("big2.rx"), false);
    const std::u16string SaveError = LastError;
    TRxP Back;
    const bool Loaded = RxLoad(Back, Path("big.rx"));
    const std::u16string LoadError = LastError;
    const bool TextLoaded = RxLoadText(Back, Path("big.rx"));
    const std::u16string TextError = LastError;
    FailBig = 0;
    MemSetFailHook(nullptr);
    EXPECT_FALSE(Saved);
    EXPECT_EQ(U8(SaveError).substr(0, 25), "Memory allocation error, ");
    EXPECT_FALSE(Loaded);
    EXPECT_EQ(U8(LoadError).substr(0, 25), "Memory allocation error, ");
    EXPECT_FALSE(TextLoaded);
    EXPECT_EQ(U8(TextError).substr(0, 25), "Memory allocation error, ");
}

// The bits of an -lh5- stream, most significant first.
struct BitWriter {
    Bytes Out;
    int Used = 8;
    BitWriter &Put(int N, uint32_t V) {
        for (int K = N - 1; K >= 0; --K) {
            if (Used == 8) Out.push_back(0), Used = 0;
            Out.back() = static_cast<unsigned char>(Out.back() | ((V >> K) & 1) << (7 - Used++));
        }
        return *this;
    }
};

// A file of a few hundred bytes whose body really unpacks to Unpacked bytes: blocks of 65,536 matches of 256 bytes,
// each coded in no bits by code tables of one symbol.
Bytes Bomb(uint64_t Unpacked) {
    BitWriter W;
    for (uint64_t Made = 0; Made < Unpacked; Made += 0x10000 * 256)
        W.Put(16, 0).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 509).Put(4, 0).Put(4, 0);
    const Bytes &Body = W.Out;
    const uint32_t Packed = static_cast<uint32_t>(Body.size()), Gap = static_cast<uint32_t>(Unpacked - Packed);
    // rRecordId 1 (1 byte), gap (4), rCount 1 (1 byte); the other values absent.
    Bytes Head = {rxIds1, 1 | 3 << 2 | 1 << 6, 0};
    for (const uint32_t V : {Packed, uint32_t{1}, Gap, uint32_t{1}})
        for (int K = 0; K < (V == 1 ? 1 : 4); ++K)
            Head.push_back(static_cast<unsigned char>(V >> (8 * K)));
    Bytes B(17 + Head.size() + 4 + Body.size());
    std::memcpy(B.data(), "Rx.2", 4);
    B[16] = pfLongSize;
    std::copy(Head.begin(), Head.end(), B.begin() + 17);
    std::copy(Body.begin(), Body.end(), B.end() - static_cast<ptrdiff_t>(Body.size()));
    Reseal(B);
    return B;
}

// A body is refused when it would unpack to more than its file can stand for, before memory is taken for it; a body
// that packs as tightly is written unpacked, so that it is read again.
TEST_F(RxFiles, NothingUnpacksToMoreThanItsFileMay) {
    const Bytes B = Bomb(1000000000);
    ASSERT_LT(B.size(), 500u);
    WriteBytes(Path("bom.drx"), B);
    MemSetFailHook(FailLargeAllocations);
    FailBig = 1;
    TRxP Back;
    const bool Loaded = RxLoad(Back, Path("bom.drx"));
    FailBig = 0;
    MemSetFailHook(nullptr);
    EXPECT_FALSE(Loaded);
    EXPECT_EQ(U8(LastError), "rx file refused: it unpacks to 1000000000 bytes, more than 16777216 for its " +
                                 std::to_string(Parse(B).packed) + " packed bytes  " + Path8("bom.drx"));
    // Within the limit the same stream is read: the check counts what is claimed, not how it is coded.
    WriteBytes(Path("klein.drx"), Bomb(0x10000 * 256));
    EXPECT_FALSE(RxLoad(Back, Path("klein.drx")));
    EXPECT_EQ(U8(LastError), "invalid rx header  " + Path8("klein.drx")); // spaces, not lines

    TRxP Same;
    for (int I = 0; I < 500000; ++I)
        RxAddLine(Same, u"dezelfde regel, nog eens en nog eens", 0);
    ASSERT_TRUE(RxSave(Same, Path("zelfde.rx"), true));
    const Bytes Saved = ReadBytes(Path("zelfde.rx"));
    EXPECT_GT(Saved.size(), kRxUnpackFloor) << "written unpacked";
    ASSERT_TRUE(RxLoad(Back, Path("zelfde.rx"))) << U8(LastError);
    EXPECT_EQ(Back->rCount, 500000);
}

int FailFrom = 0;
bool FailFromSize(size_t Size) {
    return FailFrom && Size >= static_cast<size_t>(FailFrom);
}

TEST_F(RxFiles, MemoryForTheContainerItself) {
    // Small files whose containers are large: only the container's allocation fails.
    TRxP Many;
    for (int I = 0; I < 50000; ++I)
        RxAddLine(Many, u"dezelfde regel", 0);
    ASSERT_TRUE(RxSave(Many, Path("veel.rx"), true));
    std::string Text;
    for (int I = 0; I < 20000; ++I)
        Text += "regel\r\n";
    Write("veel.txt", Text);
    MemSetFailHook(FailFromSize);
    FailFrom = 300000;
    TRxP Back;
    const bool Loaded = RxLoad(Back, Path("veel.rx"));
    const std::u16string LoadError = LastError;
    const bool TextLoaded = RxLoadText(Back, Path("veel.txt"));
    const std::u16string TextError = LastError;
    FailFrom = 0;
    MemSetFailHook(nullptr);
    EXPECT_FALSE(Loaded);
    EXPECT_EQ(U8(LoadError), ".rx out of memory  " + Path8("veel.rx"));
    EXPECT_FALSE(TextLoaded);
    EXPECT_EQ(U8(TextError), "Not enough memory RxLoadText " + Path8("veel.txt"));
    EXPECT_FALSE(Back);
}

TEST_F(RxFiles, XDataFromAFile) {
    Write("plaatje.bin", std::string("\x89PNG\0\1", 6));
    TRxP P, Nil;
    RxAddLine(P, u"met plaatje", 0);
    ASSERT_TRUE(RxLoadXData(P, Path("plaatje.bin")));
    EXPECT_EQ(P->rXDataSize, 6u);
    EXPECT_EQ(0, std::memcmp(RxXData(P), "\x89PNG\0\1", 6));
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"met plaatje"}));
    EXPECT_FALSE(RxLoadXData(Nil, Path("plaatje.bin")));
    EXPECT_EQ(U8(LastError), "RxLoadXData not enough memory");
    EXPECT_FALSE(RxLoadXData(P, Path("weg.bin")));
}

struct TextCase {
    const char *name;
    std::string bytes;
    std::vector<std::string> lines;
};
const TextCase kTextCases[] = {
    {"Utf8WithMark",
     "\xEF\xBB\xBF"
     "kip\xC3\xA9\r\nrijst\r\n",
     {"kipé", "rijst"}},
    {"EightBit", "kip\xE9\r\nrijst\r\n", {"kipé", "rijst"}},
    {"Utf16", std::string("\xFF\xFEk\0i\0p\0\xE9\0\r\0\n\0r\0i\0j\0s\0t\0\r\0\n\0", 28), {"kipé", "rijst"}},
    {"MixedEnds", "a\rb\n\rc\r\nd", {"a", "b", "c", "d"}},
    {"EmptyLinesKept", "a\r\n\r\nb\n\nc", {"a", "", "b", "", "c"}},
    {"ZeroEndsALine", std::string("a\0b", 3), {"a", "b"}},
    {"SeparatorsAreCharacters", "a\x01\x02\r\n", {"a¹²"}},
    {"OnlyAnEnd", "\r\n", {""}},
    {"Empty", "", {}},
    {"OddUtf16Byte", std::string("\xFF\xFEx\0y", 5), {"x"}},
};

class RxTextFiles : public RxFiles, public testing::WithParamInterface<TextCase> {};

TEST_P(RxTextFiles, Reads) {
    Write("in.txt", GetParam().bytes);
    TRxP P;
    ASSERT_TRUE(RxLoadText(P, Path("in.txt"))) << U8(LastError);
    EXPECT_EQ(P->rFlags, 0);
    EXPECT_EQ(Lines(P), GetParam().lines);
    // Still a sound container: it can be edited.
    RxAddLine(P, u"erbij", 0);
    EXPECT_EQ(U8(RxLineAt(P, RxCount(P, 0) - 1)), "erbij");
}

INSTANTIATE_TEST_SUITE_P(RxFiles, RxTextFiles, testing::ValuesIn(kTextCases),
                         [](const auto &I) { return std::string(I.param.name); });

TEST_F(RxFiles, WritesText) {
    TRxP P;
    RxAddLine(P, u"kip\u00e9", 0);
    RxAddLine(P, u"\u20ac 5", 0);
    ASSERT_TRUE(RxSaveText(P, Path("a.txt"), 1));
    EXPECT_EQ(Read("a.txt"), "kip\xE9\r\n? 5");
    ASSERT_TRUE(RxSaveText(P, Path("b.txt"), 0));
    EXPECT_EQ(Read("b.txt"), "\xEF\xBB\xBFkip\xC3\xA9\n\xE2\x82\xAC 5");
    TRxP Latin;
    RxAddLine(Latin, u"kip\u00e9", 0);
    RxAddLine(Latin, u"", 0);
    ASSERT_TRUE(RxSaveText(Latin, Path("c.txt"), 0));
    EXPECT_EQ(Read("c.txt"), "kip\xE9\r\n");
    ASSERT_TRUE(RxSaveText(Latin, Path("d.txt"), 2));
    EXPECT_EQ(Read("d.txt"), "\xEF\xBB\xBFkip\xC3\xA9\n");
    TRxP Back;
    ASSERT_TRUE(RxLoadText(Back, Path("b.txt")));
    EXPECT_EQ(Lines(Back), Lines(P));
    EXPECT_FALSE(RxSaveText(P, Path("geen/map.txt"), 0));
    EXPECT_EQ(U8(LastError), "bestand of map bestaat niet " + Path8("geen/map.txt"));
}

TEST_F(RxFiles, TextMessagesAndLoadAny) {
    TRxP P;
    EXPECT_FALSE(RxLoadText(P, u""));
    EXPECT_EQ(U8(LastError), "RxLoadText empty filename");
    EXPECT_FALSE(RxLoadText(P, Path("weg.txt")));
    EXPECT_EQ(U8(LastError), "file not found RxLoadText " + Path8("weg.txt"));

    TRxP D;
    RxAddLine(D, u"gerecht", 5);
    ASSERT_TRUE(RxSave(D, Path("Soep.drx"), true));
    Write("Cat.txt", "Soepen\r\nVlees");
    ASSERT_TRUE(RxLoadAny(P, Path("Soep.drx")));
    EXPECT_EQ(RxLineId(P, 0), 5u);
    ASSERT_TRUE(RxSave(D, Path("Boek.BRX"), true));
    ASSERT_TRUE(RxLoadAny(P, Path("Boek.BRX")));
    ASSERT_TRUE(RxLoadAny(P, Path("Cat.txt")));
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"Soepen", "Vlees"}));
}

} // namespace
