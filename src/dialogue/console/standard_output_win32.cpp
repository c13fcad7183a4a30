// Standard output and standard error on Windows.
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "console_io.h"

namespace somma {

namespace {

// The C runtime's own write, in text mode as the standard streams start: each LF goes out as
// CR LF, and every other byte, the 0xE8 of the result line included, unchanged.
std::error_code write_all(int fd, std::span<const char> bytes) {
    while (!bytes.empty()) {
        const auto most = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int count = ::_write(fd, bytes.data(), most);
        if (count < 0) {
            return {errno, std::generic_category()};
        }
        if (count == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return {};
}

}  // namespace

void set_up_standard_streams() {
    // Nothing to do: the standard streams stay in text mode.
}

std::error_code write_standard_output(std::span<const char> bytes) {
    return write_all(1, bytes);
}

std::error_code write_standard_error(std::span<const char> bytes) {
    return write_all(2, bytes);
}

}  // namespace somma
