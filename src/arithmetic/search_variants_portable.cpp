// Processors without a variant of their own: the search in plain C++, as the compiler makes it for
// the target, vectorised with whatever the target's baseline offers (NEON on aarch64, whose
// vector shift by a count of 32 or more gives 0 as the words need).
#include "common_multiple_search.h"

namespace somma::search {

namespace {

// Four registers of four words on a 128-bit vector unit.
constexpr std::size_t kLanes = 16;

constexpr SearchVariant kVariants[] = {plain_lanes_variant<kLanes, LaneLayout::vector>("portable")};

constexpr auto kVariantsToPickFrom = first_variants<count_to_pick_from(kVariants)>(kVariants);

}  // namespace

std::span<const SearchVariant> search_variants() {
    return kVariants;
}

std::span<const SearchVariant> variants_to_pick_from() {
    return kVariantsToPickFrom;
}

}  // namespace somma::search
