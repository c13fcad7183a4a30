// What the conversation needs of the console it runs in: standard input read and standard output
// written the platform's way, and the closing key press awaited on the console's own keyboard.
//
// The platform's side is in console/, one file per platform and job (standard input, standard
// output, the key wait), picked by the build; the buffering over it is the same everywhere
// (console/buffered_streams.h). Nothing outside that folder depends on the platform.
#pragma once

#include <span>
#include <system_error>

#include "console/buffered_streams.h"

namespace somma {

// Sets the standard streams up the way the dialogue expects them on this platform. Called once,
// first thing in main.
void set_up_standard_streams();

// Reads what standard input holds, up to `buffer.size()` bytes, waiting until at least one byte
// has come or the input has ended, whatever kind of file it is (a non-blocking one included).
// The ReadFunction of the program's BufferedInput.
InputRead read_standard_input(std::span<char> buffer);

// Waits for one key press on the keyboard of the console the program runs in (not on standard
// input, which may be a file or a pipe) and discards it, without echo. Modifier and lock keys
// pressed alone do not count. Returns at once when there is no console keyboard to read, and with
// the system's reason when there is one but it cannot be read (no file descriptor left for it).
std::error_code wait_for_key();

}  // namespace somma
