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

short wait_for_events(int fd, short events) {
    pollfd watched{fd, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, -1);
    } while (ready < 0 && errno == EINTR);
    return ready == 1 ? watched.revents : short{0};
}

}  // namespace somma
