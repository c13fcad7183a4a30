#include "terminal_key_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace somma {
namespace {

struct KeyCase {
    std::string name;
    std::string bytes;
    bool whole;  // whether the bytes make a whole key at their last byte (else more are awaited)
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class TerminalKeyBytes : public testing::TestWithParam<KeyCase> {};

// A whole key is whole at its last byte and not before: the wait then reads no byte of the next
// key, nor stops short of the end of this one.
TEST_P(TerminalKeyBytes, AreWholeAtTheKeysLastByteAndNotBefore) {
    const KeyCase& c = GetParam();
    TerminalKey key;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
        const bool last = i + 1 == c.bytes.size();
        EXPECT_EQ(key.take(static_cast<unsigned char>(c.bytes[i])), last && c.whole)
            << "after byte " << i + 1 << " of " << c.bytes.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKeyBytes,
    testing::Values(
        KeyCase{"letter", "k", true}, KeyCase{"enter", "\r", true}, KeyCase{"ctrl_c", "\x03", true},
        KeyCase{"ctrl_z", "\x1a", true}, KeyCase{"ctrl_backslash", "\x1c", true},
        KeyCase{"alt_x", "\x1bx", true}, KeyCase{"up_arrow", "\x1b[A", true},
        KeyCase{"f1", "\x1bOP", true}, KeyCase{"f5", "\x1b[15~", true},
        KeyCase{"shift_f5", "\x1b[15;2~", true}, KeyCase{"ctrl_right", "\x1b[1;5C", true},
        KeyCase{"shortest_csi_sequence", "\x1b[@", true},
        KeyCase{"linux_console_f1", "\x1b[[A", true}, KeyCase{"linux_console_f5", "\x1b[[E", true},
        KeyCase{"accented_letter", "\xc3\xa8", true},
        KeyCase{"pound_sign_smallest_two_byte_lead", "\xc2\xa3", true},
        KeyCase{"largest_two_byte_character", "\xdf\xbf", true},
        KeyCase{"smallest_three_byte_character", "\xe0\xa0\x80", true},
        KeyCase{"euro_sign", "\xe2\x82\xac", true}, KeyCase{"emoji", "\xf0\x9f\x98\x80", true},
        KeyCase{"largest_character", "\xf4\x8f\xbf\xbf", true},
        KeyCase{"alt_accented_letter", "\x1b\xc3\xa8", true},
        // Bytes that lead no UTF-8 character are a key each.
        KeyCase{"stray_continuation_byte", "\x80", true},
        KeyCase{"overlong_lead_byte", "\xc0", true}, KeyCase{"byte_beyond_utf8", "\xf5", true},
        // Never whole: the wait ends them when nothing more comes in time.
        KeyCase{"lone_escape", "\x1b", false}, KeyCase{"csi_sequence_cut_short", "\x1b[1;5", false},
        KeyCase{"character_cut_short", "\xe2\x82", false}),
    [](const testing::TestParamInfo<KeyCase>& c) { return c.param.name; });

}  // namespace
}  // namespace somma
