#include "shared_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace somma {
namespace {

// One thing the program does on its streams: writes to standard output ('o') or standard error
// ('e'), or reads standard input ('r': the bytes read, none at its end; 'f': a failed read).
struct Step {
    char what;
    std::string bytes;
};

struct ScreenCase {
    std::string name;
    StreamsOnScreen streams;
    std::vector<Step> steps;
    std::string errors;  // every byte written to standard error, line ends put in included
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr StreamsOnScreen kApart{};
constexpr StreamsOnScreen kTogetherInputElsewhere{true, InputEcho::none};
constexpr StreamsOnScreen kLinuxTerminal{true, InputEcho::as_read};
constexpr StreamsOnScreen kWindowsConsole{true, InputEcho::line_by_line};
const std::string kPrompt = "Inserisci il primo numeratore: ";
const std::string kLine = "Valore non valido.\n";

class SharedScreenWrites : public testing::TestWithParam<ScreenCase> {};

TEST_P(SharedScreenWrites, StartsEachLineOfStandardErrorOnALineOfItsOwn) {
    const ScreenCase& c = GetParam();
    std::string output;
    std::string errors;
    std::vector<Step> reads;
    std::copy_if(c.steps.begin(), c.steps.end(), std::back_inserter(reads),
                 [](const Step& step) { return step.what == 'r' || step.what == 'f'; });
    std::size_t next_read = 0;

    SharedScreen screen(c.streams);
    const ReadFunction read = screen.input([&](std::span<char> buffer) -> InputRead {
        const Step& step = reads.at(next_read++);
        std::copy(step.bytes.begin(), step.bytes.end(), buffer.begin());
        if (step.what == 'f') {
            return {0, std::make_error_code(std::errc::io_error)};
        }
        return {step.bytes.size(), {}};
    });
    const WriteFunction write_output = screen.output([&](std::span<const char> bytes) {
        output.append(bytes.begin(), bytes.end());
        return std::error_code{};
    });
    const WriteFunction write_errors = screen.errors([&](std::span<const char> bytes) {
        errors.append(bytes.begin(), bytes.end());
        return std::error_code{};
    });

    std::string written;
    std::array<char, 64> buffer{};
    for (const Step& step : c.steps) {
        if (step.what == 'o') {
            written += step.bytes;
            ASSERT_FALSE(write_output(step.bytes));
        } else if (step.what == 'e') {
            ASSERT_FALSE(write_errors(step.bytes));
        } else {
            read(buffer);
        }
    }
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(output, written);  // standard output, byte for byte
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedScreenWrites,
    testing::Values(
        ScreenCase{"apart", kApart, {{'o', kPrompt}, {'e', kLine}}, kLine},
        // The numbers from a file or a pipe: nothing typed moves the screen on.
        ScreenCase{"after_a_prompt_input_elsewhere",
                   kTogetherInputElsewhere,
                   {{'o', kPrompt}, {'r', "abc\n"}, {'e', kLine}},
                   "\n" + kLine},
        // Typed: Enter ends the line on the screen.
        ScreenCase{"after_a_line_typed",
                   kLinuxTerminal,
                   {{'o', kPrompt}, {'r', "abc\n"}, {'e', kLine}},
                   kLine},
        // 3/4 typed at one prompt: the 3 taken, the next prompt written, then the slip found.
        ScreenCase{"after_the_next_prompt",
                   kLinuxTerminal,
                   {{'o', kPrompt}, {'r', "3/4\n"}, {'o', kPrompt}, {'e', kLine}},
                   "\n" + kLine},
        // Ctrl+D on an empty line, or after some text: no line end on the screen.
        ScreenCase{"after_the_end_of_the_input",
                   kLinuxTerminal,
                   {{'o', kPrompt}, {'r', ""}, {'e', kLine}},
                   "\n" + kLine},
        ScreenCase{"after_text_ended_by_ctrl_d",
                   kLinuxTerminal,
                   {{'o', kPrompt}, {'r', "12"}, {'e', kLine}},
                   "\n" + kLine},
        // Ctrl+Z on the Windows console comes with Enter, which ends the line.
        ScreenCase{"after_ctrl_z_enter",
                   kWindowsConsole,
                   {{'o', kPrompt}, {'r', ""}, {'e', kLine}},
                   kLine},
        ScreenCase{"after_text_and_ctrl_z_enter",
                   kWindowsConsole,
                   {{'o', kPrompt}, {'r', "12"}, {'e', kLine}},
                   kLine},
        ScreenCase{"after_the_next_prompt_on_windows",
                   kWindowsConsole,
                   {{'o', kPrompt}, {'r', "3/4\n"}, {'o', kPrompt}, {'e', kLine}},
                   "\n" + kLine},
        // A failed read shows nothing.
        ScreenCase{"after_a_failed_read",
                   kLinuxTerminal,
                   {{'o', kPrompt}, {'f', ""}, {'e', kLine}},
                   "\n" + kLine},
        // After the result line, or after a line of its own: nothing to add.
        ScreenCase{"after_a_whole_line",
                   kTogetherInputElsewhere,
                   {{'o', "La somma: 5/6\n"}, {'e', kLine}},
                   kLine},
        ScreenCase{"two_lines_in_a_row",
                   kTogetherInputElsewhere,
                   {{'o', kPrompt}, {'e', kLine}, {'e', kLine}},
                   "\n" + kLine + kLine},
        // A line written in two pieces is one line: one line end before it.
        ScreenCase{"a_line_in_two_pieces",
                   kTogetherInputElsewhere,
                   {{'o', kPrompt}, {'e', "Valore "}, {'e', "non valido.\n"}},
                   "\nValore non valido.\n"},
        ScreenCase{"nothing_shown_yet", kTogetherInputElsewhere, {{'e', kLine}}, kLine}),
    [](const testing::TestParamInfo<ScreenCase>& c) { return c.param.name; });

TEST(SharedScreen, ALineEndThatCannotBeWrittenIsTheLinesFailure) {
    SharedScreen screen(kTogetherInputElsewhere);
    const WriteFunction write_output =
        screen.output([](std::span<const char>) { return std::error_code{}; });
    int writes = 0;
    const WriteFunction write_errors = screen.errors([&](std::span<const char>) {
        ++writes;
        return std::make_error_code(std::errc::no_space_on_device);
    });
    ASSERT_FALSE(write_output(kPrompt));
    EXPECT_EQ(write_errors(kLine), std::errc::no_space_on_device);
    EXPECT_EQ(writes, 1);
}

}  // namespace
}  // namespace somma
