// Standard output and standard error on Linux, whatever kind of file they are, blocking or not,
// and whether they show on one terminal.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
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

namespace {

// The terminal device that `fd` is, or 0 where it is none (0 is no terminal's number).
dev_t terminal_of(int fd) {
    struct stat file {};
    if (::isatty(fd) == 0 || ::fstat(fd, &file) != 0 || !S_ISCHR(file.st_mode)) {
        return 0;
    }
    return file.st_rdev;
}

}  // namespace

StreamsOnScreen standard_streams_on_screen() {
    // One terminal may be open as several files (a descriptor duplicated, /dev/tty, its
    // /dev/pts name): it is the device that says whether two are the same.
    const dev_t output = terminal_of(STDOUT_FILENO);
    if (output == 0 || terminal_of(STDERR_FILENO) != output) {
        return {};
    }
    termios mode{};
    const bool echoed = terminal_of(STDIN_FILENO) == output &&
                        ::tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
    return {true, echoed ? InputEcho::as_read : InputEcho::none};
}

std::error_code write_standard_output(std::span<const char> bytes) {
    return write_all(STDOUT_FILENO, bytes);
}

std::error_code write_standard_error(std::span<const char> bytes) {
    return write_all(STDERR_FILENO, bytes);
}

WriteFunction standard_output(SharedScreen& screen) {
    return screen.output(write_standard_output);
}

WriteFunction standard_error(SharedScreen& screen) {
    return screen.errors(write_standard_error);
}

}  // namespace somma
