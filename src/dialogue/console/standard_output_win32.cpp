// Standard output and standard error on Windows, and whether they show on the console.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>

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

// Whether the C runtime's descriptor `fd` is the console, in which case `mode` is its mode.
bool is_console(int fd, DWORD& mode) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

StreamsOnScreen standard_streams_on_screen() {
    // A process has one console at most: two console handles show on the same one.
    DWORD mode = 0;
    if (!is_console(1, mode) || !is_console(2, mode)) {
        return {};
    }
    const bool echoed =
        is_console(0, mode) && (mode & ENABLE_LINE_INPUT) != 0 && (mode & ENABLE_ECHO_INPUT) != 0;
    return {true, echoed ? InputEcho::line_by_line : InputEcho::none};
}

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
