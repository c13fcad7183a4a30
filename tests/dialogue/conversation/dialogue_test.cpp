#include "dialogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "memory_streams.h"
#include "scripted_source.h"

namespace somma {
namespace {

using testing_support::MemoryInput;
using testing_support::MemoryOutput;

// Output kept in memory, through the program's own output buffering.
struct TextOutput {
    std::string text;
    BufferedOutput sink{[this](std::span<const char> bytes) {
        text.append(bytes.data(), bytes.size());
        return std::error_code{};
    }};
};

void ignore_outcome(const SumOutcome& /*outcome*/) {}

std::error_code keyboard_out_of_reach() {
    return std::make_error_code(std::errc::too_many_files_open);
}

TEST(Dialogue, SaysWhyNoKeyCanBeAwaitedAndStillSucceeds) {
    MemoryInput input("1 2 1 3\n");
    TextOutput output;
    MemoryOutput errors;

    EXPECT_EQ(run_dialogue(input, output.sink, errors, ignore_outcome, keyboard_out_of_reach), 0);
    EXPECT_TRUE(output.text.ends_with(": 5/6\n")) << output.text;
    const std::string warning = errors.text;
    EXPECT_TRUE(warning.starts_with("Attenzione: ")) << warning;
    EXPECT_NE(warning.find(keyboard_out_of_reach().message()), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), warning.size() - 1) << "one line: " << warning;
}

std::error_code no_keyboard() {
    return {};
}

constexpr std::string_view kFirstPrompt = "Inserisci il primo numeratore: ";
constexpr std::string_view kPrompts =
    "Inserisci il primo numeratore: Inserisci il primo denominatore: "
    "Inserisci il secondo numeratore: Inserisci il secondo denominatore: ";
constexpr std::string_view kNotANumber =
    "Valore non valido: qui serve un numero intero, senza virgola e senza barra (per esempio 12 o "
    "-3).\n";
constexpr std::string_view kInputEnded =
    "Errore: l'input termina prima che siano stati letti tutti e quattro i numeri.\n";

// The dialogue over the program's own input buffering, fed the way a pipe feeds it.
struct BufferedCase {
    std::string name;
    std::vector<testing_support::Reply> replies;
    std::string output;
    std::string errors;
    int status;
};

void PrintTo(const BufferedCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogueOverBufferedInput : public testing::TestWithParam<BufferedCase> {};

TEST_P(DialogueOverBufferedInput, AnswersAsThePipeWouldHaveItAnswered) {
    const BufferedCase& c = GetParam();
    testing_support::ScriptedSource source(c.replies);
    BufferedInput input(std::ref(source));
    TextOutput output;
    MemoryOutput errors;

    EXPECT_EQ(run_dialogue(input, output.sink, errors, ignore_outcome, no_keyboard), c.status);
    EXPECT_EQ(output.text, c.output);
    EXPECT_EQ(errors.text, c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    ByteOrderMarks, DialogueOverBufferedInput,
    testing::Values(
        // Part of a byte-order mark, then the end: no number, asked again, and no more input.
        BufferedCase{"first_byte_of_a_mark",
                     {{"\xEF"}},
                     std::string(kFirstPrompt) + std::string(kFirstPrompt),
                     std::string(kNotANumber) + std::string(kInputEnded),
                     1},
        BufferedCase{"two_bytes_of_a_mark",
                     {{"\xEF\xBB"}},
                     std::string(kFirstPrompt) + std::string(kFirstPrompt),
                     std::string(kNotANumber) + std::string(kInputEnded),
                     1},
        // A mark that comes at the start of a later read is no number either.
        BufferedCase{"mark_in_a_later_read",
                     {{"1 2 1 "},
                      {"\xEF\xBB\xBF"
                       "3\n"},
                      {"3\n"}},
                     std::string(kPrompts) +
                         "Inserisci il secondo denominatore: La somma delle frazioni inserite "
                         "\xE8: 5/6\n",
                     std::string(kNotANumber),
                     0}),
    [](const testing::TestParamInfo<BufferedCase>& c) { return c.param.name; });

// What the dialogue reports of a run, and when: once the result line (or the line that says the
// common denominator is too large) has been written, and before the key wait, whose warning on
// `errors` it must not have seen yet.
struct OutcomeCase {
    std::string name;
    std::string input;
    std::optional<SumOutcome> outcome;  // empty: none reported
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogueOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(DialogueOutcome, IsReportedAfterTheLastLineAndBeforeTheKeyWait) {
    const OutcomeCase& c = GetParam();
    MemoryInput input(c.input);
    TextOutput output;
    MemoryOutput errors;
    std::vector<SumOutcome> reported;

    run_dialogue(
        input, output.sink, errors,
        [&](const SumOutcome& outcome) {
            reported.push_back(outcome);
            const std::string& last_line = outcome.sum ? output.text : errors.text;
            EXPECT_TRUE(last_line.ends_with("\n")) << "reported before its line was written";
            EXPECT_EQ(errors.text.find("Attenzione"), std::string::npos) << "after the key wait";
        },
        keyboard_out_of_reach);

    ASSERT_EQ(reported.size(), c.outcome ? 1U : 0U);
    if (c.outcome) {
        EXPECT_EQ(reported.front(), *c.outcome);
    }
    EXPECT_NE(errors.text.find("Attenzione"), std::string::npos) << "the key wait never came";
}

constexpr std::int32_t kMost = 2147483647;
constexpr std::int32_t kLeast = -kMost - 1;

// Every field by its name: the two scaled numerators are told apart only by where they stand.
SumOutcome outcome_of(FractionsRead fractions, std::int32_t candidates_tested,
                      std::optional<SumOverCommonDenominator> sum) {
    return {.fractions = fractions, .candidates_tested = candidates_tested, .sum = sum};
}

FractionsRead fractions_read(std::int32_t first_numerator, std::int32_t first_denominator,
                             std::int32_t second_numerator, std::int32_t second_denominator) {
    return {.first_numerator = first_numerator,
            .first_denominator = first_denominator,
            .second_numerator = second_numerator,
            .second_denominator = second_denominator};
}

SumOverCommonDenominator over(std::int32_t common_denominator, std::int64_t first_scaled_numerator,
                              std::int64_t second_scaled_numerator, std::int64_t sum_numerator) {
    return {.common_denominator = common_denominator,
            .first_scaled_numerator = first_scaled_numerator,
            .second_scaled_numerator = second_scaled_numerator,
            .sum_numerator = sum_numerator};
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DialogueOutcome,
    testing::Values(OutcomeCase{"counted_from_the_larger", "1 2 1 3\n",
                                outcome_of(fractions_read(1, 2, 1, 3), 4, over(6, 3, 2, 5))},
                    OutcomeCase{"equal_denominators_need_no_count", "1 4 1 4\n",
                                outcome_of(fractions_read(1, 4, 1, 4), 0, over(4, 1, 1, 2))},
                    OutcomeCase{"one_divides_the_other", "1 2 1 4\n",
                                outcome_of(fractions_read(1, 2, 1, 4), 1, over(4, 2, 1, 3))},
                    // Fractions whose four numbers all differ, and whose scaled numerators differ:
                    // a field taken for another shows.
                    OutcomeCase{"every_figure_its_own", "3 4 -5 6\n",
                                outcome_of(fractions_read(3, 4, -5, 6), 7, over(12, 9, -10, -1))},
                    // The numbers as read, not as typed; a refused denominator is not among them.
                    OutcomeCase{
                        "octal_hexadecimal_and_a_refusal", "012 -4 0x1A -0x10 08\n",
                        outcome_of(fractions_read(10, 26, -16, 8), 79, over(104, 40, -208, -168))},
                    OutcomeCase{"beyond_53_bits", "-2147483648 1 -2147483648 2147483647\n",
                                outcome_of(fractions_read(kLeast, 1, kLeast, kMost), 1,
                                           over(kMost, std::int64_t{kLeast} * kMost, kLeast,
                                                std::int64_t{kLeast} * kMost + kLeast))},
                    OutcomeCase{"common_denominator_too_large", "1 46341 1 46343\n",
                                outcome_of(fractions_read(1, 46341, 1, 46343), kMost - 46343 + 1,
                                           std::nullopt)},
                    OutcomeCase{"input_ended", "1 2 1\n", std::nullopt}),
    [](const testing::TestParamInfo<OutcomeCase>& c) { return c.param.name; });

TEST(DialogueOutcome, IsNotReportedWhenTheResultCouldNotBeWritten) {
    MemoryInput input("1 2 1 3\n");
    MemoryOutput output;
    output.broken = true;
    MemoryOutput errors;
    int reported = 0;

    EXPECT_EQ(run_dialogue(
                  input, output, errors, [&](const SumOutcome&) { ++reported; }, no_keyboard),
              1);
    EXPECT_EQ(reported, 0);
}

}  // namespace
}  // namespace somma
