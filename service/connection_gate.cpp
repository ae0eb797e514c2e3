/*
 * Accepts connections and gathers their request headers on one epoll thread, then hands them to a
 * fixed set of worker threads that serve them with blocking calls. A connection moves from the
 * waiting map to the queue and on to one worker; whoever holds it last frees its TLS session,
 * closes it and gives back its place in the counts. Counts and queue each have their own mutex,
 * while the waiting map belongs to the epoll thread alone. The stream wraps an admitted connection
 * and applies the limits on size, pace and time as bytes pass. Listen has to succeed before Run,
 * which returns after Stop.
 */
#include "connection_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TClock = TGateClock;

// Room beside a body limit for the framing of a chunked body and a form's boundaries.
constexpr size_t kFraming = 65536;

// Open connections per address and in all; relay threads end admitted ones, so the gate and they share this.
struct TCounts {
    // Guards both the map and the total, which change together.
    std::mutex Lock;
    std::map<std::string, int> PerAddress;
    int Total = 0;
    // To be called once for each connection that was counted. An address whose count reaches zero
    // leaves the map, so past visitors do not pile up in it.
    void Release(const std::string &Address) {
        std::lock_guard<std::mutex> Hold(Lock);
        if (--PerAddress[Address] <= 0) PerAddress.erase(Address);
        --Total;
    }
};

// A connection whose request headers have not all come yet: what came so far is kept and sent on when admitted.
struct TWaiting {
    std::string Address;
    // The deadline is fixed at acceptance and does not move when bytes arrive, so a client that
    // sends its headers drop by drop is still cut off.
    TClock::time_point Accepted, Deadline;
    std::string Received;
    // Owned by this entry until Admit moves it to the queue; Drop frees it otherwise.
    SSL *Tls = nullptr;      // over TLS: the session
    bool Handshaken = false; // its handshake made
};

// The connections whose headers are complete, waiting for a worker; a worker takes the first one whose address has
// fewer than its share of workers.
struct TQueue {
    // Guards every field below; the workers sleep on Ready with it.
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<TAdmitted> Waiting;
    std::map<std::string, int> Serving;      // workers busy per address
    std::map<std::string, int> HeavyServing; // of which with heavy requests
    int Heavy = 0;                           // heavy requests served in all
    bool Stopping = false;
};

// Gives the address without the port, so that all connections of one host share a count. When the
// peer cannot be read the answer is "?", and such connections share that count.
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

// Negative once T has passed. Parts of a millisecond are cut off, so 0 can still mean that a
// little time is left.
long long MsUntil(TGateClock::time_point T) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(T - TGateClock::now()).count();
}

// Bare line feeds are accepted as well as CR LF. The whole text is searched each time, because the
// blank line may arrive split over two reads.
bool HeadersComplete(const std::string &S) {
    return S.find("\r\n\r\n") != std::string::npos || S.find("\n\n") != std::string::npos;
}

// A limit of zero would mean waiting without end, hence at least 1 ms. 1500 ms becomes 1 s and
// 500,000 µs.
void SetReceiveLimit(int Fd, long long Ms) {
    Ms = std::max<long long>(Ms, 1);
    const timeval Limit{static_cast<time_t>(Ms / 1000), static_cast<suseconds_t>((Ms % 1000) * 1000)};
    setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Limit, sizeof Limit);
}

} // namespace

TConnectionGate::~TConnectionGate() {
    for (int Fd : {FListen, FWake[0], FWake[1]})
        if (Fd >= 0) close(Fd);
}

bool TConnectionGate::Listen(const std::string &Host, int Port) {
    // An empty host gives the wildcard address through AI_PASSIVE. Of the addresses found only the
    // first is tried.
    addrinfo Hints{}, *Found = nullptr;
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    Hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    const std::string Service = std::to_string(Port);
    if (getaddrinfo(Host.empty() ? nullptr : Host.c_str(), Service.c_str(), &Hints, &Found) != 0 || !Found) {
        // getaddrinfo reports through its own result, so errno is set here for a caller that looks
        // at it.
        errno = EADDRNOTAVAIL;
        return false;
    }
    // Non-blocking, since Accept calls accept4 until it fails: a blocking socket would hold the
    // whole loop there.
    FListen = socket(Found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int On = 1;
    setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    const bool Ok = FListen >= 0 && bind(FListen, Found->ai_addr, Found->ai_addrlen) == 0 && listen(FListen, 512) == 0;
    freeaddrinfo(Found);
    if (!Ok) return false;
    // Port 0 lets the system choose, so the real port is read back from the bound socket.
    sockaddr_storage A{};
    socklen_t L = sizeof A;
    getsockname(FListen, reinterpret_cast<sockaddr *>(&A), &L);
    FPort = ntohs(A.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&A)->sin6_port
                                          : reinterpret_cast<sockaddr_in *>(&A)->sin_port);
    return pipe2(FWake, O_CLOEXEC | O_NONBLOCK) == 0;
}

// The flag is set before the byte is written, so the loop that wakes sees it. Without the byte,
// epoll_wait could sleep on with no timeout while no connection comes.
void TConnectionGate::Stop() {
    FStop = true;
    if (FWake[1] >= 0) [[maybe_unused]]
        const ssize_t N = write(FWake[1], "x", 1);
}

void TConnectionGate::Run(const TServe &Serve) {
    const int Ep = epoll_create1(EPOLL_CLOEXEC);
    // Level-triggered: a descriptor with unread bytes is reported again on the next wait. The same
    // call adds a descriptor or, with EPOLL_CTL_MOD, changes what it is watched for.
    auto Watch = [Ep](int Fd, uint32_t More = 0, int Op = EPOLL_CTL_ADD) {
        epoll_event E{};
        E.events = EPOLLIN | EPOLLRDHUP | More;
        E.data.fd = Fd;
        epoll_ctl(Ep, Op, Fd, &E);
    };
    Watch(FListen);
    Watch(FWake[0]);
    auto Counts = std::make_shared<TCounts>();
    TQueue Queue;
    // The workers: each serves one admitted connection at a time and closes it.
    std::vector<std::thread> Workers;
    // At least one worker runs even when the limit says 0; otherwise admitted connections would
    // stay queued.
    for (int K = 0; K < std::max(1, FLimits.Workers); ++K)
        Workers.emplace_back([&] {
            for (;;) {
                TAdmitted C;
                {
                    std::unique_lock<std::mutex> Hold(Queue.Lock);
                    std::deque<TAdmitted>::iterator It;
                    const auto Count = [](const std::map<std::string, int> &M, const std::string &A) {
                        const auto S = M.find(A);
                        return S == M.end() ? 0 : S->second;
                    };
                    // Picks the oldest connection that may be served now, passing over addresses
                    // at their share. With two workers per address, A busy on two and a queue of
                    // A, A, B, the next one taken is B. The lock is held from the search to the
                    // erase, so It stays valid.
                    Queue.Ready.wait(Hold, [&] {
                        if (Queue.Stopping) return true;
                        It = std::find_if(Queue.Waiting.begin(), Queue.Waiting.end(), [&](const TAdmitted &A) {
                            return Count(Queue.Serving, A.Address) < FLimits.WorkersPerAddress &&
                                   (!A.Heavy || (Queue.Heavy < FLimits.HeavyWorkers &&
                                                 Count(Queue.HeavyServing, A.Address) < FLimits.HeavyPerAddress));
                        });
                        return It != Queue.Waiting.end();
                    });
                    // What is still queued at this point is closed by Run itself.
                    if (Queue.Stopping) return;
                    C = std::move(*It);
                    Queue.Waiting.erase(It);
                    ++Queue.Serving[C.Address];
                    if (C.Heavy) ++Queue.Heavy, ++Queue.HeavyServing[C.Address];
                }
                // A connection that waited past its request's deadline is not served.
                if (MsUntil(C.Accepted + std::chrono::milliseconds(FLimits.RequestMs)) > 0) {
                    // The socket was non-blocking for the epoll loop. The worker wants blocking
                    // calls, bounded by the send and receive timeouts set here.
                    fcntl(C.Fd, F_SETFL, fcntl(C.Fd, F_GETFL) & ~O_NONBLOCK);
                    const timeval Limit{FLimits.IdleMs / 1000, (FLimits.IdleMs % 1000) * 1000};
                    setsockopt(C.Fd, SOL_SOCKET, SO_SNDTIMEO, &Limit, sizeof Limit);
                    SetReceiveLimit(C.Fd, FLimits.IdleMs);
                    Serve(C);
                }
                // The session says goodbye over the socket, so this has to come before the close.
                if (C.Tls) {
                    SSL_shutdown(C.Tls);
                    SSL_free(C.Tls);
                }
                close(C.Fd);
                // The place is given back only after the close, so the counts never fall below
                // what is really open.
                Counts->Release(C.Address);
                {
                    std::lock_guard<std::mutex> Hold(Queue.Lock);
                    if (--Queue.Serving[C.Address] <= 0) Queue.Serving.erase(C.Address);
                    if (C.Heavy) {
                        --Queue.Heavy;
                        if (--Queue.HeavyServing[C.Address] <= 0) Queue.HeavyServing.erase(C.Address);
                    }
                }
                // The share just freed may make a connection eligible that the sleeping workers
                // passed over before, so they all look again.
                Queue.Ready.notify_all();
            }
        });
    std::map<int, TWaiting> Waiting;
    // Undoes everything an entry stands for; Fd has to be in Waiting, since the lookup would
    // otherwise create an empty entry. References to the entry are dead afterwards, so callers
    // return or move on. SSL_free accepts the null of a plain connection.
    auto Drop = [&](int Fd) {
        epoll_ctl(Ep, EPOLL_CTL_DEL, Fd, nullptr);
        SSL_free(Waiting[Fd].Tls);
        close(Fd);
        Counts->Release(Waiting[Fd].Address);
        Waiting.erase(Fd);
    };
    // The connection waiting longest for its headers, of Address or (empty) of any address; -1 when none waits.
    auto Oldest = [&](const std::string &Address) {
        int Fd = -1;
        // Every deadline is the acceptance time plus the same HeaderMs, so the earliest deadline
        // marks the longest wait.
        TClock::time_point First = TClock::time_point::max();
        for (const auto &[F, W] : Waiting)
            if ((Address.empty() || W.Address == Address) && W.Deadline < First) First = W.Deadline, Fd = F;
        return Fd;
    };
    // Takes all pending connections in one go, until accept4 has none left or fails.
    auto Accept = [&] {
        for (;;) {
            const int Fd = accept4(FListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (Fd < 0) return;
            const std::string Address = PeerAddress(Fd);
            int AddressCount, Total;
            {
                // The numbers are copied and the lock released, because Drop below takes the same
                // lock through Release. Only this thread raises the counts; workers can only lower
                // them in between, so the limits still hold.
                std::lock_guard<std::mutex> Hold(Counts->Lock);
                AddressCount = Counts->PerAddress[Address];
                Total = Counts->Total;
            }
            if (AddressCount >= FLimits.PerAddress || Total >= FLimits.Total) {
                // An address at its own limit loses one of its own waiting connections, so it
                // cannot push out others. Only when the total alone is full may the victim be of
                // any address.
                const int Victim = Oldest(AddressCount >= FLimits.PerAddress ? Address : std::string());
                if (Victim < 0) {
                    close(Fd); // everything of this address is queued or served: it waits for its own answers
                    continue;
                }
                Drop(Victim);
            }
            {
                std::lock_guard<std::mutex> Hold(Counts->Lock);
                ++Counts->PerAddress[Address];
                ++Counts->Total;
            }
            const TClock::time_point Now = TClock::now();
            // The entry is made, and counted, before the TLS session, so that a failure there can
            // be undone by Drop like any other.
            TWaiting &W = Waiting[Fd] = {Address, Now, Now + std::chrono::milliseconds(FLimits.HeaderMs), {}};
            if (FTls) {
                W.Tls = SSL_new(FTls);
                if (!W.Tls || SSL_set_fd(W.Tls, Fd) != 1) {
                    Drop(Fd);
                    continue;
                }
                SSL_set_accept_state(W.Tls);
            }
            Watch(Fd);
        }
    };
    auto Admit = [&](int Fd, TWaiting &W) {
        // Unwatched before it is queued: a worker may take it at once, and the loop must not read
        // from it, or from a reused number, at the same time.
        epoll_ctl(Ep, EPOLL_CTL_DEL, Fd, nullptr);
        {
            std::lock_guard<std::mutex> Hold(Queue.Lock);
            // Judged before the received text is moved into the queue on the next line.
            const bool Heavy = HeavyRequest(W.Received);
            Queue.Waiting.push_back({Fd, std::move(W.Received), W.Address, W.Accepted, TClock::now(),
                                     std::exchange(W.Tls, nullptr), Heavy});
        }
        Queue.Ready.notify_all();
        // Only the entry goes. The connection stays open and counted, and its TLS session now
        // belongs to the queue.
        Waiting.erase(Fd);
    };
    // Over TLS: the handshake and then the request headers, each step as far as what came allows; the connection is
    // watched for what the session waits for.
    auto ReadTls = [&](int Fd, TWaiting &W) {
        // False means a real failure rather than a wait, and the caller then drops the connection.
        const auto WaitFor = [&](int Error) {
            if (Error != SSL_ERROR_WANT_READ && Error != SSL_ERROR_WANT_WRITE) return false;
            Watch(Fd, Error == SSL_ERROR_WANT_WRITE ? static_cast<uint32_t>(EPOLLOUT) : 0u, EPOLL_CTL_MOD);
            return true;
        };
        if (!W.Handshaken) {
            const int R = SSL_accept(W.Tls);
            if (R != 1) {
                if (!WaitFor(SSL_get_error(W.Tls, R))) Drop(Fd);
                return;
            }
            W.Handshaken = true;
            // Back to watching for reading only: left over from the handshake, EPOLLOUT would be
            // reported on every wait and keep the loop spinning.
            Watch(Fd, 0, EPOLL_CTL_MOD);
        }
        char Buf[16384];
        // Reads on until the session asks to wait. Decrypted bytes left inside it would not show
        // on the socket, so epoll would not report them.
        while (W.Received.size() <= FLimits.HeaderBytes && !HeadersComplete(W.Received)) {
            const int N = SSL_read(W.Tls, Buf, sizeof Buf);
            if (N > 0) {
                W.Received.append(Buf, static_cast<size_t>(N));
                continue;
            }
            if (!WaitFor(SSL_get_error(W.Tls, N))) return Drop(Fd);
            break;
        }
        // Completeness is tested before size, because body bytes that came along may take the text
        // past HeaderBytes.
        if (HeadersComplete(W.Received)) {
            Admit(Fd, W);
        } else if (W.Received.size() > FLimits.HeaderBytes) {
            Drop(Fd);
        }
    };
    auto Read = [&](int Fd) {
        TWaiting &W = Waiting[Fd];
        if (FTls) return ReadTls(Fd, W);
        char Buf[16384];
        for (;;) {
            const ssize_t N = recv(Fd, Buf, sizeof Buf, 0);
            if (N < 0 && errno == EINTR) continue;
            if (N < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (N <= 0) return Drop(Fd);
            W.Received.append(Buf, static_cast<size_t>(N));
            // Bounds what one fast sender can make the loop take in: at most two buffers beyond
            // HeaderBytes.
            if (W.Received.size() > FLimits.HeaderBytes + sizeof Buf) break;
        }
        if (HeadersComplete(W.Received)) {
            Admit(Fd, W);
        } else if (W.Received.size() > FLimits.HeaderBytes) {
            Drop(Fd);
        }
    };

    epoll_event Events[64];
    while (!FStop) {
        // With no headers outstanding there is no deadline to watch, so the wait lasts until a
        // connection or Stop.
        int Timeout = -1;
        if (!Waiting.empty()) {
            TClock::time_point First = TClock::time_point::max();
            for (const auto &[F, W] : Waiting)
                First = std::min(First, W.Deadline);
            // One more because MsUntil rounds down: with 2.7 ms left it waits 3 ms, not 2, and so
            // does not wake early only to spin until the deadline.
            Timeout = static_cast<int>(std::max<long long>(0, MsUntil(First)) + 1);
        }
        const int N = epoll_wait(Ep, Events, 64, Timeout);
        for (int I = 0; I < N; ++I) {
            const int Fd = Events[I].data.fd;
            // Accept may have dropped a connection whose event comes later in the same batch,
            // hence the check that the descriptor is still in Waiting. The wake byte needs no
            // handling: the loop condition sees FStop.
            if (Fd == FListen)
                Accept();
            else if (Fd != FWake[0] && Waiting.count(Fd))
                Read(Fd);
        }
        const TClock::time_point Now = TClock::now();
        for (auto It = Waiting.begin(); It != Waiting.end();) {
            const int Fd = It->first;
            // Stepped on before Drop erases the entry, which would invalidate the iterator.
            ++It;
            if (Waiting[Fd].Deadline <= Now) Drop(Fd);
        }
    }
    for (auto It = Waiting.begin(); It != Waiting.end();)
        Drop((It++)->first);
    {
        // Under the lock, so that no worker can take a connection while the queue is being closed.
        // Those still queued end without an answer.
        std::lock_guard<std::mutex> Hold(Queue.Lock);
        Queue.Stopping = true;
        for (TAdmitted &C : Queue.Waiting) {
            SSL_free(C.Tls);
            close(C.Fd);
            Counts->Release(C.Address);
        }
        Queue.Waiting.clear();
    }
    Queue.Ready.notify_all();
    // A worker finishes the request it is serving first, so Run can last that long. The joins have
    // to come before the return, as the workers use the queue and lambdas of this frame.
    for (std::thread &T : Workers)
        T.join();
    close(Ep);
}

// --- The gated stream --------------------------------------------------------------------------------------------

bool HeavyRequest(const std::string &Received) {
    std::string Method, Path;
    RequestTarget(Received, Method, Path);
    // These downloads are heavy whatever the size of the request; the book list is the exception.
    // The path comes without its query, so "/books/booklist.rx?x=1" is still the light one.
    if ((Method == "GET" || Method == "HEAD") && ((Path.starts_with("/books/") && Path != "/books/booklist.rx") ||
                                                  Path.starts_with("/pub/") || Path.starts_with("/site/")))
        return true;
    size_t End = Received.find("\r\n\r\n"), Skip = 4;
    if (End == std::string::npos) End = Received.find("\n\n"), Skip = 2;
    // Without an end of headers nothing can be said about the body, so the request counts as
    // heavy.
    if (End == std::string::npos) return true;
    std::string Head(Received, 0, End);
    std::transform(Head.begin(), Head.end(), Head.begin(), [](unsigned char C) { return std::tolower(C); });
    const size_t Came = Received.size() - End - Skip;
    // Heavy when part of the body is still to come: 5000 announced with 1200 received is heavy,
    // with all 5000 received it is not. The line feed in the pattern ties it to the start of a
    // header line, and 16 is the pattern's length.
    if (const size_t At = Head.find("\ncontent-length:"); At != std::string::npos)
        return std::strtoull(Head.c_str() + At + 16, nullptr, 10) > Came;
    // A body in chunks has all come with its last, empty chunk.
    return Head.find("\ntransfer-encoding:") != std::string::npos &&
           Received.find("\r\n0\r\n\r\n", End) == std::string::npos;
}

// Both results stay empty unless the first line holds two spaces. "GET /memo.php?x=1 HTTP/1.1"
// gives "GET" and "/memo.php".
void RequestTarget(const std::string &Received, std::string &Method, std::string &Path) {
    Method.clear(), Path.clear();
    // With no line end yet, the whole text counts as the first line.
    const size_t LineEnd = std::min(Received.find_first_of("\r\n"), Received.size());
    const size_t Space = Received.find(' ');
    if (Space == std::string::npos || Space > LineEnd) return;
    const size_t Space2 = Received.find(' ', Space + 1);
    if (Space2 == std::string::npos || Space2 > LineEnd) return;
    Method = Received.substr(0, Space);
    Path = Received.substr(Space + 1, Space2 - Space - 1);
    if (const size_t Query = Path.find('?'); Query != std::string::npos) Path.resize(Query);
}

TGatedStream::TGatedStream(TAdmitted &Connection, const TGateLimits &Limits, size_t BodyLimit)
    : FConn(Connection), FLimits(Limits), FBodyLimit(BodyLimit) {
    // The header part includes its blank line, so what follows it is body.
    size_t End = FConn.Received.find("\r\n\r\n");
    if (End != std::string::npos)
        FHeaderEnd = End + 4;
    else if ((End = FConn.Received.find("\n\n")) != std::string::npos)
        FHeaderEnd = End + 2;
    else
        FHeaderEnd = FConn.Received.size();
    // A body announced larger than the limit is refused before a byte of it is read.
    std::string Lower(FConn.Received, 0, FHeaderEnd);
    std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return std::tolower(C); });
    if (const size_t At = Lower.find("\ncontent-length:"); At != std::string::npos) {
        const unsigned long long Announced = std::strtoull(Lower.c_str() + At + 16, nullptr, 10);
        // Capped so that a huge announced number stays positive as a signed value: -1 stands for a
        // chunked body of unknown length.
        FAnnounced = static_cast<long long>(std::min<unsigned long long>(Announced, 1ull << 62));
        if (Announced > FBodyLimit) Refuse(413, "#7# Te groot");
    } else if (Lower.find("\ntransfer-encoding:") != std::string::npos) {
        FAnnounced = -1;
    }
    // Body bytes that came along with the headers count towards the limit from the start.
    FBody = FConn.Received.size() - FHeaderEnd;
    if (FBody > FBodyLimit + kFraming) Refuse(413, "#7# Te groot");
}

bool TGatedStream::WaitReadable() const {
    if (FRefused) return false;
    // Bytes already held here or inside the TLS session would not show in poll, so they are looked
    // at first.
    if (FOffset < FConn.Received.size()) return true;
    if (FConn.Tls && SSL_pending(FConn.Tls) > 0) return true;
    // The shorter of the idle time and what is left of the whole request: with 10,000 ms idle and
    // 3,000 ms left it waits 3,000.
    const long long Left =
        std::min<long long>(FLimits.IdleMs, MsUntil(FConn.Accepted + std::chrono::milliseconds(FLimits.RequestMs)));
    if (Left <= 0) return false;
    pollfd P{FConn.Fd, POLLIN, 0};
    for (;;) {
        const int N = poll(&P, 1, static_cast<int>(Left));
        if (N < 0 && errno == EINTR) continue;
        return N > 0;
    }
}

bool TGatedStream::is_readable() const {
    return WaitReadable();
}

bool TGatedStream::is_writable() const {
    return !FRefused;
}

ssize_t TGatedStream::read(char *Ptr, size_t Size) {
    if (FRefused) return -1;
    // Hands out what the gate already read before touching the socket. FBody is not raised here,
    // as the constructor counted these bytes.
    if (FOffset < FConn.Received.size()) {
        const size_t N = std::min(Size, FConn.Received.size() - FOffset);
        std::memcpy(Ptr, FConn.Received.data() + FOffset, N);
        FOffset += N;
        return static_cast<ssize_t>(N);
    }
    if (!WaitReadable()) {
        // Only a request past its whole time gets the 408; one that merely fell silent ends with a
        // failed read.
        if (MsUntil(FConn.Accepted + std::chrono::milliseconds(FLimits.RequestMs)) <= 0) Refuse(408, "#8# Te traag");
        return -1;
    }
    const ssize_t N = Receive(Ptr, Size);
    if (N <= 0) return N;
    FBody += static_cast<size_t>(N);
    // The body's bytes as they arrive, chunked or not: chunk lines and form boundaries have some room beside the limit.
    if (FBody > FBodyLimit + kFraming) {
        Refuse(413, "#7# Te groot");
        return -1;
    }
    // The pace is an average since the headers were complete, with the early body bytes included.
    // 30,000 bytes in 6,000 ms is 5,000 a second, compared with MinRate once the grace time is
    // over.
    const long long Ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(TGateClock::now() - FConn.HeadersDone).count();
    if (Ms > FLimits.RateGraceMs && FBody * 1000 / static_cast<size_t>(Ms) < FLimits.MinRate) {
        Refuse(408, "#8# Te traag");
        return -1;
    }
    return N;
}

ssize_t TGatedStream::Receive(char *Ptr, size_t Size) {
    if (!FConn.Tls) return recv(FConn.Fd, Ptr, Size, 0);
    // SSL_read takes an int, hence the cap on the size.
    const int N = SSL_read(FConn.Tls, Ptr, static_cast<int>(std::min<size_t>(Size, 1 << 30)));
    // An orderly TLS close is reported as 0, like the end of a plain connection; other failures
    // become -1.
    return N > 0 ? N : (SSL_get_error(FConn.Tls, N) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
}

bool TGatedStream::Send(const char *Data, size_t Size) {
    // The clock starts with the first sending, so the time spent making the answer does not count
    // as slowness of the reader.
    if (FSent == 0) FFirstSend = TGateClock::now();
    while (Size > 0) {
        // A reader that takes the answer too slowly is given up: it would keep its worker as long as it liked.
        const long long Ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(TGateClock::now() - FFirstSend).count();
        if (Ms > FLimits.RateGraceMs && FSent * 1000 / static_cast<size_t>(Ms) < FLimits.MinRate) return false;
        ssize_t N;
        if (FConn.Tls) {
            // In pieces, so that the rate is looked at between them; each waits at most the idle time.
            const int W = SSL_write(FConn.Tls, Data, static_cast<int>(std::min<size_t>(Size, 65536)));
            N = W > 0 ? W : -1;
        } else {
            pollfd P{FConn.Fd, POLLOUT, 0};
            // The wait is kept to the shorter of the two limits so that the pace is looked at
            // again regularly.
            const int Ready = poll(&P, 1, std::min(FLimits.IdleMs, FLimits.RateGraceMs));
            if (Ready < 0 && errno == EINTR) continue;
            if (Ready < 0) return false;
            // Before the first byte has gone, the idle time decides when to give up; after that
            // the pace check at the top of the loop does.
            if (Ready == 0) {
                if (std::chrono::duration_cast<std::chrono::milliseconds>(TGateClock::now() - FFirstSend).count() >
                        FLimits.IdleMs &&
                    FSent == 0)
                    return false;
                continue;
            }
            // The socket blocks by now, so MSG_DONTWAIT makes send take only what fits and return
            // to the checks above. The loop then goes on from the part that went.
            N = send(FConn.Fd, Data, Size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (N < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        }
        if (N <= 0) return false;
        Data += N;
        Size -= static_cast<size_t>(N);
        FSent += static_cast<size_t>(N);
    }
    return true;
}

// Reports the whole size or failure, never a part, since Send itself loops over partial writes.
ssize_t TGatedStream::write(const char *Ptr, size_t Size) {
    // After a refusal the server's own answer (to a read that failed) is not sent: the refusal was.
    if (FRefused) return static_cast<ssize_t>(Size);
    return Send(Ptr, Size) ? static_cast<ssize_t>(Size) : -1;
}

// Only the first refusal is sent. "#7# Te groot" gives a Content-Length of 13, its line feed
// included.
void TGatedStream::Refuse(int Status, const char *Text) {
    if (FRefused) return;
    const std::string Body = std::string(Text) + "\n";
    const std::string Head =
        "HTTP/1.1 " + std::to_string(Status) + (Status == 413 ? " Payload Too Large" : " Request Timeout") +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(Body.size()) +
        "\r\nConnection: close\r\n\r\n";
    Send(Head.data(), Head.size());
    Send(Body.data(), Body.size());
    // From here on reads fail and writes are swallowed, so the server above winds the request up
    // without a second answer.
    FRefused = true;
    // What else the client sends is not read: the connection ends.
    shutdown(FConn.Fd, SHUT_RD);
}

void TGatedStream::RefuseBusy(int RetryAfterSeconds, const char *Text) {
    if (FRefused) return;
    const std::string Body = std::string(Text) + "\n";
    const std::string Head =
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: " + std::to_string(RetryAfterSeconds) +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(Body.size()) +
        "\r\nConnection: close\r\n\r\n";
    Send(Head.data(), Head.size());
    Send(Body.data(), Body.size());
    FRefused = true;
    // A client that asked first ("Expect: 100-continue") sends nothing more; one that sends its body before reading
    // would get a reset connection, and lose the answer, were its bytes left unread when the connection closes.
    if (FConn.Tls) return;
    // Two seconds in all for reading the rest away, so that a slow sender does not keep the worker
    // much longer.
    const auto Until = TGateClock::now() + std::chrono::seconds(2);
    // A chunked body has no announced length, so the most that would have been accepted is used.
    // With 15 MB announced and 1 MB come with the headers, up to 14 MB is read and thrown away.
    const size_t Left = FAnnounced < 0 ? FBodyLimit + kFraming : static_cast<size_t>(FAnnounced);
    size_t Dropped = FConn.Received.size() - FHeaderEnd;
    char Buf[16384];
    while (Dropped < Left) {
        const long long Ms = MsUntil(Until);
        pollfd P{FConn.Fd, POLLIN, 0};
        if (Ms <= 0 || poll(&P, 1, static_cast<int>(Ms)) <= 0) break;
        const ssize_t N = recv(FConn.Fd, Buf, sizeof Buf, 0);
        if (N <= 0) break;
        Dropped += static_cast<size_t>(N);
    }
}

void TGatedStream::get_remote_ip_and_port(std::string &Ip, int &Port) const {
    // The address is the one read at acceptance; no port was kept, so 0 is given.
    Ip = FConn.Address;
    Port = 0;
}

void TGatedStream::get_local_ip_and_port(std::string &Ip, int &Port) const {
    Ip.clear();
    Port = 0;
}
