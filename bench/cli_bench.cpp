// Whole-process runs of mandolo-cli on small files: the commands that need no kitchen should cost about what starting
// a small program costs; a kitchen command on the sample data beside them for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string &Work() {
    static const std::string Dir = [] {
        char Templ[] = "/tmp/mandolo-cli-bench-XXXXXX";
        const std::string D = mkdtemp(Templ);
        std::ofstream(D + "/small.txt") << std::string(2000, 'a') + "Erwtensoep met rookworst\n";
        std::atexit([] { [[maybe_unused]] const int R = std::system(("rm -rf '" + Work() + "'").c_str()); });
        return D;
    }();
    return Dir;
}

// Runs mandolo-cli with Args, its output thrown away; false when it failed.
bool RunCli(const std::vector<std::string> &Args) {
    const pid_t Child = fork();
    if (Child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::vector<char *> Argv{const_cast<char *>(MANDOLO_CLI)};
        for (const std::string &A : Args)
            Argv.push_back(const_cast<char *>(A.c_str()));
        Argv.push_back(nullptr);
        execv(MANDOLO_CLI, Argv.data());
        _exit(127);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

void Run(benchmark::State &State, const std::vector<std::string> &Args) {
    for (auto _ : State)
        if (!RunCli(Args)) State.SkipWithError("mandolo-cli failed");
}

void BM_CliCrc32(benchmark::State &State) {
    Run(State, {"crc32", Work() + "/small.txt"});
}
void BM_CliLh5Encode(benchmark::State &State) {
    Run(State, {"lh5", "encode", Work() + "/small.txt", Work() + "/small.lh5"});
}
void BM_CliRxCheck(benchmark::State &State) {
    Run(State, {"rx", "check", std::string(MANDOLO_DEPLOYZ) + "/Kookboek.brx"});
}
void BM_CliVersion(benchmark::State &State) {
    Run(State, {"--version"});
}
// A kitchen command: handed on to the program of all commands, which reads the sample data.
void BM_CliBooks(benchmark::State &State) {
    static const bool Made = [] {
        const std::string Data = Work() + "/data";
        return std::system(("mkdir -p '" + Data + "' && cp '" MANDOLO_DEPLOYZ "'/* '" + Data + "/'").c_str()) == 0;
    }();
    if (!Made) State.SkipWithError("no sample data");
    setenv("XDG_CONFIG_HOME", (Work() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Work() + "/share").c_str(), 1);
    Run(State, {"--xdatapath", Work() + "/data", "books"});
}

BENCHMARK(BM_CliCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliLh5Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliRxCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliVersion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliBooks)->Unit(benchmark::kMillisecond);

} // namespace
