#include "fraction_arithmetic.h"

#include <algorithm>
#include <limits>

#include "common_multiple_search.h"

namespace somma {

namespace search {

SearchFunction fastest_variant_here() {
    for (const SearchVariant& variant : variants_to_pick_from()) {
        if (variant.runs_here()) {
            return variant.search;
        }
    }
    return variants_to_pick_from().back().search;  // not reached: the last one runs everywhere
}

}  // namespace search

namespace {

// Below this larger denominator, the search goes one candidate at a time.
constexpr std::uint32_t kShortSearchLimit = 64;

// Searches with the fastest variant this processor runs: chosen on the first long search, then
// kept for the rest of the run, since the processor does not change under a running program. Out
// of line, so that the guard of the choice does not cost the short searches a stack frame.
[[gnu::noinline]] std::optional<std::int32_t> search_with_chosen_variant(std::uint32_t larger,
                                                                         std::uint32_t smaller) {
    static const search::SearchFunction chosen = search::fastest_variant_here();
    return chosen(larger, smaller);
}

}  // namespace

std::optional<std::int32_t> least_common_multiple(std::int32_t a, std::int32_t b) {
    if (a <= 0 || b <= 0) {
        return std::nullopt;
    }
    if (a == b) {
        return a;
    }
    const auto larger = static_cast<std::uint32_t>(std::max(a, b));
    const auto smaller = static_cast<std::uint32_t>(std::min(a, b));
    if (larger < kShortSearchLimit) {
        // At most a few thousand candidates: not worth the words, nor an indirect call.
        return search::search_one_by_one(search::first_position(larger, smaller), larger, smaller);
    }
    return search_with_chosen_variant(larger, smaller);
}

std::int32_t candidates_tested(std::int32_t a, std::int32_t b,
                               std::optional<std::int32_t> common_multiple) {
    if (a == b) {
        return 0;
    }
    // The last candidate is at least max(a, b) >= 1, so the count fits.
    const std::int32_t last = common_multiple.value_or(std::numeric_limits<std::int32_t>::max());
    return last - std::max(a, b) + 1;
}

std::int64_t scale_numerator(std::int32_t common_denominator, std::int32_t own_denominator,
                             std::int32_t numerator) {
    // Dividing in 64 bits keeps even a stray negative denominator free of overflow; a zero one
    // is the caller's fault (the dialogue never accepts it).
    const std::int64_t factor = std::int64_t{common_denominator} / own_denominator;
    return factor * numerator;
}

}  // namespace somma
