// One common-denominator search per run, named on the command line, for timing whole runs where
// Google Benchmark is not at hand: the Windows builds under wine.
//
//     common_denominator_search plain|program|VARIANT A B
//
// `plain` is the two-division loop, `program` the search as the program picks it, and a variant
// name (sse2, avx2, ...) that compiled form of the search, if this processor runs it. Prints the
// common denominator, or "none" when it exceeds 2147483647.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "common_multiple_search.h"
#include "fraction_arithmetic.h"
#include "plain_common_multiple_search.h"

namespace {

std::optional<std::int32_t> parse_denominator(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

int usage() {
    std::fputs(
        "usage: common_denominator_search plain|program|VARIANT A B (A, B > 0); variants here:",
        stderr);
    for (const auto& variant : somma::search::search_variants()) {
        if (variant.runs_here()) {
            std::fprintf(stderr, " %.*s", static_cast<int>(variant.name.size()),
                         variant.name.data());
        }
    }
    std::fputs("\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return usage();
    }
    const std::string_view search = argv[1];
    const auto a = parse_denominator(argv[2]);
    const auto b = parse_denominator(argv[3]);
    if (!a || !b) {
        return usage();
    }

    std::optional<std::optional<std::int32_t>> answer;
    if (search == "plain") {
        answer = somma::reference::plain_least_common_multiple(*a, *b);
    } else if (search == "program") {
        answer = somma::least_common_multiple(*a, *b);
    } else {
        for (const auto& variant : somma::search::search_variants()) {
            if (variant.name == search && variant.runs_here()) {
                answer = somma::search::least_common_multiple_with(variant, *a, *b);
            }
        }
    }
    if (!answer) {
        return usage();
    }
    if (*answer) {
        std::printf("%ld\n", static_cast<long>(**answer));
    } else {
        std::puts("none");
    }
    return 0;
}
