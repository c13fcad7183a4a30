// The conversation of one run: four prompts, four whole numbers, one result line, one key.
#pragma once

#include <functional>
#include <system_error>

#include "buffered_streams.h"
#include "sum_outcome.h"

namespace somma {

// Waits for the closing key press: returns the system's reason when there is a keyboard that it
// cannot read, and nothing otherwise (a key was pressed, or there is no keyboard at all). A
// std::function, as each of the functions that main() hands over is (the streams' read and
// write, the outcome report), so that a test may hand over one that keeps what it saw.
using KeyWait = std::function<std::error_code()>;

// Asks for two fractions on `output`, reading them from `input`, writes their sum over the least
// common multiple of the denominators, hands what it found to `report_outcome` (also when the
// common denominator is too large, and never when the input stopped first), then calls
// `wait_for_key`. Problems the user should know
// about (something that is not a number, input that ends early or cannot be read, a sum that
// cannot be written or computed) are explained on `errors`, one line each, with the system's
// reason where there is one; `errors` never carries anything else.
//
// Returns the exit status: 0 when the result line was written, 1 otherwise. The key wait happens
// either way, so a console window opened just for the program stays open long enough to read;
// a keyboard that cannot be read is mentioned on `errors` and changes nothing else.
int run_dialogue(InputSource& input, OutputSink& output, OutputSink& errors,
                 const OutcomeReport& report_outcome, const KeyWait& wait_for_key);

}  // namespace somma
