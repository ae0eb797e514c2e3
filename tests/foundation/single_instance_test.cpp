#include "foundation/single_instance.h"

#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/folders.h"
#include "test_folder.h"

namespace {

class SingleInstanceTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        setenv("XDG_RUNTIME_DIR", Dir8.c_str(), 1);
    }

    // A first copy in its own process: it says "r" on Ready once it holds the instance, and exits 0 when it gets a
    // wake-up within 10 seconds.
    pid_t StartFirst(const char *Name, int &Ready) {
        int Pipe[2];
        EXPECT_EQ(pipe(Pipe), 0);
        const pid_t Pid = fork();
        if (Pid == 0) {
            close(Pipe[0]);
            if (SingleInstance(Utf8ToText(Name))) _exit(3);
            static bool Woken = false;
            SetWakeUpHandler([] { Woken = true; });
            if (write(Pipe[1], "r", 1) != 1) _exit(4);
            for (int I = 0; I < 100 && !Woken; ++I) {
                pollfd P = {InstanceWakeUpFd(), POLLIN, 0};
                poll(&P, 1, 100);
                InstanceHandleWakeUps();
            }
            _exit(Woken ? 0 : 2);
        }
        close(Pipe[1]);
        Ready = Pipe[0];
        char C = 0;
        EXPECT_EQ(read(Ready, &C, 1), 1);
        return Pid;
    }

    // A later start in its own process; returns its exit status, 10 + answer when SingleInstance returned.
    static int StartAnother(const char *Name) {
        const pid_t Pid = fork();
        if (Pid == 0) _exit(SingleInstance(Utf8ToText(Name)) ? 10 : 11);
        return Wait(Pid);
    }

    static int Wait(pid_t Pid) {
        int Status = 0;
        waitpid(Pid, &Status, 0);
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -WTERMSIG(Status);
    }
};

TEST_F(SingleInstanceTest, ASecondCopyWakesTheFirst) {
    int Ready;
    const pid_t First = StartFirst("/opt/mandolo/Mandolo", Ready);
    EXPECT_EQ(StartAnother("/opt/mandolo/Mandolo"), 10);
    EXPECT_EQ(Wait(First), 0);
    close(Ready);
    struct stat St;
    EXPECT_EQ(stat((Dir8 + "mandolo/optmandoloMandolo_Mutex").c_str(), &St), 0);
}

TEST_F(SingleInstanceTest, OtherInstallationsRunSideBySide) {
    int Ready;
    const pid_t First = StartFirst("/a/Mandolo", Ready);
    EXPECT_EQ(StartAnother("/b/Mandolo"), 11);
    kill(First, SIGKILL);
    Wait(First);
    close(Ready);
}

TEST_F(SingleInstanceTest, AKilledFirstCopyLeavesNoLock) {
    int Ready;
    const pid_t First = StartFirst("Mandolo", Ready);
    kill(First, SIGKILL);
    EXPECT_EQ(Wait(First), -SIGKILL);
    close(Ready);
    // The next start is the first copy again, and it is woken like any other.
    const pid_t Next = StartFirst("Mandolo", Ready);
    EXPECT_EQ(StartAnother("Mandolo"), 10);
    EXPECT_EQ(Wait(Next), 0);
    close(Ready);
}

TEST_F(SingleInstanceTest, InitDataFolderEndsASecondCopyWithExitCodeZero) {
    int Ready;
    const pid_t First = StartFirst("Mandolo", Ready);
    const pid_t Second = fork();
    if (Second == 0) {
        ProductName = u"Mandolo";
        InitDataFolder(fmProduct, u"");
        _exit(7); // not reached: the second copy ends in InitDataFolder
    }
    EXPECT_EQ(Wait(Second), 0);
    EXPECT_EQ(Wait(First), 0);
    close(Ready);
}

TEST_F(SingleInstanceTest, ThePrivateFolderMustBeTheUsers) {
    std::u16string Folder;
    ASSERT_TRUE(PrivateTempFolder(Folder));
    EXPECT_EQ(Folder, Path("mandolo/"));
    chmod(Path8("mandolo").c_str(), 0777);
    EXPECT_FALSE(PrivateTempFolder(Folder));
    chmod(Path8("mandolo").c_str(), 0700);
    rmdir(Path8("mandolo").c_str());
    ASSERT_EQ(symlink("/tmp", Path8("mandolo").c_str()), 0);
    EXPECT_FALSE(PrivateTempFolder(Folder));
    // Without a usable folder the program runs as the first copy.
    EXPECT_FALSE(SingleInstance(u"Mandolo"));
}

} // namespace
