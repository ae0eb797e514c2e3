// The door in front of the stand-in's HTTP handling. A connection is served only once its request headers are
// complete, and its request is read within limits, so a client that connects and then sends slowly (or nothing, or
// too much) never holds more than its share of the workers:
//   client --TCP--> gate: one thread waits for every connection's headers (deadline, size and per-address limits)
//                   --> a queue --> a fixed set of workers, at most WorkersPerAddress of them for one address
//                   --> the worker reads the request through a TGatedStream (deadline, minimum rate, body limit) and
//                       answers it in-process: there is no second listening socket to reach around the gate.
// Over TLS the gate makes the handshake itself, without blocking (a client that stops halfway holds no worker), and
// reads the request headers through the session, all within the same header deadline.
// An address at its limit loses its oldest connection still waiting for headers, so a slow client from the same
// address as a normal one (a household behind one router) costs only its own connections.
// A request that may keep its worker long (a body still to come, or an answer that may be large: a book, a page) is
// heavy: at most a quarter of the workers serve heavy requests, two of them for one address, so slow senders and slow
// readers from a few addresses leave the rest of the workers to everyone else. A worker sends its answer within the
// request's deadline and at the minimum rate, or gives the connection up.
#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

using TGateClock = std::chrono::steady_clock;

struct TGateLimits {
    int HeaderMs = 5000;        // from accept to the end of the request headers
    size_t HeaderBytes = 32768; // headers larger than this are refused
    int PerAddress = 64;        // open connections of one client address, waiting, queued or served
    int Total = 1024;           // open connections in all
    int IdleMs = 30000;         // a served connection with nothing moving either way is closed
    int RequestMs = 120000;     // from accept to the end of the request's body
    size_t MinRate = 8192;      // bytes a second a body must average once RateGraceMs have passed
    int RateGraceMs = 5000;     // from the end of the headers
    int Workers = 32;           // requests served at once
    int WorkersPerAddress = 8;  // of which one client address may hold
    int HeavyWorkers = 8;       // of which heavy requests may hold
    int HeavyPerAddress = 2;    // and one client address's heavy requests
};

// A connection whose headers are complete, handed to a worker: its socket, what arrived so far, who sent it.
struct TAdmitted {
    int Fd = -1;
    std::string Received;
    std::string Address;
    TGateClock::time_point Accepted, HeadersDone;
    SSL *Tls = nullptr; // over TLS: the session, its handshake made
    bool Heavy = false; // it may keep its worker long (see above)
};

// Whether the request whose head (and what came of its body) is Received may keep a worker long: its body has not all
// come, or it asks for a file.
bool HeavyRequest(const std::string &Received);

class TConnectionGate {
public:
    // Serve answers one admitted connection (the gate closes it afterwards).
    using TServe = std::function<void(TAdmitted &Connection)>;

    explicit TConnectionGate(TGateLimits Limits = {}) : FLimits(Limits) {}
    TConnectionGate(const TConnectionGate &) = delete;
    TConnectionGate &operator=(const TConnectionGate &) = delete;
    ~TConnectionGate();
    // Listens on Host:Port (0: any free port); false with errno set when that fails.
    bool Listen(const std::string &Host, int Port);
    // The port listened on.
    int Port() const { return FPort; }
    const TGateLimits &Limits() const { return FLimits; }
    // Serves over TLS with Context (kept by the caller) from now on.
    void UseTls(SSL_CTX *Context) { FTls = Context; }
    // Admits connections and serves them with Serve on the workers until Stop; returns when stopped.
    void Run(const TServe &Serve);
    // Makes Run return (from any thread).
    void Stop();

private:
    TGateLimits FLimits;
    SSL_CTX *FTls = nullptr;
    int FListen = -1, FWake[2] = {-1, -1}, FPort = 0;
    std::atomic<bool> FStop{false};
};

// The request of an admitted connection as the HTTP server reads it: first what the gate received, then the socket.
// Reading ends (fails) past the request's deadline, when the body falls below the minimum rate, and past BodyLimit
// bytes of body (counted as they arrive, chunked or not): the last answers "413" itself. Writing ends (fails) past the
// request's deadline, after the idle time without progress, and when the answer goes out below the minimum rate.
class TGatedStream : public httplib::Stream {
public:
    TGatedStream(TAdmitted &Connection, const TGateLimits &Limits, size_t BodyLimit);
    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *Ptr, size_t Size) override;
    ssize_t write(const char *Ptr, size_t Size) override;
    void get_remote_ip_and_port(std::string &Ip, int &Port) const override;
    void get_local_ip_and_port(std::string &Ip, int &Port) const override;
    int socket() const override { return FConn.Fd; }
    // Whether reading was ended by a limit (the connection is then answered and done).
    bool Refused() const { return FRefused; }
    // The body's size as the request announces it (Content-Length); -1 for a body sent in chunks, 0 for none.
    long long Announced() const { return FAnnounced; }
    // Refuses the request for now: "503" with Retry-After and Text. What the client still sends of its body is then
    // read and dropped for a moment (at most the announced size, two seconds), so that a client that sends its whole
    // body before it reads gets the answer instead of a reset connection.
    void RefuseBusy(int RetryAfterSeconds, const char *Text);

private:
    bool WaitReadable() const;
    void Refuse(int Status, const char *Text);
    // From and to the socket, through the TLS session when there is one.
    ssize_t Receive(char *Ptr, size_t Size);
    bool Send(const char *Data, size_t Size);

    TAdmitted &FConn;
    const TGateLimits &FLimits;
    size_t FBodyLimit, FHeaderEnd = 0, FOffset = 0, FBody = 0, FSent = 0;
    TGateClock::time_point FFirstSend;
    long long FAnnounced = 0;
    bool FRefused = false;
};

// The request line's method and path ("POST", "/mail.php") of what a connection sent; empty when there is none.
void RequestTarget(const std::string &Received, std::string &Method, std::string &Path);
