// The search on x86, 32-bit and 64-bit alike: kernels for AVX-512, for AVX2 and for SSE2, with
// intrinsics, under the loop that every register variant shares (skip_iterations_in_registers);
// and a baseline in plain C++, which on 32-bit x86 is plain i686 with no vector unit, for any
// processor that runs the rest of the program. On x86-64 the baseline is SSE2, which every
// processor has: the plain one is never picked there, and only the tests and the benchmark have
// it, to compare.
//
// Intrinsics, because the compiler cannot be told what they say: a variable shift by 32 or more
// gives 0 in VPSLLVD, which is exactly a word with no multiple, where C++ leaves such a shift
// undefined and the vectoriser adds a compare and a select to every word; and SSE2 has no
// variable shift at all, which the SSE2 kernel makes from the exponent of a float.
//
// Each variant is one function compiled for its instruction set, with the whole search inlined
// into it (gnu::flatten), and its kernel's operations compiled for that set alone, so that
// nothing compiled for a wider set is shared with a narrower one. The processor's features are
// asked of the compiler's runtime: cpuid, and whether the operating system saves the wider
// registers.
#include <immintrin.h>

#include "common_multiple_search.h"

namespace somma::search {

namespace {

// Registers of words an iteration: each with its own chain of gaps, so that they go side by side,
// but only as many as leave room for every gap and constant in the vector registers: x86-64 has
// 16 of them (32 with AVX-512), 32-bit x86 only 8.
constexpr std::size_t kRegistersAnIteration = sizeof(void*) == 8 ? 4 : 2;

// ---------------------------------------------------------------------------------------------
// AVX-512: 16 words a register, 4 registers an iteration on x86-64: 2048 candidates.
// ---------------------------------------------------------------------------------------------

struct Avx512 {
    using Vector = __m512i;
    static constexpr std::size_t kWords = 16;
    // See step_gap_in_lane: the gap plus each of these, the smaller sum kept.
    struct Step {
        Vector minus_step;              // 0 - step, wrapping
        Vector denominator_minus_step;  // denominator - step
    };

    [[gnu::target("avx512f")]] static Vector splat(std::uint32_t value) {
        return _mm512_set1_epi32(as_lane(value));
    }
    [[gnu::target("avx512f")]] static void load(Vector& lanes, const std::uint32_t* from) {
        lanes = _mm512_loadu_si512(from);
    }
    [[gnu::target("avx512f")]] static std::uint32_t first_lane(const Vector& lanes) {
        return static_cast<std::uint32_t>(_mm512_cvtsi512_si32(lanes));
    }
    [[gnu::target("avx512f")]] static void step_by(Step& step, std::uint32_t amount,
                                                   std::uint32_t denominator) {
        step = {splat(0 - amount), splat(denominator - amount)};
    }
    [[gnu::target("avx512f")]] static void step(Vector& gaps, const Step& by) {
        gaps = _mm512_min_epu32(_mm512_add_epi32(gaps, by.minus_step),
                                _mm512_add_epi32(gaps, by.denominator_minus_step));
    }
    [[gnu::target("avx512f")]] static void clear(Vector& bits) {
        bits = _mm512_setzero_si512();
    }
    [[gnu::target("avx512f")]] static bool any(const Vector& bits) {
        return _mm512_test_epi32_mask(bits, bits) != 0;
    }
};

// Each denominator's pattern of multiples shifted up by the lane's gap (VPSLLVD), ANDed, ORed
// into the rest: in one instruction.
struct Avx512ShiftedWords {
    __m512i larger_multiples;
    __m512i smaller_multiples;

    [[gnu::target("avx512f")]] void accumulate(__m512i& common, const __m512i& larger_gaps,
                                               const __m512i& smaller_gaps) const {
        common =
            _mm512_ternarylogic_epi32(common, _mm512_sllv_epi32(larger_multiples, larger_gaps),
                                      _mm512_sllv_epi32(smaller_multiples, smaller_gaps), 0xF8);
    }
};

[[gnu::target("avx512f")]] SearchPosition skip_iterations_avx512(SearchPosition position,
                                                                 const Denominator& larger,
                                                                 const Denominator& smaller) {
    const Avx512ShiftedWords words{Avx512::splat(larger.multiples),
                                   Avx512::splat(smaller.multiples)};
    return skip_iterations_in_registers<Avx512, kRegistersAnIteration>(position, larger, smaller,
                                                                       words);
}

[[gnu::target("avx512f"), gnu::flatten]] std::optional<std::int32_t> search_avx512(
    std::uint32_t larger, std::uint32_t smaller) {
    return search_by_iterations<skip_iterations_avx512>(larger, smaller);
}

// ---------------------------------------------------------------------------------------------
// AVX2: 8 words a register, 4 registers an iteration on x86-64: 1024 candidates.
// ---------------------------------------------------------------------------------------------

struct Avx2 {
    using Vector = __m256i;
    static constexpr std::size_t kWords = 8;
    // See step_gap_in_lane: the gap plus each of these, the smaller sum kept.
    struct Step {
        Vector minus_step;              // 0 - step, wrapping
        Vector denominator_minus_step;  // denominator - step
    };

    [[gnu::target("avx2")]] static Vector splat(std::uint32_t value) {
        return _mm256_set1_epi32(as_lane(value));
    }
    [[gnu::target("avx2")]] static void load(Vector& lanes, const std::uint32_t* from) {
        lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    }
    [[gnu::target("avx2")]] static std::uint32_t first_lane(const Vector& lanes) {
        return static_cast<std::uint32_t>(_mm256_cvtsi256_si32(lanes));
    }
    [[gnu::target("avx2")]] static void step_by(Step& step, std::uint32_t amount,
                                                std::uint32_t denominator) {
        step = {splat(0 - amount), splat(denominator - amount)};
    }
    [[gnu::target("avx2")]] static void step(Vector& gaps, const Step& by) {
        gaps = _mm256_min_epu32(_mm256_add_epi32(gaps, by.minus_step),
                                _mm256_add_epi32(gaps, by.denominator_minus_step));
    }
    [[gnu::target("avx2")]] static void clear(Vector& bits) {
        bits = _mm256_setzero_si256();
    }
    [[gnu::target("avx2")]] static bool any(const Vector& bits) {
        return _mm256_testz_si256(bits, bits) == 0;
    }
};

struct Avx2ShiftedWords {
    __m256i larger_multiples;
    __m256i smaller_multiples;

    [[gnu::target("avx2")]] void accumulate(__m256i& common, const __m256i& larger_gaps,
                                            const __m256i& smaller_gaps) const {
        common = _mm256_or_si256(
            common, _mm256_and_si256(_mm256_sllv_epi32(larger_multiples, larger_gaps),
                                     _mm256_sllv_epi32(smaller_multiples, smaller_gaps)));
    }
};

[[gnu::target("avx2")]] SearchPosition skip_iterations_avx2(SearchPosition position,
                                                            const Denominator& larger,
                                                            const Denominator& smaller) {
    const Avx2ShiftedWords words{Avx2::splat(larger.multiples), Avx2::splat(smaller.multiples)};
    return skip_iterations_in_registers<Avx2, kRegistersAnIteration>(position, larger, smaller,
                                                                     words);
}

[[gnu::target("avx2"), gnu::flatten]] std::optional<std::int32_t> search_avx2(
    std::uint32_t larger, std::uint32_t smaller) {
    return search_by_iterations<skip_iterations_avx2>(larger, smaller);
}

// ---------------------------------------------------------------------------------------------
// SSE2: 4 words a register, 4 registers an iteration on x86-64: 512 candidates.
//
// SSE2 has neither a variable shift nor an unsigned minimum. 2^gap, for a gap below 32, is the
// float whose exponent field is gap + 127, truncated to an integer (2^31, beyond the signed
// range, truncates to 0x80000000, which is 2^31 too); a gap of 32 or more is masked to no bit.
// A smaller denominator's pattern shifted by its gap is the pattern times 2^gap, the low halves
// of two 32x32-bit products. A gap stepped below zero is negative as a signed number (gaps and
// steps are below 2^31), which an arithmetic shift turns into a mask for adding the denominator.
// ---------------------------------------------------------------------------------------------

struct Sse2 {
    using Vector = __m128i;
    static constexpr std::size_t kWords = 4;
    // The gap minus the step, plus the denominator where that went below zero.
    struct Step {
        Vector minus_step;  // 0 - step, wrapping
        Vector denominator;
    };

    [[gnu::target("sse2")]] static Vector splat(std::uint32_t value) {
        return _mm_set1_epi32(as_lane(value));
    }
    [[gnu::target("sse2")]] static void load(Vector& lanes, const std::uint32_t* from) {
        lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    }
    [[gnu::target("sse2")]] static std::uint32_t first_lane(const Vector& lanes) {
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(lanes));
    }
    [[gnu::target("sse2")]] static void step_by(Step& step, std::uint32_t amount,
                                                std::uint32_t denominator) {
        step = {splat(0 - amount), splat(denominator)};
    }
    [[gnu::target("sse2")]] static void step(Vector& gaps, const Step& by) {
        const __m128i gaps_on = _mm_add_epi32(gaps, by.minus_step);
        gaps = _mm_add_epi32(gaps_on, _mm_and_si128(_mm_srai_epi32(gaps_on, 31), by.denominator));
    }
    [[gnu::target("sse2")]] static void clear(Vector& bits) {
        bits = _mm_setzero_si128();
    }
    [[gnu::target("sse2")]] static bool any(const Vector& bits) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) != 0xFFFF;
    }
};

// 2^gap in each lane whose gap is at most 30, and 2^31 or 0x80000000 where it is 31 or more.
[[gnu::target("sse2")]] inline __m128i power_of_two_sse2(__m128i gaps) {
    const __m128i exponents = _mm_slli_epi32(_mm_add_epi32(gaps, _mm_set1_epi32(127)), 23);
    return _mm_cvttps_epi32(_mm_castsi128_ps(exponents));
}

// 1 << gap, or 0 where the gap is 32 or more: a denominator of at least 32.
[[gnu::target("sse2")]] inline __m128i single_multiple_sse2(__m128i gaps) {
    const __m128i within_word = _mm_cmplt_epi32(gaps, _mm_set1_epi32(kWordBits));
    return _mm_and_si128(power_of_two_sse2(gaps), within_word);
}

// multiples << gap, for gaps below 31 (those of a denominator below 32).
[[gnu::target("sse2")]] inline __m128i shifted_multiples_sse2(__m128i multiples, __m128i gaps) {
    const __m128i powers = power_of_two_sse2(gaps);
    const __m128i even_lanes = _mm_mul_epu32(multiples, powers);
    const __m128i odd_lanes = _mm_mul_epu32(multiples, _mm_srli_epi64(powers, 32));
    const __m128i low_halves = _mm_set_epi32(0, -1, 0, -1);
    return _mm_or_si128(_mm_and_si128(even_lanes, low_halves), _mm_slli_epi64(odd_lanes, 32));
}

// The larger denominator is 32 or more here: its word is a single bit. The smaller's is a
// pattern shifted by multiplication where it is below 32, a single bit otherwise.
template <bool kSmallerBelowWord>
struct Sse2Words {
    __m128i smaller_multiples;

    [[gnu::target("sse2")]] void accumulate(__m128i& common, const __m128i& larger_gaps,
                                            const __m128i& smaller_gaps) const {
        const __m128i smaller_word = kSmallerBelowWord
                                         ? shifted_multiples_sse2(smaller_multiples, smaller_gaps)
                                         : single_multiple_sse2(smaller_gaps);
        common =
            _mm_or_si128(common, _mm_and_si128(single_multiple_sse2(larger_gaps), smaller_word));
    }
};

[[gnu::target("sse2")]] SearchPosition skip_iterations_sse2(SearchPosition position,
                                                            const Denominator& larger,
                                                            const Denominator& smaller) {
    if (larger.value < kWordBits) {
        // Both below a word, a few hundred candidates at most: the words of a larger
        // denominator below 32 have several bits, which the SSE2 kernel does not make.
        return position;
    }
    if (smaller.value < kWordBits) {
        return skip_iterations_in_registers<Sse2, kRegistersAnIteration>(
            position, larger, smaller, Sse2Words<true>{Sse2::splat(smaller.multiples)});
    }
    return skip_iterations_in_registers<Sse2, kRegistersAnIteration>(
        position, larger, smaller, Sse2Words<false>{_mm_setzero_si128()});
}

[[gnu::target("sse2"), gnu::flatten]] std::optional<std::int32_t> search_sse2(
    std::uint32_t larger, std::uint32_t smaller) {
    return search_by_iterations<skip_iterations_sse2>(larger, smaller);
}

// ---------------------------------------------------------------------------------------------
// The target's baseline: plain C++, two words an iteration (i686 has few registers, and two
// measured faster than one, four or eight, under qemu-i386 and on x86-64 alike).
// ---------------------------------------------------------------------------------------------

constexpr std::size_t kBaselineLanes = 2;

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

// Every x86-64 processor has SSE2, so there it is the baseline, and the plain one after it is
// never picked; a 32-bit x86 may have none.
constexpr bool kEveryProcessorHasSse2 = sizeof(void*) == 8;

constexpr SearchVariant kVariants[] = {
    {"avx512", search_avx512, has_avx512, kWordBits* Avx512::kWords* kRegistersAnIteration},
    {"avx2", search_avx2, has_avx2, kWordBits* Avx2::kWords* kRegistersAnIteration},
    {"sse2", search_sse2, kEveryProcessorHasSse2 ? runs_on_every_processor : has_sse2,
     kWordBits* Sse2::kWords* kRegistersAnIteration},
    plain_lanes_variant<kBaselineLanes, LaneLayout::scalar>("baseline"),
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
