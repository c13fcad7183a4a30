// The search in WebAssembly with its 128-bit SIMD (-msimd128): a kernel for it, with intrinsics,
// under the loop that every register variant shares (skip_iterations_in_registers); and plain C++
// for the same target, which the compiler vectorises as it can. A module with any SIMD in it does
// not even load where the engine has none (a processor without SSE4.1, an older browser): the
// page then loads the program built without it, whose search is search_variants_wasm_scalar.cpp.
//
// WebAssembly's shifts move every lane of a vector by one count, as SSE2's do, so a word's bits
// are made as the SSE2 kernel makes them: 2^gap is the float whose exponent field is gap + 127,
// truncated to an unsigned integer (2^31 included), masked to no bit where the gap is 32 or
// more; a denominator's pattern of multiples shifted by its gap is the pattern times 2^gap, one
// i32x4.mul here. Where both denominators are 32 or more (the longest searches), no word is
// made: two gaps meet or they do not. Every lane's gap is stepped by two additions and an
// unsigned minimum, as on AVX2.
#include <wasm_simd128.h>

#include "common_multiple_search.h"

namespace somma::search {

namespace {

// ---------------------------------------------------------------------------------------------
// SIMD128: 4 words a vector, 4 vectors an iteration: 512 candidates.
// ---------------------------------------------------------------------------------------------

constexpr std::size_t kSimd128Vectors = 4;

struct Simd128 {
    using Vector = v128_t;
    static constexpr std::size_t kWords = 4;
    // See step_gap_in_lane: the gap plus each of these, the smaller sum kept.
    struct Step {
        Vector minus_step;              // 0 - step, wrapping
        Vector denominator_minus_step;  // denominator - step
    };

    static Vector splat(std::uint32_t value) {
        return wasm_i32x4_splat(as_lane(value));
    }
    static void load(Vector& lanes, const std::uint32_t* from) {
        lanes = wasm_v128_load(from);
    }
    static std::uint32_t first_lane(const Vector& lanes) {
        return static_cast<std::uint32_t>(wasm_i32x4_extract_lane(lanes, 0));
    }
    static void step_by(Step& step, std::uint32_t amount, std::uint32_t denominator) {
        step = {splat(0 - amount), splat(denominator - amount)};
    }
    static void step(Vector& gaps, const Step& by) {
        gaps = wasm_u32x4_min(wasm_i32x4_add(gaps, by.minus_step),
                              wasm_i32x4_add(gaps, by.denominator_minus_step));
    }
    static void clear(Vector& bits) {
        bits = wasm_i32x4_splat(0);
    }
    static bool any(const Vector& bits) {
        return wasm_v128_any_true(bits);
    }
};

// The bits of the multiples among the 32 candidates of each lane's word: `multiples` (every
// lane the same pattern) shifted up by the lane's gap, or no bit where the gap is 32 or more.
inline v128_t words_of_multiples(v128_t multiples, v128_t gaps) {
    const v128_t exponents = wasm_i32x4_shl(wasm_i32x4_add(gaps, wasm_i32x4_splat(127)), 23);
    const v128_t powers = wasm_u32x4_trunc_sat_f32x4(exponents);  // the bits read as floats
    const v128_t within_word = wasm_u32x4_lt(gaps, wasm_i32x4_splat(kWordBits));
    return wasm_i32x4_mul(multiples, wasm_v128_and(powers, within_word));
}

// Both denominators 32 or more: a word holds at most one multiple of each, at its gap, and the
// two meet in the word exactly when the gaps are equal and below 32. Equal gaps are rare (about
// one lane in the larger denominator), so they alone are looked for, and whether they are below
// 32 only when some are.
struct EqualGaps {
    static void accumulate(v128_t& common, const v128_t& larger_gaps, const v128_t& smaller_gaps) {
        common = wasm_v128_or(common, wasm_i32x4_eq(larger_gaps, smaller_gaps));
    }

    static bool confirmed(const v128_t (&larger_gaps)[kSimd128Vectors],
                          const v128_t (&smaller_gaps)[kSimd128Vectors]) {
        const v128_t word_bits = wasm_i32x4_splat(kWordBits);
        v128_t meeting = wasm_i32x4_splat(0);
        for (std::size_t r = 0; r < kSimd128Vectors; ++r) {
            meeting =
                wasm_v128_or(meeting, wasm_v128_and(wasm_i32x4_eq(larger_gaps[r], smaller_gaps[r]),
                                                    wasm_u32x4_lt(larger_gaps[r], word_bits)));
        }
        return wasm_v128_any_true(meeting);
    }
};

// Otherwise the words are made and ANDed.
struct MultipliedWords {
    v128_t larger_multiples;
    v128_t smaller_multiples;

    void accumulate(v128_t& common, const v128_t& larger_gaps, const v128_t& smaller_gaps) const {
        common = wasm_v128_or(common,
                              wasm_v128_and(words_of_multiples(larger_multiples, larger_gaps),
                                            words_of_multiples(smaller_multiples, smaller_gaps)));
    }
};

// Two million candidates a call (see skip_iterations_in_calls).
constexpr std::uint32_t kIterationsPerCall = 4096;
constexpr std::uint32_t kCandidatesPerCall =
    kIterationsPerCall * kWordBits * Simd128::kWords * kSimd128Vectors;

[[gnu::noinline]] SearchPosition skip_some_iterations_simd128(SearchPosition position,
                                                              const Denominator& larger,
                                                              const Denominator& smaller) {
    if (smaller.value >= kWordBits) {
        return skip_iterations_in_registers<Simd128, kSimd128Vectors, kIterationsPerCall>(
            position, larger, smaller, EqualGaps{});
    }
    const MultipliedWords words{Simd128::splat(larger.multiples),
                                Simd128::splat(smaller.multiples)};
    return skip_iterations_in_registers<Simd128, kSimd128Vectors, kIterationsPerCall>(
        position, larger, smaller, words);
}

[[gnu::flatten]] std::optional<std::int32_t> search_simd128(std::uint32_t larger,
                                                            std::uint32_t smaller) {
    return search_by_iterations<
        skip_iterations_in_calls<skip_some_iterations_simd128, kCandidatesPerCall>>(larger,
                                                                                    smaller);
}

// ---------------------------------------------------------------------------------------------
// The same target in plain C++: four vectors of four words.
// ---------------------------------------------------------------------------------------------

constexpr std::size_t kBaselineLanes = 16;

// A module built with SIMD128 runs only where the engine has it (it loads nowhere else), so
// SIMD128 runs wherever the program does: the plain lanes are never picked, and only the tests
// and the benchmark have them, to compare.
constexpr SearchVariant kVariants[] = {
    {"simd128", search_simd128, runs_on_every_processor,
     kWordBits* Simd128::kWords* kSimd128Vectors},
    plain_lanes_variant<kBaselineLanes, LaneLayout::vector>("baseline"),
};

constexpr auto kVariantsToPickFrom = first_variants<count_to_pick_from(kVariants)>(kVariants);

}  // namespace

std::span<const SearchVariant> search_variants() {
    return kVariants;
}

std::span<const SearchVariant> variants_to_pick_from() {
    return kVariantsToPickFrom;
}

}  // namespace somma::search
