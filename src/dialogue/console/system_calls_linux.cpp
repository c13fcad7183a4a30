#include "system_calls_linux.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace somma {

InputRead read_retrying(int fd, std::span<char> buffer, const SystemRead& read) {
    ssize_t count = 0;
    do {
        count = read(fd, buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return {0, std::error_code(errno, std::generic_category())};
    }
    return {static_cast<std::size_t>(count), {}};
}

std::error_code write_all(int fd, std::span<const char> bytes, const SystemWrite& write) {
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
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

short wait_for_events(int fd, short events) {
    pollfd watched{fd, events, 0};
    int ready = 0;
    // EAGAIN is what poll answers on some systems where Linux says ENOMEM (no room for the
    // kernel's own tables for a moment): POSIX allows it, and it is worth another try, as an
    // interruption is.
    do {
        ready = ::poll(&watched, 1, -1);
    } while (ready < 0 && (errno == EINTR || errno == EAGAIN));
    return ready == 1 ? watched.revents : short{0};
}

}  // namespace somma
