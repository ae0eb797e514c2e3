// Speed and packed size of the -lh5- coder and the CRC, beside zlib as the reference of the field, and loading and
// saving a large container.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/crc32.h"
#include "foundation/lzh.h"
#include "foundation/numbers.h"
#include "records/rx_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Dish lines with fields, as in a cookbook file.
Bytes BookText(size_t Size) {
    static const char *const Words[] = {"Erwtensoep", "boter", "kaas",   "ui",   "knoflook", "peper",
                                        "zout",       "bloem", "melk",   "ei",   "suiker",   "rijst",
                                        "kip",        "prei",  "wortel", "room", "spek",     "tomaat"};
    static const char *const Units[] = {"g", "kg", "ml", "el", "tl", "stuks", ""};
    std::mt19937 Rng(42);
    Bytes B;
    while (B.size() < Size) {
        // Gives a name of two words, a number from 1 to 8, an amount from 0 to 999 with its unit,
        // and one more word. \x01 parts the fields and \x02 the amount from its unit, so the coder
        // meets separators as well as words.
        std::string Line = std::string(Words[Rng() % 18]) + " met " + Words[Rng() % 18] + "\x01" +
                           std::to_string(1 + Rng() % 8) + "\x01" + std::to_string(Rng() % 1000) + "\x02" +
                           Units[Rng() % 7] + "\x01" + Words[Rng() % 18] + "\r\n";
        B.insert(B.end(), Line.begin(), Line.end());
    }
    // The loop ends with the first line that reaches Size, so the text can be a little too long;
    // the cut makes it exact and may leave the last line without its end.
    B.resize(Size);
    return B;
}

// Input that hardly packs, against the repetitive BookText: the low eight bits of each number from
// a generator whose fixed seed gives the same bytes on every run.
Bytes Random(size_t Size) {
    std::mt19937 Rng(7);
    Bytes B(Size);
    for (auto &C : B)
        C = static_cast<unsigned char>(Rng());
    return B;
}

// The first call builds all three inputs, whichever it asks for, and later calls share them. Which
// must be 0 to 2, in the order of kInputNames: 65,536 and 4,194,304 bytes of book text, then
// 1,048,576 random bytes.
const Bytes &Input(int Which) {
    static const Bytes Inputs[] = {BookText(64 << 10), BookText(4 << 20), Random(1 << 20)};
    return Inputs[Which];
}

const char *const kInputNames[] = {"book64K", "book4M", "random1M"};

// Called after the timed loop, when State.iterations() is the full number of rounds. The rate
// counts unpacked bytes for coding and decoding alike, so the two compare directly. 1,048,576
// bytes packed into 262,144 give a ratio% of 25; lower is better.
void Label(benchmark::State &State, int Which, size_t Packed) {
    const Bytes &In = Input(Which);
    State.SetLabel(kInputNames[Which]);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * In.size()));
    State.counters["packed"] = static_cast<double>(Packed);
    State.counters["ratio%"] = 100.0 * static_cast<double>(Packed) / static_cast<double>(In.size());
}

// Second argument: 0 the fast parse (the program's saves), 1 the best (the lh5 tool).
void BM_LzhEncode(benchmark::State &State) {
    const Bytes &In = Input(static_cast<int>(State.range(0)));
    const TLzhParse Parse = State.range(1) ? TLzhParse::Best : TLzhParse::Fast;
    Bytes Out(2 * In.size() + 1024);
    size_t Packed = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(LzhEncode(In.data(), In.size(), Out.data(), Out.size(), Packed, Parse));
    Label(State, static_cast<int>(State.range(0)), Packed);
    // Replaces the text Label has just set, as the last SetLabel counts, so that the two parses
    // can be told apart.
    State.SetLabel(std::string(kInputNames[State.range(0)]) + (State.range(1) ? " best" : " fast"));
}
BENCHMARK(BM_LzhEncode)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_LzhDecode(benchmark::State &State) {
    const Bytes &In = Input(static_cast<int>(State.range(0)));
    Bytes Packed(2 * In.size() + 1024), Out(In.size());
    size_t Size = 0;
    LzhEncode(In.data(), In.size(), Packed.data(), Packed.size(), Size);
    for (auto _ : State)
        benchmark::DoNotOptimize(LzhDecode(Packed.data(), Size, Out.data(), Out.size()));
    if (Out != In) State.SkipWithError("decoded bytes differ");
    Label(State, static_cast<int>(State.range(0)), Size);
}
BENCHMARK(BM_LzhDecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress6(benchmark::State &State) {
    const Bytes &In = Input(static_cast<int>(State.range(0)));
    Bytes Out(compressBound(In.size()));
    uLongf Size = 0;
    for (auto _ : State) {
        // Goes in as the room in Out and comes back as the packed length, so each round sets it to
        // the full room again.
        Size = Out.size();
        benchmark::DoNotOptimize(compress2(Out.data(), &Size, In.data(), In.size(), 6));
    }
    Label(State, static_cast<int>(State.range(0)), Size);
}
BENCHMARK(BM_ZlibCompress6)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State &State) {
    const Bytes &In = Input(static_cast<int>(State.range(0)));
    Bytes Packed(compressBound(In.size())), Out(In.size());
    uLongf Size = Packed.size();
    compress2(Packed.data(), &Size, In.data(), In.size(), 6);
    for (auto _ : State) {
        uLongf OutSize = Out.size();
        benchmark::DoNotOptimize(uncompress(Out.data(), &OutSize, Packed.data(), Size));
    }
    Label(State, static_cast<int>(State.range(0)), Size);
}
BENCHMARK(BM_ZlibUncompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State &State) {
    const Bytes &In = Input(1);
    for (auto _ : State)
        benchmark::DoNotOptimize(Crc32(In.data(), In.size()));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * In.size()));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMicrosecond);

void BM_ZlibCrc32(benchmark::State &State) {
    const Bytes &In = Input(1);
    for (auto _ : State)
        benchmark::DoNotOptimize(crc32(0, In.data(), static_cast<uInt>(In.size())));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * In.size()));
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMicrosecond);

// A container of about 10 MB of lines, saved compressed.
struct TBigFile {
    TBigFile() {
        char Templ[] = "/tmp/mandolo-bench-XXXXXX";
        Dir = mkdtemp(Templ);
        Name = Utf8ToText(Dir + "/big.rx");
        RxNew(P, rxIds4Serial, 0);
        const Bytes Text = BookText(5 << 20);
        std::u16string Line;
        // Each byte becomes one 16-bit unit, which turns 5 MB of text into about 10 MB in the
        // container. A line is added at its \n, so a last piece that BookText cut short is left
        // out.
        for (unsigned char C : Text) {
            if (C == '\r') continue;
            if (C == '\n') {
                RxAddLine(P, Line, 0);
                Line.clear();
            } else {
                Line.push_back(C);
            }
        }
        RxSave(P, Name, true);
    }
    // The file goes first, because rmdir removes only an empty folder. BM_RxSave10MB must have
    // deleted its own file there by then, too.
    ~TBigFile() { std::remove(TextToUtf8(Name).c_str()), rmdir(Dir.c_str()); }
    std::string Dir;
    std::u16string Name;
    TRxP P;
};

TBigFile &BigFile() {
    static TBigFile F;
    return F;
}

void BM_RxLoad10MB(benchmark::State &State) {
    TBigFile &F = BigFile();
    TRxP P;
    for (auto _ : State)
        RxLoad(P, F.Name);
    // Counts the text as it stands in memory, not the size of the file read. The lines counter
    // below comes from the loaded P, so it shows what the load brought in.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * (F.P->rFreePtr - F.P->rTextPtr)));
    State.counters["lines"] = RxCount(P, 0);
}
BENCHMARK(BM_RxLoad10MB)->Unit(benchmark::kMillisecond);

// The narrow body of the big container (what the coder sees) and its packed stream.
struct TBigBody {
    TBigBody() {
        const TRxP &P = BigFile().P;
        // The stored image ends with the body.
        TRxImage Stored;
        RxPack(P, 0, 0, false, true, Stored);
        // Four bytes for each of rCount keep their size and the rest is halved, as wide text
        // becomes narrow. With 10,000,000 bytes and an rCount of 100,000, 9,600,000 shrink to
        // 4,800,000, which leaves 5,200,000.
        const size_t Narrow = P->rFreePtr - P->rTextPtr - (P->rFreePtr - P->rTextPtr - 4 * P->rCount) / 2;
        Body.assign(Stored.Data + Stored.Size - Narrow, Stored.Data + Stored.Size);
        Packed.resize(Narrow);
        size_t Size = 0;
        LzhEncode(Body.data(), Body.size(), Packed.data(), Packed.size(), Size);
        Packed.resize(Size);
    }
    Bytes Body, Packed;
};

// The floor for loading: decoding the narrow body plus one copy of the container, into memory that is either
// reused or fresh (a load must make a new container).
void BM_DecodePlusCopy10MB(benchmark::State &State) {
    const TRxP &P = BigFile().P;
    static const TBigBody B;
    const bool Fresh = State.range(0);
    Bytes Out(B.Body.size()), Copy(P->rTotSize);
    for (auto _ : State) {
        if (Fresh) {
            // Plain new leaves the bytes unset. std::make_unique would fill them with zeros first
            // and add a pass over the memory to the time measured.
            const std::unique_ptr<unsigned char[]> NewOut(new unsigned char[B.Body.size()]);
            const std::unique_ptr<unsigned char[]> NewCopy(new unsigned char[P->rTotSize]);
            LzhDecode(B.Packed.data(), B.Packed.size(), NewOut.get(), B.Body.size());
            std::memcpy(NewCopy.get(), P.Bytes(), P->rTotSize);
            benchmark::DoNotOptimize(NewCopy.get());
        } else {
            LzhDecode(B.Packed.data(), B.Packed.size(), Out.data(), Out.size());
            std::memcpy(Copy.data(), P.Bytes(), Copy.size());
            benchmark::DoNotOptimize(Copy.data());
        }
    }
    State.SetLabel(Fresh ? "fresh memory" : "reused memory");
    // The same count as in BM_RxLoad10MB, so this rate can be held against that of a real load.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * (P->rFreePtr - P->rTextPtr)));
}
BENCHMARK(BM_DecodePlusCopy10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor for saving: coding the narrow body plus one copy of it (the file is written with fsync on top).
void BM_EncodePlusCopy10MB(benchmark::State &State) {
    static const TBigBody B;
    Bytes Out(B.Body.size()), Copy(B.Body.size());
    size_t Packed = 0;
    for (auto _ : State) {
        std::memcpy(Copy.data(), B.Body.data(), B.Body.size());
        LzhEncode(Copy.data(), Copy.size(), Out.data(), Out.size(), Packed, TLzhParse::Fast);
        benchmark::DoNotOptimize(Out.data());
    }
    // Twice the narrow size comes close to the wide text that BM_RxSave10MB counts, which brings
    // the two rates onto nearly the same scale.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * B.Body.size() * 2));
}
BENCHMARK(BM_EncodePlusCopy10MB)->Unit(benchmark::kMillisecond);

void BM_RxSave10MB(benchmark::State &State) {
    TBigFile &F = BigFile();
    const std::u16string Name = Utf8ToText(F.Dir + "/save.rx");
    for (auto _ : State)
        RxSave(F.P, Name, true);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * (F.P->rFreePtr - F.P->rTextPtr)));
    // Deleted before the program ends, since the destructor of TBigFile removes only big.rx before
    // it calls rmdir on the folder.
    std::remove(TextToUtf8(Name).c_str());
}
BENCHMARK(BM_RxSave10MB)->Unit(benchmark::kMillisecond);

} // namespace
