#include "whole_number_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "memory_streams.h"

namespace somma {
namespace {

constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kUntouched = 12345;

struct ReadCase {
    std::string input;
    ReadOutcome outcome;
    std::int32_t value;  // kUntouched where no number is read
    std::string left_over;
};

using testing_support::MemoryInput;
using testing_support::MemoryOutput;

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.input);
}

class ReadWholeNumber : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadWholeNumber, TakesTheNumberAndLeavesTheRest) {
    const ReadCase& c = GetParam();
    MemoryInput input(c.input);
    MemoryOutput prompts;
    std::int32_t value = kUntouched;

    EXPECT_EQ(read_whole_number(input, prompts, value), c.outcome);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(input.rest(), c.left_over);
}

INSTANTIATE_TEST_SUITE_P(Decimal, ReadWholeNumber,
                         testing::Values(ReadCase{"1", ReadOutcome::number, 1, ""},
                                         ReadCase{" \t\r\n\v\f42 rest", ReadOutcome::number, 42,
                                                  " rest"},
                                         ReadCase{"+7\n", ReadOutcome::number, 7, "\n"},
                                         ReadCase{"-7", ReadOutcome::number, -7, ""},
                                         ReadCase{"-0", ReadOutcome::number, 0, ""},
                                         ReadCase{"12abc", ReadOutcome::number, 12, "abc"},
                                         ReadCase{"1 2 1 3\n", ReadOutcome::number, 1, " 2 1 3\n"},
                                         ReadCase{"5.5", ReadOutcome::number, 5, ".5"},
                                         ReadCase{"0009", ReadOutcome::number, 0, "9"}));

INSTANTIATE_TEST_SUITE_P(OctalAndHexadecimal, ReadWholeNumber,
                         testing::Values(ReadCase{"010", ReadOutcome::number, 8, ""},
                                         ReadCase{"08", ReadOutcome::number, 0, "8"},
                                         ReadCase{"019", ReadOutcome::number, 1, "9"},
                                         ReadCase{"0", ReadOutcome::number, 0, ""},
                                         ReadCase{"0x1A", ReadOutcome::number, 26, ""},
                                         ReadCase{"0X1a", ReadOutcome::number, 26, ""},
                                         ReadCase{"-0x10", ReadOutcome::number, -16, ""},
                                         ReadCase{"+0xfFg", ReadOutcome::number, 255, "g"},
                                         ReadCase{"0x7fffffff", ReadOutcome::number, kMost, ""},
                                         ReadCase{"-0x80000000", ReadOutcome::number, kLeast, ""}));

// At most 15 characters are taken, sign and prefix included, and out-of-range values clamp.
INSTANTIATE_TEST_SUITE_P(
    LimitsAndClamping, ReadWholeNumber,
    testing::Values(ReadCase{"99999999999", ReadOutcome::number, kMost, ""},
                    ReadCase{"-99999999999", ReadOutcome::number, kLeast, ""},
                    ReadCase{"2147483647", ReadOutcome::number, kMost, ""},
                    ReadCase{"2147483648", ReadOutcome::number, kMost, ""},
                    ReadCase{"-2147483648", ReadOutcome::number, kLeast, ""},
                    ReadCase{"-2147483649", ReadOutcome::number, kLeast, ""},
                    ReadCase{"0x80000000", ReadOutcome::number, kMost, ""},
                    ReadCase{"1234567890123456789", ReadOutcome::number, kMost, "6789"},
                    ReadCase{"-00000000000001", ReadOutcome::number, -1, ""},
                    ReadCase{"-000000000000001", ReadOutcome::number, 0, "1"},
                    ReadCase{"0x0000000000001f", ReadOutcome::number, 1, "f"},
                    ReadCase{"000000000000000000000", ReadOutcome::number, 0, "000000"}));

// The characters on either side of each range of digits end a number: "/" and ":" around 0-9,
// "@" and "G" around A-F, "`" and "g" around a-f, and the rest of ":;<=>?@" (8 and 9 after
// octal digits are in the table above).
INSTANTIATE_TEST_SUITE_P(
    NextToTheDigits, ReadWholeNumber,
    testing::Values(
        ReadCase{"3/", ReadOutcome::number, 3, "/"}, ReadCase{"3:", ReadOutcome::number, 3, ":"},
        ReadCase{"3;", ReadOutcome::number, 3, ";"}, ReadCase{"3<", ReadOutcome::number, 3, "<"},
        ReadCase{"3=", ReadOutcome::number, 3, "="}, ReadCase{"3>", ReadOutcome::number, 3, ">"},
        ReadCase{"3?", ReadOutcome::number, 3, "?"}, ReadCase{"3@", ReadOutcome::number, 3, "@"},
        ReadCase{"3A", ReadOutcome::number, 3, "A"}, ReadCase{"3a", ReadOutcome::number, 3, "a"},
        ReadCase{"07/", ReadOutcome::number, 7, "/"}, ReadCase{"07:", ReadOutcome::number, 7, ":"},
        ReadCase{"0x9/", ReadOutcome::number, 9, "/"},
        ReadCase{"0x9:", ReadOutcome::number, 9, ":"},
        ReadCase{"0x9@", ReadOutcome::number, 9, "@"},
        ReadCase{"0xFG", ReadOutcome::number, 15, "G"},
        ReadCase{"0xf`", ReadOutcome::number, 15, "`"},
        ReadCase{"0xfg", ReadOutcome::number, 15, "g"},
        ReadCase{"/3", ReadOutcome::not_a_number, kUntouched, "/3"},
        ReadCase{":3", ReadOutcome::not_a_number, kUntouched, ":3"}));

INSTANTIATE_TEST_SUITE_P(
    NoNumber, ReadWholeNumber,
    testing::Values(ReadCase{"", ReadOutcome::end_of_input, kUntouched, ""},
                    ReadCase{" \n\t\r\n ", ReadOutcome::end_of_input, kUntouched, ""},
                    ReadCase{"abc", ReadOutcome::not_a_number, kUntouched, "abc"},
                    ReadCase{"-", ReadOutcome::not_a_number, kUntouched, ""},
                    ReadCase{"+ 5", ReadOutcome::not_a_number, kUntouched, " 5"},
                    ReadCase{"--5", ReadOutcome::not_a_number, kUntouched, "-5"},
                    ReadCase{"0x", ReadOutcome::not_a_number, kUntouched, ""},
                    ReadCase{"-0xg1", ReadOutcome::not_a_number, kUntouched, "g1"},
                    ReadCase{std::string("\0"
                                         "1",
                                         2),
                             ReadOutcome::not_a_number, kUntouched,
                             std::string("\0"
                                         "1",
                                         2)},
                    ReadCase{"\xE8", ReadOutcome::not_a_number, kUntouched, "\xE8"},
                    ReadCase{"\xA0"
                             "5",
                             ReadOutcome::not_a_number, kUntouched,
                             "\xA0"
                             "5"}));

// Every byte that can neither begin a number nor be skipped as white space, control bytes and
// bytes above 0x7F included, is something else: no number, and not the end of the input (which
// the reader stands for with a value of its own, beside the 256 of a byte). It is left for the
// next read, with whatever follows it.
TEST(ReadWholeNumberNoNumber, EveryOtherByteIsNoNumberAndNotTheEnd) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const auto c = static_cast<char>(byte);
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' ||
            std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "byte " << byte);
        const std::string text = std::string(1, c) + "5";
        MemoryInput input(text);
        MemoryOutput prompts;
        std::int32_t value = kUntouched;
        EXPECT_EQ(read_whole_number(input, prompts, value), ReadOutcome::not_a_number);
        EXPECT_EQ(value, kUntouched);
        EXPECT_EQ(input.rest(), text);
    }
}

TEST(ReadWholeNumberFlushing, FlushesPendingOutputBeforeReading) {
    MemoryOutput prompts;
    prompts.write("Inserisci: ");
    MemoryInput input("3");
    std::int32_t value = 0;

    read_whole_number(input, prompts, value);
    EXPECT_EQ(prompts.flushed, "Inserisci: ");
}

// Gives its characters out one at a time, as a pipe may, and notes whether it was asked for one
// more than it has.
class OneAtATime : public InputSource {
public:
    explicit OneAtATime(std::string text) : text_(std::move(text)) {}
    bool asked_for_more = false;

protected:
    bool refill() override {
        if (given_ == text_.size()) {
            asked_for_more = true;
            return false;
        }
        const char* next = text_.data() + given_++;
        set_bytes(next, next + 1);
        return true;
    }

private:
    std::string text_;
    std::size_t given_ = 0;
};

TEST(ReadWholeNumberLimits, TakesTheFifteenthCharacterWithoutWaitingForASixteenth) {
    // Whoever types a number of fifteen characters need not type anything after it: the read
    // is complete, and must not wait for more input that may never come.
    for (const std::string fifteen : {"000000000000003", "-00000000000003", "0x000000000001f"}) {
        OneAtATime input(fifteen);
        MemoryOutput prompts;
        std::int32_t value = 0;
        EXPECT_EQ(read_whole_number(input, prompts, value), ReadOutcome::number);
        EXPECT_FALSE(input.asked_for_more) << fifteen;
    }
}

TEST(ReadWholeNumberFlushing, ReadsNothingWhenThePromptCannotBeWritten) {
    // Output that cannot be written, like a pipe nobody reads.
    MemoryOutput prompts;
    prompts.broken = true;
    prompts.write("Inserisci: ");
    MemoryInput input("3");
    std::int32_t value = kUntouched;

    EXPECT_EQ(read_whole_number(input, prompts, value), ReadOutcome::output_failed);
    EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(input.rest(), "3");
}

TEST(DiscardRestOfLine, DropsThroughTheLineFeedOrToTheEnd) {
    MemoryInput two_lines("abc 12\n34\n");
    discard_rest_of_line(two_lines);
    EXPECT_EQ(two_lines.rest(), "34\n");

    MemoryInput last_line("abc");
    discard_rest_of_line(last_line);
    EXPECT_EQ(last_line.rest(), "");
}

}  // namespace
}  // namespace somma
