// Start-up of the desktop program to the first paint of its main window, offscreen, with the service unreachable:
// the sample data and a data folder of 30,000 dishes. Each start is a fresh process (this program runs itself); the
// time runs from the start of that process's main function.
//   startup_bench              runs both cases a few times and prints the times
//   startup_bench --one DIR    one start on the portable program folder DIR, printing milliseconds
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include "closed_port.h"
#include "data_folder.h"
#include "foundation/folders.h"
#include "foundation/single_instance.h"
#include "foundation/text.h"
#include "widgets/desktop.h"
#include "windows/main_window.h"

namespace fs = std::filesystem;

namespace {

int OneStart(const char *Dir, std::chrono::steady_clock::time_point Start) {
    int Argc = 1;
    char Name[] = "startup_bench";
    char *Argv[] = {Name, nullptr};
    QApplication App(Argc, Argv);
    InstallDesktopHooks(App);
    const std::string Prog(Dir);
    InitProgram({u"--xpath", Utf8ToText(Prog), u"--xdatapath", Utf8ToText(Prog + "/Data")});
    TfoMain Main;
    Main.OpenData();
    Main.show();
    Main.grab(); // the first paint
    const auto Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    std::printf("%.0f\n", Ms);
    CloseInstance();
    return 0;
}

double Measure(const std::string &Self, const std::string &Dir) {
    int Pipe[2];
    if (pipe(Pipe) != 0) return -1;
    const pid_t Child = fork();
    if (Child == 0) {
        dup2(Pipe[1], 1);
        execl(Self.c_str(), Self.c_str(), "--one", Dir.c_str(), nullptr);
        _exit(127);
    }
    close(Pipe[1]);
    char Buf[64] = {};
    [[maybe_unused]] const ssize_t N = read(Pipe[0], Buf, sizeof Buf - 1);
    close(Pipe[0]);
    waitpid(Child, nullptr, 0);
    return std::atof(Buf);
}

} // namespace

int main(int Argc, char **Argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto Start = std::chrono::steady_clock::now();
    if (Argc == 3 && std::string(Argv[1]) == "--one") return OneStart(Argv[2], Start);
    const std::string Self = fs::read_symlink("/proc/self/exe").string();
    // The starts talk to no service: a closed port of ours, inherited by each start.
    if (!HoldClosedServicePort()) return 1;
    const fs::path Root = fs::temp_directory_path() / ("mandolo-startup-" + std::to_string(getpid()));
    const fs::path Sample = Root / "sample", Big = Root / "big";
    fs::create_directories(Sample / "Data");
    fs::create_directories(Big / "Data");
    const fs::path Deployz = fs::path(Self).parent_path().parent_path() / "src" / "deployz";
    for (const char *Name : {"Kookboek.brx", "Cat.txt"})
        fs::copy_file(Deployz / Name, Sample / "Data" / Name);
    WriteDataFolder((Big / "Data").string() + "/", 30000, 300);
    for (const auto &[Label, Dir] : {std::pair{"sample data", Sample}, std::pair{"30,000 dishes", Big}}) {
        Measure(Self, Dir.string()); // the first start writes the book list
        std::vector<double> Times;
        for (int K = 0; K < 5; ++K)
            Times.push_back(Measure(Self, Dir.string()));
        std::sort(Times.begin(), Times.end());
        std::printf("start-up to first paint, %s: median %.0f ms (min %.0f, max %.0f)\n", Label, Times[2], Times[0],
                    Times[4]);
    }
    fs::remove_all(Root);
    return 0;
}
