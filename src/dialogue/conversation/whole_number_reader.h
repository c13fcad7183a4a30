// How whole numbers are read from standard input: the same on every platform.
#pragma once

#include <cstdint>

#include "buffered_streams.h"

namespace somma {

enum class ReadOutcome {
    number,         // a number was read (clamped to the 32-bit range if need be)
    not_a_number,   // the input holds something else at this point; see read_whole_number
    end_of_input,   // the input ended, or failed, before a number began
    output_failed,  // the pending output could not be written, so nothing was read
};

// Reads the next whole number from `input` into `value`, after flushing `pending_output` so that
// a prompt written just before is visible while the program waits. When `pending_output` has
// failed, nothing is read: nobody would see the prompt, and an answer might never come.
//
// Blanks, tabs, line feeds, carriage returns, vertical tabs and form feeds are skipped first.
// Then at most 15 characters in all are taken: an optional sign, then "0x"/"0X" and hexadecimal
// digits, or "0" and octal digits, or decimal digits. The first character that cannot continue
// the number, or the sixteenth, stays in `input` for the next read. A value outside the 32-bit
// range is clamped to INT32_MIN or INT32_MAX.
//
// When no number can be formed (no digit after the optional sign, or none after "0x"), the
// characters looked at are consumed, `value` is left alone and not_a_number is returned.
ReadOutcome read_whole_number(InputSource& input, OutputSink& pending_output, std::int32_t& value);

// Throws away the input up to and including the next line feed, or to its end.
void discard_rest_of_line(InputSource& input);

}  // namespace somma
