// Standard input on Linux, whatever kind of file it is: a terminal, a file, a pipe or a socket,
// blocking or not. Bytes that have not come yet are waited for, never taken for the end.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console_io.h"
#include "system_calls_linux.h"

namespace somma {

namespace {

// Whether a read of `fd` that returned nothing may only mean that nothing was typed yet: a
// terminal in non-canonical mode with MIN 0 (stty -icanon min 0) answers every read at once.
bool answers_reads_at_once(int fd) {
    termios mode{};
    return ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) == 0 && mode.c_cc[VMIN] == 0;
}

}  // namespace

InputRead read_standard_input(std::span<char> buffer) {
    for (;;) {
        const InputRead read = read_retrying(STDIN_FILENO, buffer);
        if (read.count > 0) {
            return read;
        }
        // EAGAIN (which is EWOULDBLOCK too): nothing yet, from a non-blocking file.
        if (read.failure && read.failure != std::errc::resource_unavailable_try_again) {
            return read;
        }
        if (!read.failure && !answers_reads_at_once(STDIN_FILENO)) {
            return {};  // the end of the input
        }
        // Nothing yet, from a non-blocking file or a terminal that does not wait for a byte:
        // wait for one here instead.
        const short events = wait_for_events(STDIN_FILENO, POLLIN);
        if (events == 0) {
            return {0, {errno, std::generic_category()}};  // it cannot be waited on
        }
        if ((events & POLLIN) == 0) {
            return {};  // the other end hung up with nothing left
        }
    }
}

ReadFunction standard_input(SharedScreen& screen) {
    return screen.input(read_standard_input);
}

}  // namespace somma
