// Linked into every test program: the service's default address is a closed port of the program's own before any
// test runs.
#include <cstdio>
#include <cstdlib>

#include "closed_port.h"

namespace {

const bool ServicePortHeld = [] {
    if (HoldClosedServicePort()) return true;
    std::fputs("no loopback port for the service address\n", stderr);
    std::exit(1);
}();

} // namespace
