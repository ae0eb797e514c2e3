// The household service under a burst: forty mails of 15 MB sent at once from forty loopback addresses, with the
// service's own limits, while another client asks for its messages every 50 ms. Counters: the service's peak resident
// size during the burst and its resident size after it (MB), the slowest answer the other client had (ms), what the
// mail queue grew by (MB), and how the forty were answered.
//   service_bench [SERVICE]    the service built beside it, or another build's
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "online/servers.h"

namespace fs = std::filesystem;

namespace {

// The default comes from the build; main replaces it before the benchmarks run.
const char *Service = MANDOLO_SERVICE;

// Finds the line starting with Name, which includes its colon, and turns the kernel's kB into
// whole MB: 51200 kB gives 50. It gives -1 when the process has gone or has no such line.
long StatusMegabytes(pid_t Pid, const char *Name) {
    std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind(Name, 0) == 0) return std::atol(Line.c_str() + std::strlen(Name)) / 1024;
    return -1;
}

// A folder that does not exist counts as 0, since the iterator reports through E instead of
// throwing.
uintmax_t FolderBytes(const fs::path &Folder) {
    uintmax_t Sum = 0;
    std::error_code E;
    for (fs::recursive_directory_iterator It(Folder, E), End; !E && It != End; It.increment(E))
        if (It->is_regular_file(E)) Sum += It->file_size(E);
    return Sum;
}

void BM_MailBurst(benchmark::State &State) {
    char Templ[] = "/tmp/mandolo-service-bench-XXXXXX";
    // mkdtemp fills in the X's in place, so the template has to be a writable array.
    const std::string Root = mkdtemp(Templ);
    std::string Token;
    // One body of 15,728,640 filler bytes is built once and only read by the forty senders, so the
    // client side does not hold forty copies.
    const std::string Form = "--GRENS\r\nContent-Disposition: form-data; name=\"mailto\"\r\n\r\nthuis@example.nl\r\n"
                             "--GRENS\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"lijst.htm\"\r\n"
                             "Content-Type: text/html\r\n\r\n" +
                             std::string(15u << 20, 'x') + "\r\n--GRENS--\r\n";
    // Token is captured by reference because it is issued only after the service runs.
    // "Connection: close" lets a sender read its answer until the connection ends.
    const auto Head = [&Form, &Token] {
        return "POST /mail.php HTTP/1.1\r\nHost: x\r\nX-Mandolo-User: " + Token +
               "\r\nContent-Type: multipart/form-data; boundary=GRENS\r\nContent-Length: " +
               std::to_string(Form.size()) + "\r\nConnection: close\r\n\r\n";
    };
    for (auto _ : State) {
        // A service of its own, started afresh for each burst.
        int Pipe[2];
        if (pipe(Pipe) != 0) return State.SkipWithError("no pipe");
        const pid_t Pid = fork();
        if (Pid == 0) {
            // The service's standard output goes into the pipe, from which the parent learns the
            // port that the system chose for ":0". If the exec fails, _exit leaves without
            // flushing the buffers copied from the parent.
            dup2(Pipe[1], 1);
            execl(Service, Service, "--root", Root.c_str(), "--listen", "127.0.0.1:0", nullptr);
            _exit(127);
        }
        // With the parent's write end still open, fgets would wait forever on a service that died
        // without printing a line.
        close(Pipe[1]);
        FILE *Out = fdopen(Pipe[0], "r");
        char Line[512] = {};
        int Port = 0;
        if (Out && std::fgets(Line, sizeof Line, Out)) {
            const char *Colon = std::strrchr(std::strtok(Line, ","), ':');
            Port = Colon ? std::atoi(Colon + 1) : 0;
        }
        if (Port == 0) return State.SkipWithError("the service did not start");
        Token = IssueToken(Port);
        std::atomic<bool> Bursting{true};
        std::atomic<long long> Slowest{0};
        std::thread Normal([&] {
            while (Bursting) {
                const auto Begin = std::chrono::steady_clock::now();
                RawGet(Port, "/memo.php", Token);
                const long long Ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Begin)
                        .count();
                // Only this thread writes Slowest, so a plain compare and store is enough; the
                // atomic is for the read from the main thread.
                if (Ms > Slowest) Slowest = Ms;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        // Sized before the threads start: each sender appends to its own element and nothing
        // reallocates, so no lock is needed.
        std::vector<std::string> Answers(40);
        std::vector<std::thread> Senders;
        for (int K = 0; K < 40; ++K)
            Senders.emplace_back([&, K] {
                const int S = ConnectTo(Port, ("127.0.38." + std::to_string(K + 1)).c_str());
                if (S < 0) return;
                const std::string H = Head();
                // The service may answer and close before the whole body is sent. MSG_NOSIGNAL
                // turns that into a failed send instead of a signal that ends the benchmark, and
                // the answer is still read below.
                send(S, H.data(), H.size(), MSG_NOSIGNAL);
                send(S, Form.data(), Form.size(), MSG_NOSIGNAL);
                // Ends the request but keeps the reading side open for the answer.
                shutdown(S, SHUT_WR);
                char Buf[4096];
                for (ssize_t N; (N = recv(S, Buf, sizeof Buf, 0)) > 0;)
                    Answers[static_cast<size_t>(K)].append(Buf, static_cast<size_t>(N));
                close(S);
            });
        for (std::thread &T : Senders)
            T.join();
        Bursting = false;
        Normal.join();
        // The settling second and the counting below stay out of the measured time.
        State.PauseTiming();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        int Taken = 0, Later = 0, Other = 0;
        for (const std::string &A : Answers)
            if (A.find("Mail verzonden") != std::string::npos)
                ++Taken;
            else if (A.rfind("HTTP/1.1 503", 0) == 0)
                ++Later;
            else
                ++Other;
        // Read while the service still runs, as its /proc entry goes with it. The peak covers its
        // whole life, start included.
        State.counters["peak_MB"] = static_cast<double>(StatusMegabytes(Pid, "VmHWM:"));
        State.counters["after_MB"] = static_cast<double>(StatusMegabytes(Pid, "VmRSS:"));
        State.counters["other_client_slowest_ms"] = static_cast<double>(Slowest.load());
        State.counters["queue_MB"] = static_cast<double>(FolderBytes(Root + "/outbox") >> 20);
        State.counters["taken"] = Taken, State.counters["busy_503"] = Later, State.counters["else"] = Other;
        // The service is waited for before its outbox is removed, so it cannot be writing there
        // any more. Its output pipe stays open until then too.
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
        std::fclose(Out);
        fs::remove_all(Root + "/outbox");
        State.ResumeTiming();
    }
    fs::remove_all(Root);
}
// Real time, because the work is done in another process and in other threads, which the CPU time
// of this thread would miss.
BENCHMARK(BM_MailBurst)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// A first argument without a dash is taken as the service and shifted away before the library
// parses the rest; Argv[0] then holds that path.
int main(int Argc, char **Argv) {
    if (Argc > 1 && Argv[1][0] != '-') Service = Argv[1], --Argc, ++Argv;
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
