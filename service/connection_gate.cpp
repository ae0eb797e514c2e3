#include "connection_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// Open connections per address and in all; relay threads end admitted ones, so the gate and they share this.
struct TCounts {
    std::mutex Lock;
    std::map<std::string, int> PerAddress;
    int Total = 0;
    void Release(const std::string &Address) {
        std::lock_guard<std::mutex> Hold(Lock);
        if (--PerAddress[Address] <= 0) PerAddress.erase(Address);
        --Total;
    }
};

// A connection whose request headers have not all come yet: what came so far is kept and sent on when admitted.
struct TWaiting {
    std::string Address;
    TClock::time_point Deadline;
    std::string Received;
};

std::string PeerAddress(int Fd) {
    sockaddr_storage A{};
    socklen_t L = sizeof A;
    char Text[INET6_ADDRSTRLEN] = "?";
    if (getpeername(Fd, reinterpret_cast<sockaddr *>(&A), &L) == 0) {
        if (A.ss_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&A)->sin_addr, Text, sizeof Text);
        else if (A.ss_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&A)->sin6_addr, Text, sizeof Text);
    }
    return Text;
}

bool SendAll(int Fd, const char *Data, size_t Size) {
    while (Size > 0) {
        const ssize_t N = send(Fd, Data, Size, MSG_NOSIGNAL);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return false;
        Data += N;
        Size -= static_cast<size_t>(N);
    }
    return true;
}

// Carries one admitted connection to the server and its answer back, until either side ends or nothing moves for
// IdleMs. Closes the client socket and releases its count.
void Relay(int Client, std::string Received, std::string Address, int BackendPort, int IdleMs,
           std::shared_ptr<TCounts> Counts) {
    fcntl(Client, F_SETFL, fcntl(Client, F_GETFL) & ~O_NONBLOCK);
    const timeval Limit{IdleMs / 1000, (IdleMs % 1000) * 1000};
    setsockopt(Client, SOL_SOCKET, SO_SNDTIMEO, &Limit, sizeof Limit);
    const int Server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(BackendPort));
    if (Server >= 0 && connect(Server, reinterpret_cast<sockaddr *>(&A), sizeof A) == 0 &&
        SendAll(Server, Received.data(), Received.size())) {
        setsockopt(Server, SOL_SOCKET, SO_SNDTIMEO, &Limit, sizeof Limit);
        pollfd P[2] = {{Client, POLLIN, 0}, {Server, POLLIN, 0}};
        char Buf[65536];
        for (;;) {
            const int N = poll(P, 2, IdleMs);
            if (N < 0 && errno == EINTR) continue;
            if (N <= 0) break;
            if (P[0].revents) {
                const ssize_t R = recv(Client, Buf, sizeof Buf, 0);
                if (R > 0 && !SendAll(Server, Buf, static_cast<size_t>(R))) break;
                if (R <= 0) {
                    // The client has said all it will: the server may still answer.
                    shutdown(Server, SHUT_WR);
                    P[0].fd = -1;
                }
            }
            if (P[1].revents) {
                const ssize_t R = recv(Server, Buf, sizeof Buf, 0);
                if (R <= 0 || !SendAll(Client, Buf, static_cast<size_t>(R))) break;
            }
        }
    }
    if (Server >= 0) close(Server);
    close(Client);
    Counts->Release(Address);
}

bool HeadersComplete(const std::string &S) {
    return S.find("\r\n\r\n") != std::string::npos || S.find("\n\n") != std::string::npos;
}

} // namespace

TConnectionGate::~TConnectionGate() {
    for (int Fd : {FListen, FWake[0], FWake[1]})
        if (Fd >= 0) close(Fd);
}

bool TConnectionGate::Listen(const std::string &Host, int Port) {
    addrinfo Hints{}, *Found = nullptr;
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    Hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    const std::string Service = std::to_string(Port);
    if (getaddrinfo(Host.empty() ? nullptr : Host.c_str(), Service.c_str(), &Hints, &Found) != 0 || !Found) {
        errno = EADDRNOTAVAIL;
        return false;
    }
    FListen = socket(Found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int On = 1;
    setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    const bool Ok = FListen >= 0 && bind(FListen, Found->ai_addr, Found->ai_addrlen) == 0 && listen(FListen, 512) == 0;
    freeaddrinfo(Found);
    if (!Ok) return false;
    sockaddr_storage A{};
    socklen_t L = sizeof A;
    getsockname(FListen, reinterpret_cast<sockaddr *>(&A), &L);
    FPort = ntohs(A.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&A)->sin6_port
                                          : reinterpret_cast<sockaddr_in *>(&A)->sin_port);
    return pipe2(FWake, O_CLOEXEC | O_NONBLOCK) == 0;
}

void TConnectionGate::Stop() {
    FStop = true;
    if (FWake[1] >= 0) [[maybe_unused]] const ssize_t N = write(FWake[1], "x", 1);
}

void TConnectionGate::Run(int BackendPort) {
    const int Ep = epoll_create1(EPOLL_CLOEXEC);
    auto Watch = [Ep](int Fd) {
        epoll_event E{};
        E.events = EPOLLIN | EPOLLRDHUP;
        E.data.fd = Fd;
        epoll_ctl(Ep, EPOLL_CTL_ADD, Fd, &E);
    };
    Watch(FListen);
    Watch(FWake[0]);
    auto Counts = std::make_shared<TCounts>();
    std::map<int, TWaiting> Waiting;
    auto Drop = [&](int Fd) {
        epoll_ctl(Ep, EPOLL_CTL_DEL, Fd, nullptr);
        close(Fd);
        Counts->Release(Waiting[Fd].Address);
        Waiting.erase(Fd);
    };
    // The connection waiting longest, of Address or (empty) of any address; -1 when none waits.
    auto Oldest = [&](const std::string &Address) {
        int Fd = -1;
        TClock::time_point First = TClock::time_point::max();
        for (const auto &[F, W] : Waiting)
            if ((Address.empty() || W.Address == Address) && W.Deadline < First) First = W.Deadline, Fd = F;
        return Fd;
    };
    auto Accept = [&] {
        for (;;) {
            const int Fd = accept4(FListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (Fd < 0) return;
            const std::string Address = PeerAddress(Fd);
            int AddressCount, Total;
            {
                std::lock_guard<std::mutex> Hold(Counts->Lock);
                AddressCount = Counts->PerAddress[Address];
                Total = Counts->Total;
            }
            if (AddressCount >= FLimits.PerAddress || Total >= FLimits.Total) {
                const int Victim = Oldest(AddressCount >= FLimits.PerAddress ? Address : std::string());
                if (Victim < 0) {
                    close(Fd); // everything of this address is being served: it waits for its own answers
                    continue;
                }
                Drop(Victim);
            }
            {
                std::lock_guard<std::mutex> Hold(Counts->Lock);
                ++Counts->PerAddress[Address];
                ++Counts->Total;
            }
            Waiting[Fd] = {Address, TClock::now() + std::chrono::milliseconds(FLimits.HeaderMs), {}};
            Watch(Fd);
        }
    };
    auto Read = [&](int Fd) {
        TWaiting &W = Waiting[Fd];
        char Buf[16384];
        for (;;) {
            const ssize_t N = recv(Fd, Buf, sizeof Buf, 0);
            if (N < 0 && errno == EINTR) continue;
            if (N < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (N <= 0) return Drop(Fd);
            W.Received.append(Buf, static_cast<size_t>(N));
            if (W.Received.size() > FLimits.HeaderBytes + sizeof Buf) break;
        }
        if (HeadersComplete(W.Received)) {
            epoll_ctl(Ep, EPOLL_CTL_DEL, Fd, nullptr);
            std::thread(Relay, Fd, std::move(W.Received), W.Address, BackendPort, FLimits.IdleMs, Counts).detach();
            Waiting.erase(Fd);
        } else if (W.Received.size() > FLimits.HeaderBytes) {
            Drop(Fd);
        }
    };

    epoll_event Events[64];
    while (!FStop) {
        int Timeout = -1;
        if (!Waiting.empty()) {
            TClock::time_point First = TClock::time_point::max();
            for (const auto &[F, W] : Waiting)
                First = std::min(First, W.Deadline);
            const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(First - TClock::now()).count();
            Timeout = static_cast<int>(std::max<long long>(0, Left) + 1);
        }
        const int N = epoll_wait(Ep, Events, 64, Timeout);
        for (int I = 0; I < N; ++I) {
            const int Fd = Events[I].data.fd;
            if (Fd == FListen)
                Accept();
            else if (Fd != FWake[0] && Waiting.count(Fd))
                Read(Fd);
        }
        const TClock::time_point Now = TClock::now();
        for (auto It = Waiting.begin(); It != Waiting.end();) {
            const int Fd = It->first;
            ++It;
            if (Waiting[Fd].Deadline <= Now) Drop(Fd);
        }
    }
    for (auto It = Waiting.begin(); It != Waiting.end();)
        Drop((It++)->first);
    close(Ep);
}
