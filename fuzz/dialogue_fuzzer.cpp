// libFuzzer target: arbitrary bytes as standard input, first to the number reader alone, then to
// the whole dialogue with a key wait that ends at once. Besides the sanitizers' own checks, every
// run must end as the program promises: status 0 with the result as the last line of standard
// output, or status 1 with an "Errore" line last on standard error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "dialogue.h"
#include "memory_streams.h"
#include "whole_number_reader.h"

namespace {

using somma::testing_support::MemoryInput;
using somma::testing_support::MemoryOutput;

// The fuzzer's bytes, read straight from its buffer.
MemoryInput input_of(const std::uint8_t* data, std::size_t size) {
    return MemoryInput(std::string_view(reinterpret_cast<const char*>(data), size));
}

std::error_code no_key_wait() {
    return {};
}

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string_view last_line(std::string_view text) {
    require(!text.empty() && text.back() == '\n');
    text.remove_suffix(1);
    const std::size_t start = text.rfind('\n');
    return start == std::string_view::npos ? text : text.substr(start + 1);
}

bool is_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The prompts have no line end, so the result shares its line with them: after the last prompt
// comes the result prefix, an optional minus, digits, "/" and digits.
void require_result_line(std::string_view output) {
    constexpr std::string_view kPrefix = "La somma delle frazioni inserite \xE8: ";
    const std::string_view line = last_line(output);
    const std::size_t prefix = line.find(kPrefix);
    require(prefix != std::string_view::npos);
    require(line.substr(0, prefix).ends_with("Inserisci il secondo denominatore: "));
    std::string_view fraction = line.substr(prefix + kPrefix.size());
    if (fraction.starts_with('-')) {
        fraction.remove_prefix(1);
    }
    const std::size_t slash = fraction.find('/');
    require(slash != std::string_view::npos);
    require(is_digits(fraction.substr(0, slash)) && is_digits(fraction.substr(slash + 1)));
}

void read_every_number(const std::uint8_t* data, std::size_t size) {
    MemoryInput input = input_of(data, size);
    MemoryOutput prompts;
    std::int32_t value = 0;
    for (;;) {
        const somma::ReadOutcome outcome = somma::read_whole_number(input, prompts, value);
        require(outcome != somma::ReadOutcome::output_failed);  // memory never fails
        if (outcome == somma::ReadOutcome::end_of_input) {
            return;
        }
        if (outcome == somma::ReadOutcome::not_a_number) {
            somma::discard_rest_of_line(input);
        }
    }
}

// An outcome must agree with itself: the sum is the two scaled numerators added, each a whole
// multiple of the numerator it scales.
void check_outcome(const somma::SumOutcome& outcome) {
    require(outcome.candidates_tested >= 0);
    if (const auto& sum = outcome.sum) {
        require(sum->sum_numerator == sum->first_scaled_numerator + sum->second_scaled_numerator);
        require(sum->common_denominator % outcome.fractions.first_denominator == 0);
        require(sum->common_denominator % outcome.fractions.second_denominator == 0);
        require(sum->first_scaled_numerator ==
                std::int64_t{sum->common_denominator / outcome.fractions.first_denominator} *
                    outcome.fractions.first_numerator);
    }
}

void run_whole_dialogue(const std::uint8_t* data, std::size_t size) {
    MemoryInput input = input_of(data, size);
    std::string output;
    somma::BufferedOutput output_sink([&output](std::span<const char> bytes) {
        output.append(bytes.data(), bytes.size());
        return std::error_code{};
    });
    MemoryOutput errors;
    int outcomes = 0;
    const int status = somma::run_dialogue(
        input, output_sink, errors,
        [&outcomes](const somma::SumOutcome& outcome) {
            ++outcomes;
            check_outcome(outcome);
        },
        no_key_wait);
    if (status == 0) {
        require(outcomes == 1);
        require_result_line(output);
        require(errors.text.find("Errore") == std::string::npos);
    } else {
        require(status == 1);
        require(last_line(errors.text).starts_with("Errore: "));
        // Only a sum too large for 32 bits tells its outcome without a result.
        require(outcomes == (last_line(errors.text).starts_with("Errore: il minimo") ? 1 : 0));
        require(output.find('\n') == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_every_number(data, size);
    run_whole_dialogue(data, size);
    return 0;
}
