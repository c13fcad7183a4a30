// Bringing two fractions to a common denominator and adding them.
//
// Pure computation: no I/O and no state. Denominators are positive 32-bit whole numbers;
// numerators are any 32-bit whole number.
#pragma once

#include <cstdint>
#include <optional>

namespace somma {

// The smallest number that is at least max(a, b) and divisible by both, found by testing every
// candidate from max(a, b) upwards. The search never goes past INT32_MAX: when the common
// multiple does not fit in 32 bits, or when a or b is not positive, the answer is empty.
std::optional<std::int32_t> least_common_multiple(std::int32_t a, std::int32_t b);

// How many candidates that search tests for positive a and b, given what it found
// (`common_multiple`): none when a equals b, which needs no search; every one from max(a, b) to
// the answer otherwise; and every one up to INT32_MAX when there is no answer within 32 bits.
std::int32_t candidates_tested(std::int32_t a, std::int32_t b,
                               std::optional<std::int32_t> common_multiple);

// common_denominator / own_denominator * numerator, dividing first. The division is exact because
// the common denominator is a multiple of the own one. The product is widened to 64 bits, where
// it always fits (|quotient| < 2^31, |numerator| <= 2^31), so no pair of fractions overflows.
std::int64_t scale_numerator(std::int32_t common_denominator, std::int32_t own_denominator,
                             std::int32_t numerator);

}  // namespace somma
