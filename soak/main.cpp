// soak_wendrel: a control room's day, shortened. The client plays 36 panes with recordings while cameras are
// switched at random, and this program cuts links, restarts the platform, loses packets and fills the disk. Then it
// kills clients at random moments and checks what they leave. Any fault ends it with status 1.
//
//     soak_wendrel [--minutes N] [--kills N] [--seed N]

#include <signal.h>

#include <cstdio>
#include <cstring>

#include "soak/client.h"
#include "soak/options.h"
#include "soak/soak.h"

namespace {

int RunClient(char** argv) {
    SoakClientOptions options{.base = argv[3], .records = argv[4]};
    uint32_t port = 0, quiet = 0;
    if (!ParseNumber(argv[2], port) || !ParseNumber(argv[5], options.seconds) || !ParseNumber(argv[6], options.seed) ||
        !ParseNumber(argv[7], options.paceMilliseconds) || !ParseNumber(argv[8], quiet)) {
        return 2;
    }
    options.port = static_cast<uint16_t>(port);
    options.quietPoints = quiet;
    return RunSoakClient(options);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 9 && std::strcmp(argv[1], "--client") == 0) return RunClient(argv);
    const auto options = ParseSoakOptions(argc, argv);
    if (!options) {
        std::fputs(SOAK_USAGE, stderr);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    return CSoak(*options).Run();
}
