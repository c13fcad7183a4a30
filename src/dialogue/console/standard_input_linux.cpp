// Standard input on Linux, whatever kind of file it is: a terminal, a file, a pipe or a socket,
// blocking or not. Bytes that have not come yet are waited for, never taken for the end.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console_io.h"

namespace somma {

namespace {

// Whether a read of `fd` that returned nothing may only mean that nothing was typed yet: a
// terminal in non-canonical mode with MIN 0 (stty -icanon min 0) answers every read at once.
bool answers_reads_at_once(int fd) {
    termios mode{};
    return ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) == 0 && mode.c_cc[VMIN] == 0;
}

// Waits until `fd` has something to read. Returns false when it never will (the other end of a
// pipe or a terminal has hung up with nothing left), or when it cannot be waited on.
bool wait_until_readable(int fd) {
    pollfd readable{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&readable, 1, -1);
    } while (ready < 0 && errno == EINTR);
    return ready == 1 && (readable.revents & POLLIN) != 0;
}

}  // namespace

InputRead read_standard_input(std::span<char> buffer) {
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (count > 0) {
            return {static_cast<std::size_t>(count), {}};
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno != EAGAIN) {  // EAGAIN is EWOULDBLOCK too
            return {0, std::error_code(errno, std::generic_category())};
        }
        if (count == 0 && !answers_reads_at_once(STDIN_FILENO)) {
            return {};  // the end of the input
        }
        // Nothing yet, from a non-blocking file or a terminal that does not wait for a byte:
        // wait for one here instead.
        if (!wait_until_readable(STDIN_FILENO)) {
            return {};  // the other end hung up with nothing left
        }
    }
}

}  // namespace somma
