// Standard output and standard error on Linux, whatever kind of file they are, blocking or not.
#include <signal.h>
#include <unistd.h>

#include "console_io.h"
#include "system_calls_linux.h"

namespace somma {

void set_up_standard_streams() {
    // A reader that goes away (a closed pipe), or a file that may grow no further (ulimit -f),
    // must show up as a failed write, which the dialogue reports, rather than as a silent death
    // by SIGPIPE or SIGXFSZ.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

std::error_code write_standard_output(std::span<const char> bytes) {
    return write_all(STDOUT_FILENO, bytes);
}

std::error_code write_standard_error(std::span<const char> bytes) {
    return write_all(STDERR_FILENO, bytes);
}

}  // namespace somma
