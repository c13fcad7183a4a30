// The common-denominator search in its plainest form, two hardware divisions per candidate: the
// reference that the project's search must agree with, and the baseline it is timed against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace somma::reference {

inline std::optional<std::int32_t> plain_least_common_multiple(std::int32_t a, std::int32_t b) {
    if (a <= 0 || b <= 0) {
        return std::nullopt;
    }
    const auto da = static_cast<std::uint32_t>(a);
    const auto db = static_cast<std::uint32_t>(b);
    for (std::uint32_t candidate = std::max(da, db);; ++candidate) {
        if (candidate % da == 0 && candidate % db == 0) {
            return static_cast<std::int32_t>(candidate);
        }
        if (candidate == static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            return std::nullopt;
        }
    }
}

}  // namespace somma::reference
