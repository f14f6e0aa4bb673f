// xovguard: the link guard of Kalmora (platform/link_guard.h). Kalmora starts it with
// the guard's socket on descriptor 3 and its own process id as the one argument; it
// is of no use started by hand.
#include <cstdio>
#include <cstdlib>

#include "platform/link_guard.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "xovguard: started by Kalmora only\n");
        return 2;
    }
    return plat::RunLinkGuard(3, pid_t(std::atol(argv[1])));
}
