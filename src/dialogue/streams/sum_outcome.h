// What one run found, for a console that can show how the sum came about: the web page shows the
// working below the result; a terminal has only the program's own lines, and ignores it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace somma {

// The two fractions as they were read and accepted.
struct FractionsRead {
    std::int32_t first_numerator;
    std::int32_t first_denominator;
    std::int32_t second_numerator;
    std::int32_t second_denominator;

    friend bool operator==(const FractionsRead&, const FractionsRead&) = default;
};

// Both fractions over their common denominator, and the sum of the two.
struct SumOverCommonDenominator {
    std::int32_t common_denominator;
    std::int64_t first_scaled_numerator;
    std::int64_t second_scaled_numerator;
    std::int64_t sum_numerator;

    friend bool operator==(const SumOverCommonDenominator&,
                           const SumOverCommonDenominator&) = default;
};

struct SumOutcome {
    FractionsRead fractions;
    // How many candidates the search for the common denominator tested (candidates_tested).
    std::int32_t candidates_tested;
    // Empty when the common denominator would pass INT32_MAX, and there is no sum.
    std::optional<SumOverCommonDenominator> sum;

    friend bool operator==(const SumOutcome&, const SumOutcome&) = default;
};

// Takes the outcome of a run that got as far as the sum: called once the result line (or the
// line saying that the common denominator is too large) has been written, before the key wait.
using OutcomeReport = std::function<void(const SumOutcome&)>;

}  // namespace somma
