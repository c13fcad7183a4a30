// What the dialogue needs of the platform it runs on: the standard streams set up its way, and
// the closing key press awaited on the console's own keyboard. One implementation per platform
// (console_io_linux.cpp, console_io_win32.cpp); nothing outside those files depends on the
// platform.
#pragma once

namespace somma {

// Sets the standard streams up the way the dialogue expects them on this platform. Called once,
// first thing in main.
void set_up_standard_streams();

// Waits for one key press on the keyboard of the console the program runs in (not on standard
// input, which may be a file or a pipe) and discards it, without echo. Modifier and lock keys
// pressed alone do not count. Returns at once when there is no console keyboard to read.
void wait_for_key();

}  // namespace somma
