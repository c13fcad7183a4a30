// The search on x86, 32-bit and 64-bit alike, compiled four times: for AVX-512, for AVX2, for
// SSE2, and for the target's own baseline. On x86-64 the baseline is SSE2 already, so the last two
// are the same code there; on 32-bit x86 it is plain i686, with no vector unit, which runs on any
// processor that can run the rest of the program.
//
// Each variant is the same inline search flattened into one function compiled for its instruction
// set, so that nothing compiled for a wider set is shared with a narrower one. The processor's
// features are asked of the compiler's runtime: cpuid, and whether the operating system saves the
// wider registers.
#include "common_multiple_search.h"

namespace somma::search {

namespace {

[[gnu::target("avx512f"), gnu::flatten]] std::optional<std::int32_t> search_avx512(
    std::uint32_t larger, std::uint32_t smaller) {
    return search_by_blocks(larger, smaller);
}

[[gnu::target("avx2"), gnu::flatten]] std::optional<std::int32_t> search_avx2(
    std::uint32_t larger, std::uint32_t smaller) {
    return search_by_blocks(larger, smaller);
}

[[gnu::target("sse2"), gnu::flatten]] std::optional<std::int32_t> search_sse2(
    std::uint32_t larger, std::uint32_t smaller) {
    return search_by_blocks(larger, smaller);
}

[[gnu::flatten]] std::optional<std::int32_t> search_baseline(std::uint32_t larger,
                                                             std::uint32_t smaller) {
    return search_by_blocks(larger, smaller);
}

bool has_avx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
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
    {"avx512", search_avx512, has_avx512},
    {"avx2", search_avx2, has_avx2},
    {"sse2", search_sse2, has_sse2},
    {"baseline", search_baseline, always},
};

}  // namespace

std::span<const SearchVariant> search_variants() {
    return kVariants;
}

}  // namespace somma::search
