// Servers for the online tests: the stand-in service as a child process, and small servers that misbehave.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text.h"

#ifdef MANDOLO_SERVICE
// mandolo-service on 127.0.0.1 on a free port, serving Root.
class TServiceProcess {
public:
    // Extra: further options (such as --cert and --key).
    explicit TServiceProcess(const std::string &Root, std::vector<std::string> Extra = {}) {
        int Pipe[2];
        if (pipe(Pipe) != 0) return;
        FPid = fork();
        if (FPid == 0) {
            dup2(Pipe[1], 1);
            close(Pipe[0]);
            std::vector<const char *> Args = {MANDOLO_SERVICE, "--root", Root.c_str(), "--listen", "127.0.0.1:0"};
            for (const std::string &E : Extra)
                Args.push_back(E.c_str());
            Args.push_back(nullptr);
            execv(MANDOLO_SERVICE, const_cast<char *const *>(Args.data()));
            _exit(127);
        }
        close(Pipe[1]);
        // "mandolo-service listening on 127.0.0.1:PORT, ..."
        FILE *Out = fdopen(Pipe[0], "r");
        char Line[512] = {};
        if (Out && std::fgets(Line, sizeof Line, Out)) {
            const char *Colon = std::strrchr(std::strtok(Line, ","), ':');
            Port = Colon ? std::atoi(Colon + 1) : 0;
        }
        if (Out) std::fclose(Out);
    }
    ~TServiceProcess() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    std::u16string Url(const char *Path) const {
        const std::string U = "http://127.0.0.1:" + std::to_string(Port) + "/" + Path;
        return std::u16string(U.begin(), U.end());
    }
    int Port = 0;
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
};
#endif

// A TCP connection to 127.0.0.1:Port, from the address From of the loopback net (another client machine, as the
// service sees it); -1 when it cannot be made.
inline int ConnectTo(int Port, const char *From = nullptr) {
    const int S = socket(AF_INET, SOCK_STREAM, 0);
    if (S >= 0 && From) {
        sockaddr_in Local{};
        Local.sin_family = AF_INET;
        inet_pton(AF_INET, From, &Local.sin_addr);
        if (bind(S, reinterpret_cast<sockaddr *>(&Local), sizeof Local) != 0) {
            close(S);
            return -1;
        }
    }
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(Port));
    if (S >= 0 && connect(S, reinterpret_cast<sockaddr *>(&A), sizeof A) == 0) return S;
    if (S >= 0) close(S);
    return -1;
}

// The whole answer (head and body) to Request, sent from the address From of the loopback net, read until the
// server closes; empty when no connection could be made.
inline std::string RawRequest(int Port, const std::string &Request, const char *From = nullptr) {
    const int S = ConnectTo(Port, From);
    if (S < 0) return {};
    send(S, Request.data(), Request.size(), MSG_NOSIGNAL);
    std::string Answer;
    char Buf[16384];
    for (ssize_t N; (N = recv(S, Buf, sizeof Buf, 0)) > 0;)
        Answer.append(Buf, static_cast<size_t>(N));
    close(S);
    return Answer;
}

// The whole answer (head and body) of a GET of Path with the user header Token.
inline std::string RawGet(int Port, const std::string &Path, const std::string &Token) {
    return RawRequest(Port, "GET " + Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Mandolo-User: " + Token +
                                "\r\nConnection: close\r\n\r\n");
}

// A token the service on Port hands out to a new user (asked from the address From of the loopback net); empty when
// it hands out none.
inline std::string IssueToken(int Port, const char *From = nullptr) {
    const std::string Answer = RawRequest(
        Port, "POST /token.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", From);
    const size_t At = Answer.find("\r\n\r\n#ok# ");
    return At == std::string::npos ? std::string() : Answer.substr(At + 9, 32);
}

// A server on Address (of the loopback net) that answers every request in one way: Silent never answers, Endless
// sends a body without end, Drip sends a body a byte every 100 ms, Fixed answers Status, the header lines Head and
// Body, Echo answers 200 with the request it received.
class TRawServer {
public:
    enum TMode { Silent, Endless, Drip, Fixed, Echo };
    explicit TRawServer(TMode Mode, int Status = 200, std::string Body = {}, std::string Head = {},
                        const char *Address = "127.0.0.1")
        : FMode(Mode), FStatus(Status), FBody(std::move(Body)), FHead(std::move(Head)) {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        int On = 1;
        setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        inet_pton(AF_INET, Address, &A.sin_addr);
        bind(FSocket, reinterpret_cast<sockaddr *>(&A), sizeof A);
        listen(FSocket, 8);
        socklen_t L = sizeof A;
        getsockname(FSocket, reinterpret_cast<sockaddr *>(&A), &L);
        Port = ntohs(A.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TRawServer() {
        FStop = true;
        shutdown(FSocket, SHUT_RDWR);
        close(FSocket);
        FThread.join();
    }
    std::u16string Url(const char *Path = "x") const { return Utf8ToText(Url8(Path)); }
    std::string Url8(const char *Path = "x") const {
        char Host[INET_ADDRSTRLEN] = {};
        sockaddr_in A{};
        socklen_t L = sizeof A;
        getsockname(FSocket, reinterpret_cast<sockaddr *>(&A), &L);
        inet_ntop(AF_INET, &A.sin_addr, Host, sizeof Host);
        return "http://" + std::string(Host) + ":" + std::to_string(Port) + "/" + Path;
    }
    std::string Received; // the last request (Echo)
    std::atomic<int> Accepted{0};
    int Port = 0;

private:
    void Run() {
        while (!FStop) {
            const int C = accept(FSocket, nullptr, nullptr);
            if (C < 0) return;
            ++Accepted;
            std::string Request;
            char Buf[65536];
            timeval T{0, 300000};
            setsockopt(C, SOL_SOCKET, SO_RCVTIMEO, &T, sizeof T);
            for (ssize_t N; (N = recv(C, Buf, sizeof Buf, 0)) > 0;)
                Request.append(Buf, static_cast<size_t>(N));
            Received = Request;
            if (FMode == Silent) {
                while (!FStop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else if (FMode == Endless) {
                const std::string Head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
                send(C, Head.data(), Head.size(), MSG_NOSIGNAL);
                const std::string Chunk(16384, 'x');
                while (!FStop && send(C, Chunk.data(), Chunk.size(), MSG_NOSIGNAL) > 0) {
                }
            } else if (FMode == Drip) {
                const std::string Head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
                send(C, Head.data(), Head.size(), MSG_NOSIGNAL);
                while (!FStop && send(C, "x", 1, MSG_NOSIGNAL) > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            } else {
                const std::string Body = FMode == Echo ? Request : FBody;
                const std::string Reply = "HTTP/1.1 " + std::to_string(FStatus) + " X\r\n" + FHead +
                                          "Content-Length: " + std::to_string(Body.size()) +
                                          "\r\nConnection: close\r\n\r\n" + Body;
                send(C, Reply.data(), Reply.size(), MSG_NOSIGNAL);
            }
            close(C);
        }
    }
    TMode FMode;
    int FStatus;
    std::string FBody, FHead;
    int FSocket = -1;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
