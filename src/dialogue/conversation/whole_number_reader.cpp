// The whole-number reader.
//
// It works byte by byte on the input rather than through scanf or operator>>, because those
// differ from the convention the program promises on exactly the inputs users type by accident:
// the 15-character cap, the character left behind for the next read, and overflow.
#include "whole_number_reader.h"

#include <cstdint>
#include <limits>

namespace somma {

namespace {

constexpr int kMostCharactersTaken = 15;
constexpr unsigned kNotADigit = 36;

bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Spelled out in ASCII rather than with <cctype>, whose answers depend on the locale and are
// undefined for negative char values.
unsigned digit_value(int c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return kNotADigit;
}

int skip_white_space(InputSource& input) {
    int c = input.peek();
    while (is_white_space(c)) {
        input.take();
        c = input.peek();
    }
    return c;
}

std::int32_t clamp_to_whole_number(bool negative, std::uint64_t magnitude) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
    // Fifteen characters hold at most 16^13 = 2^52, so the magnitude fits an int64_t.
    const auto signed_magnitude = static_cast<std::int64_t>(magnitude);
    if (negative) {
        return static_cast<std::int32_t>(-signed_magnitude < kLeast ? kLeast : -signed_magnitude);
    }
    return static_cast<std::int32_t>(signed_magnitude > kMost ? kMost : signed_magnitude);
}

}  // namespace

ReadOutcome read_whole_number(InputSource& input, OutputSink& pending_output, std::int32_t& value) {
    if (!pending_output.flush()) {
        return ReadOutcome::output_failed;
    }

    int c = skip_white_space(input);
    if (c == InputSource::kEnd) {
        return ReadOutcome::end_of_input;
    }

    // Takes the character looked at, then looks at the next one, unless the number is already
    // complete: after the fifteenth character the input is not asked for anything more, which on
    // a pipe or a terminal would wait for the user to type it.
    int taken = 0;
    const auto take = [&] {
        input.take();
        ++taken;
        c = taken < kMostCharactersTaken ? input.peek() : InputSource::kEnd;
    };

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        take();
    }

    unsigned base = 10;
    bool has_digits = false;
    if (c == '0') {
        take();
        base = 8;
        has_digits = true;
        if (c == 'x' || c == 'X') {
            take();
            base = 16;
            has_digits = false;  // "0x" alone is not a number
        }
    }

    std::uint64_t magnitude = 0;
    while (taken < kMostCharactersTaken) {
        const unsigned digit = digit_value(c);
        if (digit >= base) {
            break;
        }
        magnitude = magnitude * base + digit;
        has_digits = true;
        take();
    }

    if (!has_digits) {
        return ReadOutcome::not_a_number;
    }
    value = clamp_to_whole_number(negative, magnitude);
    return ReadOutcome::number;
}

void discard_rest_of_line(InputSource& input) {
    for (int c = input.take(); c != InputSource::kEnd && c != '\n'; c = input.take()) {
    }
}

}  // namespace somma
