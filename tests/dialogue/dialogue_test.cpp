#include "dialogue.h"

#include <gtest/gtest.h>

#include <functional>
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

std::error_code keyboard_out_of_reach() {
    return std::make_error_code(std::errc::too_many_files_open);
}

TEST(Dialogue, SaysWhyNoKeyCanBeAwaitedAndStillSucceeds) {
    MemoryInput input("1 2 1 3\n");
    TextOutput output;
    MemoryOutput errors;

    EXPECT_EQ(run_dialogue(input, output.sink, errors, keyboard_out_of_reach), 0);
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
    "Valore non valido: serve un numero intero (per esempio 12, -3 o 0x1A).\n";
constexpr std::string_view kInputEnded =
    "Errore: input terminato prima di leggere tutti e quattro i numeri.\n";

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

    EXPECT_EQ(run_dialogue(input, output.sink, errors, no_keyboard), c.status);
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

}  // namespace
}  // namespace somma
