// The search on 32-bit x86, compiled three times: for AVX2, for SSE2, and for the target's own
// baseline (i686, with no vector unit assumed), which runs on any processor that can run the rest
// of the program. Each variant is the same inline search flattened into one function compiled for
// its instruction set; the processor's features are asked of the compiler's runtime (cpuid, and
// whether the operating system saves the wider registers).
#include "common_multiple_search.h"

namespace somma::search {

namespace {

[[gnu::target("avx2"), gnu::flatten]] std::optional<std::int32_t> search_avx2(
    std::uint32_t larger, std::uint32_t smaller) {
    return search_by_blocks(larger, smaller);
}

[[gnu::target("sse2"), gnu::flatten]] std::optional<std::int32_t> search_sse2(
    std::uint32_t larger, std::uint32_t smaller) {
    return search_by_blocks(larger, smaller);
}

[[gnu::flatten]] std::optional<std::int32_t> search_i686(std::uint32_t larger,
                                                         std::uint32_t smaller) {
    return search_by_blocks(larger, smaller);
}

bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

bool has_sse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
}

bool always() {
    return true;
}

constexpr SearchVariant kVariants[] = {
    {"avx2", search_avx2, has_avx2},
    {"sse2", search_sse2, has_sse2},
    {"i686", search_i686, always},
};

}  // namespace

std::span<const SearchVariant> search_variants() {
    return kVariants;
}

}  // namespace somma::search
