// What the dialogue needs of the platform it runs on: the standard streams set up and read its
// way, and the closing key press awaited on the console's own keyboard. One implementation per
// platform (console_io_linux.cpp, console_io_win32.cpp); nothing outside those files depends on
// the platform.
#pragma once

#include <cstddef>
#include <span>
#include <system_error>

namespace somma {

// Sets the standard streams up the way the dialogue expects them on this platform. Called once,
// first thing in main.
void set_up_standard_streams();

// What one read of standard input gave: `count` bytes, or none at the end of the input, or none
// and the system's reason when the read failed.
struct InputRead {
    std::size_t count = 0;
    std::error_code failure;
};

// Reads what standard input holds, up to `buffer.size()` bytes, waiting until at least one byte
// has come or the input has ended, whatever kind of file it is (a non-blocking one included).
InputRead read_standard_input(std::span<char> buffer);

// Waits for one key press on the keyboard of the console the program runs in (not on standard
// input, which may be a file or a pipe) and discards it, without echo. Modifier and lock keys
// pressed alone do not count. Returns at once when there is no console keyboard to read, and with
// the system's reason when there is one but it cannot be read (no file descriptor left for it).
std::error_code wait_for_key();

}  // namespace somma
