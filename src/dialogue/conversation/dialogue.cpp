#include "dialogue.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "fraction_arithmetic.h"
#include "whole_number_reader.h"

namespace somma {

namespace {

// What the user sees on standard output, byte for byte. The texts are Windows-1252: the accented
// letter of the result prefix is the single byte 0xE8, written as an escape so that the source
// file's own encoding cannot change it.
constexpr std::string_view kFirstNumeratorPrompt = "Inserisci il primo numeratore: ";
constexpr std::string_view kFirstDenominatorPrompt = "Inserisci il primo denominatore: ";
constexpr std::string_view kSecondNumeratorPrompt = "Inserisci il secondo numeratore: ";
constexpr std::string_view kSecondDenominatorPrompt = "Inserisci il secondo denominatore: ";
constexpr std::string_view kResultPrefix =
    "La somma delle frazioni inserite \xE8"
    ": ";
static_assert(kResultPrefix.size() == 36);

// Explanations on standard error, each one line: the text, the system's reason in parentheses
// where there is one, and a full stop. They keep to ASCII so that they read the same whatever
// the code page or character set of the terminal.
// The line for something that is not a number names the usual slips, a fraction (3/4) or a
// decimal (1,5) typed as one answer: the number before the slip was taken, and this line comes at
// the next question, which asks again ("qui").
constexpr std::string_view kNotANumberMessage =
    "Valore non valido: qui serve un numero intero, senza virgola e senza barra (per esempio 12 "
    "o -3)";
constexpr std::string_view kInputEndedMessage =
    "Errore: l'input termina prima che siano stati letti tutti e quattro i numeri";
constexpr std::string_view kReadFailedMessage = "Errore: impossibile leggere lo standard input";
constexpr std::string_view kCommonDenominatorTooLargeMessage =
    "Errore: il minimo comune multiplo dei denominatori supera 2147483647, il limite dei numeri "
    "interi a 32 bit";
constexpr std::string_view kWriteFailedMessage =
    "Errore: impossibile scrivere sullo standard output";
// A warning, not an error: the run has done its work.
constexpr std::string_view kKeyWaitFailedMessage =
    "Attenzione: impossibile attendere la pressione di un tasto sul terminale";

// Writes one line on `errors`, at once: `text`, the system's reason for `failure` in parentheses
// when there is one, and a full stop. The reason is std::strerror's words for the errno that
// every failure of the console carries, which need no memory: failure.message() would build a
// string, and these lines must still be written when memory is what ran out.
void report(OutputSink& errors, std::string_view text, const std::error_code& failure = {}) {
    errors.write(text);
    if (failure) {
        errors.write(" (");
        errors.write(std::strerror(failure.value()));
        errors.write(")");
    }
    errors.write(".\n");
    errors.flush();
}

bool is_any_value(std::int32_t /*value*/) {
    return true;
}

bool is_positive(std::int32_t value) {
    return value > 0;
}

// Writes `prompt` and reads a number into `value` until one passes `is_acceptable`; a refused
// number is asked for again with the same prompt and no comment. Returns `number` once one is
// accepted, or why none will be: the input ended first, or the prompt could not be written.
ReadOutcome ask(InputSource& input, OutputSink& output, OutputSink& errors, std::string_view prompt,
                bool (*is_acceptable)(std::int32_t), std::int32_t& value) {
    for (;;) {
        output.write(prompt);
        switch (const ReadOutcome outcome = read_whole_number(input, output, value)) {
            case ReadOutcome::number:
                if (is_acceptable(value)) {
                    return outcome;
                }
                break;
            case ReadOutcome::not_a_number:
                report(errors, kNotANumberMessage);
                discard_rest_of_line(input);
                break;
            case ReadOutcome::end_of_input:
            case ReadOutcome::output_failed:
                return outcome;
        }
    }
}

// Decimal digits with a leading minus and nothing else.
void write_decimal(OutputSink& output, std::int64_t number) {
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    static_cast<void>(error);  // 24 characters hold any int64_t
    output.write(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

// Waits for the key, and says so when there is a keyboard that cannot be read.
void wait_for_key_on(OutputSink& errors, const KeyWait& wait_for_key) {
    if (const std::error_code failure = wait_for_key()) {
        report(errors, kKeyWaitFailedMessage, failure);
    }
}

int fail(OutputSink& errors, std::string_view message, const std::error_code& failure,
         const KeyWait& wait_for_key) {
    report(errors, message, failure);
    wait_for_key_on(errors, wait_for_key);
    return 1;
}

// The input stopped before four numbers: at its end, or because it could no longer be read.
int fail_on_input(const InputSource& input, OutputSink& errors, const KeyWait& wait_for_key) {
    const std::error_code failure = input.failure();
    return fail(errors, failure ? kReadFailedMessage : kInputEndedMessage, failure, wait_for_key);
}

// Both fractions over `common_denominator`, and their sum: in 64 bits, exact for every pair of
// accepted fractions.
SumOverCommonDenominator add_over(std::int32_t common_denominator, const FractionsRead& fractions) {
    const std::int64_t first =
        scale_numerator(common_denominator, fractions.first_denominator, fractions.first_numerator);
    const std::int64_t second = scale_numerator(common_denominator, fractions.second_denominator,
                                                fractions.second_numerator);
    return {.common_denominator = common_denominator,
            .first_scaled_numerator = first,
            .second_scaled_numerator = second,
            .sum_numerator = first + second};
}

}  // namespace

int run_dialogue(InputSource& input, OutputSink& output, OutputSink& errors,
                 const OutcomeReport& report_outcome, const KeyWait& wait_for_key) {
    FractionsRead fractions{};
    // Each question is asked only while every earlier one was answered.
    ReadOutcome outcome = ReadOutcome::number;
    const auto ask_next = [&](std::string_view prompt, bool (*is_acceptable)(std::int32_t),
                              std::int32_t& value) {
        if (outcome == ReadOutcome::number) {
            outcome = ask(input, output, errors, prompt, is_acceptable, value);
        }
    };
    ask_next(kFirstNumeratorPrompt, is_any_value, fractions.first_numerator);
    ask_next(kFirstDenominatorPrompt, is_positive, fractions.first_denominator);
    ask_next(kSecondNumeratorPrompt, is_any_value, fractions.second_numerator);
    ask_next(kSecondDenominatorPrompt, is_positive, fractions.second_denominator);
    if (outcome == ReadOutcome::output_failed) {
        return fail(errors, kWriteFailedMessage, output.failure(), wait_for_key);
    }
    if (outcome != ReadOutcome::number) {
        return fail_on_input(input, errors, wait_for_key);
    }

    const auto common_denominator =
        least_common_multiple(fractions.first_denominator, fractions.second_denominator);
    const std::int32_t tested = candidates_tested(fractions.first_denominator,
                                                  fractions.second_denominator, common_denominator);
    if (!common_denominator) {
        report(errors, kCommonDenominatorTooLargeMessage);
        report_outcome({.fractions = fractions, .candidates_tested = tested, .sum = std::nullopt});
        wait_for_key_on(errors, wait_for_key);
        return 1;
    }
    const SumOverCommonDenominator sum = add_over(*common_denominator, fractions);

    output.write(kResultPrefix);
    write_decimal(output, sum.sum_numerator);
    output.write("/");
    write_decimal(output, sum.common_denominator);
    output.write("\n");
    // A result that never reached its reader is not a success.
    if (!output.flush()) {
        return fail(errors, kWriteFailedMessage, output.failure(), wait_for_key);
    }

    report_outcome({.fractions = fractions, .candidates_tested = tested, .sum = sum});
    wait_for_key_on(errors, wait_for_key);
    return 0;
}

}  // namespace somma
