// Runs a fuzz target over the files of its corpus folders, so that the normal test run replays every seed and
// every input a fuzzing run has kept.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);

int main(int argc, char **argv) {
    size_t Runs = 0;
    for (int I = 1; I < argc; ++I) {
        std::vector<std::filesystem::path> Files;
        if (std::filesystem::is_directory(argv[I])) {
            for (const auto &E : std::filesystem::directory_iterator(argv[I]))
                if (E.is_regular_file()) Files.push_back(E.path());
        } else {
            Files.emplace_back(argv[I]);
        }
        for (const auto &F : Files) {
            std::ifstream In(F, std::ios::binary);
            const std::vector<uint8_t> Data(std::istreambuf_iterator<char>(In), {});
            // Copied into a block of its own size, so that a read past the end shows under the sanitizers.
            std::vector<uint8_t> Exact(Data);
            LLVMFuzzerTestOneInput(Exact.data(), Exact.size());
            ++Runs;
        }
    }
    std::printf("replayed %zu inputs\n", Runs);
    return Runs ? 0 : 1;
}
