// Standard output and standard error on Windows, whatever kind of file they are: WriteFile on
// the descriptor's own handle, with the C runtime's text mode done here (each LF as CR LF, every
// other byte, the 0xE8 of the result line included, unchanged). The C runtime's _write would do
// the same, but it cannot say what went wrong: it gives up on a non-blocking pipe that is full
// for a moment, and under wine names a reader gone and that pipe alike "Invalid argument". And
// whether they show on the console, with what is typed on it.
#include <io.h>

#include <cstdint>

#include "console_io.h"
#include "system_calls_win32.h"

namespace somma {

namespace {

std::error_code write_descriptor(int fd, std::span<const char> bytes) {
    const std::intptr_t handle = ::_get_osfhandle(fd);
    // -1: no such descriptor; -2: one that the process was started without.
    if (handle == -1 || handle == -2) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    return write_all(reinterpret_cast<HANDLE>(handle), bytes);
}

// Whether the C runtime's descriptor `fd` is the console, in which case `mode` is its mode.
bool is_console(int fd, DWORD& mode) {
    const std::intptr_t handle = ::_get_osfhandle(fd);
    return handle != -1 && handle != -2 &&
           ::GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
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
    // Nothing to do: standard input stays in the C runtime's text mode, and the output is
    // written in it by the program itself.
}

std::error_code write_standard_output(std::span<const char> bytes) {
    return write_descriptor(1, bytes);
}

std::error_code write_standard_error(std::span<const char> bytes) {
    return write_descriptor(2, bytes);
}

WriteFunction standard_output(SharedScreen& screen) {
    return screen.output(write_standard_output);
}

WriteFunction standard_error(SharedScreen& screen) {
    return screen.errors(write_standard_error);
}

}  // namespace somma
