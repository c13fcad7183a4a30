// Processors without a variant of their own: the search as the compiler makes it for the target,
// vectorised with whatever the target's baseline offers (NEON on aarch64, for instance).
#include "common_multiple_search.h"

namespace somma::search {

namespace {

bool always() {
    return true;
}

constexpr SearchVariant kVariants[] = {{"portable", search_by_blocks, always}};

}  // namespace

std::span<const SearchVariant> search_variants() {
    return kVariants;
}

}  // namespace somma::search
