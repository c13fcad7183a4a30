#include "fraction_arithmetic.h"

#include <algorithm>
#include <limits>

namespace somma {

namespace {
constexpr std::uint32_t kLargestWholeNumber = std::numeric_limits<std::int32_t>::max();
}

std::optional<std::int32_t> least_common_multiple(std::int32_t a, std::int32_t b) {
    if (a <= 0 || b <= 0) {
        return std::nullopt;
    }
    if (a == b) {
        return a;
    }
    const auto da = static_cast<std::uint32_t>(a);
    const auto db = static_cast<std::uint32_t>(b);
    // Unsigned 32-bit candidate: it can be compared with the bound before it is stepped, and
    // stepping past INT32_MAX is well defined should the loop ever be changed.
    for (std::uint32_t candidate = std::max(da, db);; ++candidate) {
        if (candidate % da == 0 && candidate % db == 0) {
            return static_cast<std::int32_t>(candidate);
        }
        if (candidate == kLargestWholeNumber) {
            return std::nullopt;
        }
    }
}

std::int64_t scale_numerator(std::int32_t common_denominator, std::int32_t own_denominator,
                             std::int32_t numerator) {
    // Dividing in 64 bits keeps even a stray negative denominator free of overflow; a zero one
    // is the caller's fault (the dialogue never accepts it).
    const std::int64_t factor = std::int64_t{common_denominator} / own_denominator;
    return factor * numerator;
}

}  // namespace somma
