// A test program never talks to a household service it did not start itself: the service's default address is
// pointed at a loopback port that this process holds bound but never listens on, so that whatever connects there is
// refused at once, and no service of the person's (on 8478 or any other port) sees a request. Programs the test
// starts inherit the address and, through the descriptor, the port.
#pragma once

#include <cstdlib>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Binds a port of 127.0.0.1 chosen by the system and sets MANDOLO_SERVICE to it; false when no port could be had.
inline bool HoldClosedServicePort() {
    const int Fd = socket(AF_INET, SOCK_STREAM, 0);
    if (Fd < 0) return false;
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Len = sizeof A;
    if (bind(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0 ||
        getsockname(Fd, reinterpret_cast<sockaddr *>(&A), &Len) != 0) {
        close(Fd);
        return false;
    }
    // The descriptor stays open for the life of the process (and of what it starts): the port is ours alone.
    const std::string Url = "http://127.0.0.1:" + std::to_string(ntohs(A.sin_port)) + "/";
    return setenv("MANDOLO_SERVICE", Url.c_str(), 1) == 0;
}
