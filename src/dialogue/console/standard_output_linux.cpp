// Standard output and standard error on Linux, whatever kind of file they are, blocking or not.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "console_io.h"
#include "system_calls_linux.h"

namespace somma {

namespace {

std::error_code write_all(int fd, std::span<const char> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(count));
            continue;
        }
        if (count == 0) {
            // Nothing written and no reason given: trying again would only spin.
            return std::make_error_code(std::errc::io_error);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {  // EAGAIN is EWOULDBLOCK too
            return {errno, std::generic_category()};
        }
        // A non-blocking file with no room yet, such as a full pipe whose reader is slow: wait
        // for room, as for a blocking one. A reader gone meanwhile makes the next write fail.
        if (wait_for_events(fd, POLLOUT) == 0) {
            return {errno, std::generic_category()};
        }
    }
    return {};
}

}  // namespace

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
