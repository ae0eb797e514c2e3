// no_service COMMAND [ARGS...]: runs a test script with the service's default address on a closed port of its own.
#include <cstdio>

#include <unistd.h>

#include "closed_port.h"

int main(int Argc, char **Argv) {
    if (Argc < 2) {
        std::fputs("usage: no_service COMMAND [ARGS...]\n", stderr);
        return 2;
    }
    if (!HoldClosedServicePort()) {
        std::fputs("no loopback port for the service address\n", stderr);
        return 1;
    }
    execvp(Argv[1], Argv + 1);
    std::perror(Argv[1]);
    return 127;
}
