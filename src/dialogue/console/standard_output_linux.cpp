// Standard output and standard error on Linux.
#include <signal.h>

#include "console_io.h"

namespace somma {

void set_up_standard_streams() {
    // A reader that goes away (a closed pipe), or a file that may grow no further (ulimit -f),
    // must show up as a failed write, which the dialogue reports, rather than as a silent death
    // by SIGPIPE or SIGXFSZ.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace somma
