// port_watch PORT: listens on 127.0.0.1:PORT while a test run goes on and prints a line for every connection made to
// it, so that the run can fail when a test talked to the household service's port. Ends on SIGTERM. When the port is
// taken (a service of the person's runs there) it says so on standard error and ends at once with status 0: what such a
// service sees cannot be watched from here.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int Argc, char **Argv) {
    if (Argc != 2) {
        std::fputs("usage: port_watch PORT\n", stderr);
        return 2;
    }
    const int Fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(std::atoi(Argv[1])));
    if (Fd < 0 || bind(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0 || listen(Fd, 64) != 0) {
        std::fprintf(stderr, "port_watch: port %s is in use; not watched\n", Argv[1]);
        return 0;
    }
    std::signal(SIGTERM, [](int) { _exit(0); });
    for (;;) {
        sockaddr_in Peer{};
        socklen_t Len = sizeof Peer;
        const int C = accept(Fd, reinterpret_cast<sockaddr *>(&Peer), &Len);
        if (C < 0) continue;
        std::printf("connection from port %d\n", ntohs(Peer.sin_port));
        std::fflush(stdout);
        close(C);
    }
}
