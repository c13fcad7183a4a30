// The standard streams where they show on one screen: a terminal that standard output and
// standard error both write to, and where standard input may be typed and echoed. The prompts
// end without a line end, so that the answer is typed after them; a line on standard error that
// comes while one is waiting would run on after it. So such a line starts a line of its own: a
// line end goes before it, on standard error. Standard output is never touched.
//
// Whether the screen is at the start of a line is worked out from what the program wrote and read
// there: the last byte written to either stream, and the echo of what it read, where standard
// input is typed on the same screen (each line typed shows, with its line end, before the read
// that takes it returns).
#pragma once

#include "buffered_streams.h"

namespace somma {

// How typing on the screen shows there, once the program reads it.
enum class InputEcho {
    // Not at all: standard input is a file, a pipe or another terminal, or its echo is off.
    none,
    // As the bytes read: a line ends on the screen where a line end was read (a terminal of
    // Linux, where Ctrl+D ends a read with no line end, and the line stays open).
    as_read,
    // A line at a time: every read ends once Enter has been pressed and shown, the end of the
    // input too (the Windows console, where Ctrl+Z is followed by Enter).
    line_by_line,
};

// What the console says of its standard streams (console_io.h).
struct StreamsOnScreen {
    // Standard output and standard error write to the same terminal.
    bool output_and_error_together = false;
    InputEcho input_echo = InputEcho::none;
};

// Keeps track of the screen's line for the read and write functions it wraps. It must outlive
// the functions it makes, which refer to it.
class SharedScreen {
public:
    explicit SharedScreen(StreamsOnScreen streams) : streams_(streams) {}
    SharedScreen(const SharedScreen&) = delete;
    SharedScreen& operator=(const SharedScreen&) = delete;

    // `read`, `write` of standard output and `write` of standard error, each as it is where the
    // streams are apart, and noting what it shows where they are together.
    ReadFunction input(ReadFunction read);
    WriteFunction output(WriteFunction write);
    WriteFunction errors(WriteFunction write);

private:
    StreamsOnScreen streams_;
    // Whether the screen's last byte ends a line (or nothing was shown yet).
    bool screen_at_line_start_ = true;
    // Whether standard error's last byte ends a line: its next byte starts one.
    bool errors_at_line_start_ = true;
};

}  // namespace somma
