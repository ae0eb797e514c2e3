// The door in front of the stand-in's HTTP server. A connection reaches the server only once its request headers are
// complete, so a client that connects and then sends slowly (or nothing) never holds one of the server's workers:
//   client --TCP--> gate: one thread waits for every connection's headers (deadline, size and per-address limits)
//                   --> one relay thread per admitted connection --loopback--> HTTP server (one request each)
// An address at its limit loses its oldest connection still waiting for headers, so a slow client from the same
// address as a normal one (a household behind one router) costs only its own connections.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

struct TGateLimits {
    int HeaderMs = 5000;         // from accept to the end of the request headers
    size_t HeaderBytes = 32768;  // headers larger than this are refused
    int PerAddress = 64;         // open connections of one client address, waiting or admitted
    int Total = 1024;            // open connections in all
    int IdleMs = 30000;          // an admitted connection with nothing moving either way is closed
};

class TConnectionGate {
public:
    explicit TConnectionGate(TGateLimits Limits = {}) : FLimits(Limits) {}
    TConnectionGate(const TConnectionGate &) = delete;
    TConnectionGate &operator=(const TConnectionGate &) = delete;
    ~TConnectionGate();
    // Listens on Host:Port (0: any free port); false with errno set when that fails.
    bool Listen(const std::string &Host, int Port);
    // The port listened on.
    int Port() const { return FPort; }
    // Admits connections to the server on 127.0.0.1:BackendPort until Stop; returns when stopped.
    void Run(int BackendPort);
    // Makes Run return (from any thread).
    void Stop();

private:
    TGateLimits FLimits;
    int FListen = -1, FWake[2] = {-1, -1}, FPort = 0;
    std::atomic<bool> FStop{false};
};
