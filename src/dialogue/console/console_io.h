// The console the program runs in: standard input read and standard output and error written
// the platform's way, the outcome of the run shown where the console can show it, and the closing
// key press awaited on the console's own keyboard. main() hands these to the conversation, as the
// functions under its buffered streams (buffered_streams.h), its outcome report and its key wait.
//
// The platform's side is in this folder, one file per platform and job (standard input, standard
// output, the key wait, the outcome), picked by the build. Nothing outside it depends on the
// platform, and only the console's code, main() and their tests include this header: the build
// gives its folder to nothing else, so that the conversation stays free of any one console. Every
// failure it reports is the system's errno, as a std::error_code of the generic category.
#pragma once

#include <span>
#include <system_error>

#include "buffered_streams.h"
#include "shared_screen.h"
#include "sum_outcome.h"

namespace somma {

// Sets the standard streams up the way the dialogue expects them on this platform. Called once,
// first thing in main.
void set_up_standard_streams();

// Whether standard output and standard error write to one terminal, and whether what standard
// input reads was typed and echoed there: what a SharedScreen needs to start each line on standard
// error at the start of a line of the screen. Asked once, after set_up_standard_streams.
StreamsOnScreen standard_streams_on_screen();

// Reads what standard input holds, up to `buffer.size()` bytes, waiting until at least one byte
// has come or the input has ended, whatever kind of file it is (a non-blocking one included).
InputRead read_standard_input(std::span<char> buffer);

// Write all of `bytes` to standard output or to standard error, waiting while the file cannot
// take them yet (a full pipe left non-blocking, say), and give up only when a write fails.
std::error_code write_standard_output(std::span<const char> bytes);
std::error_code write_standard_error(std::span<const char> bytes);

// The functions above as the program's BufferedInput and BufferedOutputs take them: on a
// terminal, through `screen`, which notes what they show (shared_screen.h); in a web page as they
// are, since the page's console keeps standard error's lines apart itself.
ReadFunction standard_input(SharedScreen& screen);
WriteFunction standard_output(SharedScreen& screen);
WriteFunction standard_error(SharedScreen& screen);

// Shows how the sum was found, where the console can: a web page shows it below the result, with
// every figure as exact decimal text; a terminal shows only what the program writes, and ignores
// it. The OutcomeReport of the conversation.
void show_outcome(const SumOutcome& outcome);

// Waits for one key press on the keyboard of the console the program runs in (not on standard
// input, which may be a file or a pipe) and discards it, without echo. Modifier and lock keys
// pressed alone do not count. Returns at once when there is no console keyboard to read, and with
// the system's reason when there is one but it cannot be opened, read, or given back the mode it
// had.
std::error_code wait_for_key();

}  // namespace somma
