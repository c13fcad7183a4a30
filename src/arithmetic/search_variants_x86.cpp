// The search on x86, 32-bit and 64-bit alike: for AVX-512, for AVX2 and for SSE2 with
// intrinsics, and for the target's own baseline in plain C++ (SSE2 on x86-64, plain i686 with
// no vector unit on 32-bit x86, which runs on any processor that runs the rest of the program).
//
// Intrinsics, because the compiler cannot be told what they say: a variable shift by 32 or more
// gives 0 in VPSLLVD, which is exactly a word with no multiple, where C++ leaves such a shift
// undefined and the vectoriser adds a compare and a select to every word; and SSE2 has no
// variable shift at all, which the SSE2 variant makes from the exponent of a float.
//
// Each variant is one function compiled for its instruction set, with the whole search inlined
// into it (gnu::flatten), so that nothing compiled for a wider set is shared with a narrower one.
// The processor's features are asked of the compiler's runtime: cpuid, and whether the operating
// system saves the wider registers.
#include <immintrin.h>

#include "common_multiple_search.h"

namespace somma::search {

namespace {

// The lanes' constants for one denominator: what steps its gaps from one iteration to the next
// (see step_gap_in_lane: the gap plus each of these, the smaller sum kept), and its pattern of
// multiples.
struct LaneConstants {
    std::uint32_t minus_step;              // 0 - step, wrapping
    std::uint32_t denominator_minus_step;  // denominator - step
    std::uint32_t multiples;
};

LaneConstants lane_constants(std::size_t lanes, const Denominator& denominator) {
    const std::uint32_t step = iteration_step(lanes, denominator);
    return {0 - step, denominator.value - step, denominator.multiples};
}

// Registers of words an iteration: each with its own chain of gaps, so that they go side by side,
// but only as many as leave room for every gap and constant in the vector registers: x86-64 has
// 16 of them (32 with AVX-512), 32-bit x86 only 8.
constexpr std::size_t kRegistersAnIteration = sizeof(void*) == 8 ? 4 : 2;

int as_lane(std::uint32_t value) {
    return static_cast<int>(value);  // the same 32 bits (modulo 2^32, as C++20 defines it)
}

// ---------------------------------------------------------------------------------------------
// AVX-512: 16 words a register, 4 registers an iteration on x86-64: 2048 candidates.
// ---------------------------------------------------------------------------------------------

constexpr std::size_t kAvx512Registers = kRegistersAnIteration;
constexpr std::size_t kAvx512Lanes = 16 * kAvx512Registers;

[[gnu::target("avx512f")]] inline __m512i step_gaps_avx512(__m512i gaps, __m512i minus_step,
                                                           __m512i denominator_minus_step) {
    return _mm512_min_epu32(_mm512_add_epi32(gaps, minus_step),
                            _mm512_add_epi32(gaps, denominator_minus_step));
}

[[gnu::target("avx512f")]] SearchPosition skip_iterations_avx512(SearchPosition position,
                                                                 const Denominator& larger,
                                                                 const Denominator& smaller) {
    const auto larger_gaps = lane_gaps<kAvx512Lanes>(position.gap_to_larger, larger);
    const auto smaller_gaps = lane_gaps<kAvx512Lanes>(position.gap_to_smaller, smaller);
    const LaneConstants l = lane_constants(kAvx512Lanes, larger);
    const LaneConstants s = lane_constants(kAvx512Lanes, smaller);
    const __m512i l_minus = _mm512_set1_epi32(as_lane(l.minus_step));
    const __m512i l_rest = _mm512_set1_epi32(as_lane(l.denominator_minus_step));
    const __m512i l_multiples = _mm512_set1_epi32(as_lane(l.multiples));
    const __m512i s_minus = _mm512_set1_epi32(as_lane(s.minus_step));
    const __m512i s_rest = _mm512_set1_epi32(as_lane(s.denominator_minus_step));
    const __m512i s_multiples = _mm512_set1_epi32(as_lane(s.multiples));
    __m512i l_gaps[kAvx512Registers];
    __m512i s_gaps[kAvx512Registers];
#pragma GCC unroll 16
    for (std::size_t r = 0; r < kAvx512Registers; ++r) {
        l_gaps[r] = _mm512_loadu_si512(larger_gaps.data() + 16 * r);
        s_gaps[r] = _mm512_loadu_si512(smaller_gaps.data() + 16 * r);
    }
    while (iteration_fits(position.candidate, kAvx512Lanes)) {
        __m512i common = _mm512_setzero_si512();
#pragma GCC unroll 16
        for (std::size_t r = 0; r < kAvx512Registers; ++r) {
            // common | (larger's word & smaller's word), in one instruction.
            common = _mm512_ternarylogic_epi32(common, _mm512_sllv_epi32(l_multiples, l_gaps[r]),
                                               _mm512_sllv_epi32(s_multiples, s_gaps[r]), 0xF8);
        }
        if (_mm512_test_epi32_mask(common, common) != 0) {
            break;
        }
#pragma GCC unroll 16
        for (std::size_t r = 0; r < kAvx512Registers; ++r) {
            l_gaps[r] = step_gaps_avx512(l_gaps[r], l_minus, l_rest);
            s_gaps[r] = step_gaps_avx512(s_gaps[r], s_minus, s_rest);
        }
        position.candidate += kWordBits * kAvx512Lanes;
    }
    position.gap_to_larger = static_cast<std::uint32_t>(_mm512_cvtsi512_si32(l_gaps[0]));
    position.gap_to_smaller = static_cast<std::uint32_t>(_mm512_cvtsi512_si32(s_gaps[0]));
    return position;
}

[[gnu::target("avx512f"), gnu::flatten]] std::optional<std::int32_t> search_avx512(
    std::uint32_t larger, std::uint32_t smaller) {
    return search_by_iterations<skip_iterations_avx512>(larger, smaller);
}

// ---------------------------------------------------------------------------------------------
// AVX2: 8 words a register, 4 registers an iteration on x86-64: 1024 candidates.
// ---------------------------------------------------------------------------------------------

constexpr std::size_t kAvx2Registers = kRegistersAnIteration;
constexpr std::size_t kAvx2Lanes = 8 * kAvx2Registers;

[[gnu::target("avx2")]] inline __m256i step_gaps_avx2(__m256i gaps, __m256i minus_step,
                                                      __m256i denominator_minus_step) {
    return _mm256_min_epu32(_mm256_add_epi32(gaps, minus_step),
                            _mm256_add_epi32(gaps, denominator_minus_step));
}

[[gnu::target("avx2")]] SearchPosition skip_iterations_avx2(SearchPosition position,
                                                            const Denominator& larger,
                                                            const Denominator& smaller) {
    const auto larger_gaps = lane_gaps<kAvx2Lanes>(position.gap_to_larger, larger);
    const auto smaller_gaps = lane_gaps<kAvx2Lanes>(position.gap_to_smaller, smaller);
    const LaneConstants l = lane_constants(kAvx2Lanes, larger);
    const LaneConstants s = lane_constants(kAvx2Lanes, smaller);
    const __m256i l_minus = _mm256_set1_epi32(as_lane(l.minus_step));
    const __m256i l_rest = _mm256_set1_epi32(as_lane(l.denominator_minus_step));
    const __m256i l_multiples = _mm256_set1_epi32(as_lane(l.multiples));
    const __m256i s_minus = _mm256_set1_epi32(as_lane(s.minus_step));
    const __m256i s_rest = _mm256_set1_epi32(as_lane(s.denominator_minus_step));
    const __m256i s_multiples = _mm256_set1_epi32(as_lane(s.multiples));
    __m256i l_gaps[kAvx2Registers];
    __m256i s_gaps[kAvx2Registers];
#pragma GCC unroll 16
    for (std::size_t r = 0; r < kAvx2Registers; ++r) {
        l_gaps[r] =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(larger_gaps.data() + 8 * r));
        s_gaps[r] =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(smaller_gaps.data() + 8 * r));
    }
    while (iteration_fits(position.candidate, kAvx2Lanes)) {
        __m256i common = _mm256_setzero_si256();
#pragma GCC unroll 16
        for (std::size_t r = 0; r < kAvx2Registers; ++r) {
            common = _mm256_or_si256(common,
                                     _mm256_and_si256(_mm256_sllv_epi32(l_multiples, l_gaps[r]),
                                                      _mm256_sllv_epi32(s_multiples, s_gaps[r])));
        }
        if (_mm256_testz_si256(common, common) == 0) {
            break;
        }
#pragma GCC unroll 16
        for (std::size_t r = 0; r < kAvx2Registers; ++r) {
            l_gaps[r] = step_gaps_avx2(l_gaps[r], l_minus, l_rest);
            s_gaps[r] = step_gaps_avx2(s_gaps[r], s_minus, s_rest);
        }
        position.candidate += kWordBits * kAvx2Lanes;
    }
    position.gap_to_larger = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(l_gaps[0]));
    position.gap_to_smaller = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(s_gaps[0]));
    return position;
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

constexpr std::size_t kSse2Registers = kRegistersAnIteration;
constexpr std::size_t kSse2Lanes = 4 * kSse2Registers;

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

[[gnu::target("sse2")]] inline __m128i step_gaps_sse2(__m128i gaps, __m128i minus_step,
                                                      __m128i denominator) {
    const __m128i stepped = _mm_add_epi32(gaps, minus_step);
    return _mm_add_epi32(stepped, _mm_and_si128(_mm_srai_epi32(stepped, 31), denominator));
}

template <bool kSmallerBelowWord>
[[gnu::target("sse2")]] SearchPosition skip_iterations_sse2(SearchPosition position,
                                                            const Denominator& larger,
                                                            const Denominator& smaller) {
    const auto larger_gaps = lane_gaps<kSse2Lanes>(position.gap_to_larger, larger);
    const auto smaller_gaps = lane_gaps<kSse2Lanes>(position.gap_to_smaller, smaller);
    const __m128i l_minus = _mm_set1_epi32(as_lane(0 - iteration_step(kSse2Lanes, larger)));
    const __m128i l_denominator = _mm_set1_epi32(as_lane(larger.value));
    const __m128i s_minus = _mm_set1_epi32(as_lane(0 - iteration_step(kSse2Lanes, smaller)));
    const __m128i s_denominator = _mm_set1_epi32(as_lane(smaller.value));
    const __m128i s_multiples = _mm_set1_epi32(as_lane(smaller.multiples));
    __m128i l_gaps[kSse2Registers];
    __m128i s_gaps[kSse2Registers];
#pragma GCC unroll 16
    for (std::size_t r = 0; r < kSse2Registers; ++r) {
        l_gaps[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(larger_gaps.data() + 4 * r));
        s_gaps[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(smaller_gaps.data() + 4 * r));
    }
    while (iteration_fits(position.candidate, kSse2Lanes)) {
        __m128i common = _mm_setzero_si128();
#pragma GCC unroll 16
        for (std::size_t r = 0; r < kSse2Registers; ++r) {
            const __m128i smaller_word = kSmallerBelowWord
                                             ? shifted_multiples_sse2(s_multiples, s_gaps[r])
                                             : single_multiple_sse2(s_gaps[r]);
            common =
                _mm_or_si128(common, _mm_and_si128(single_multiple_sse2(l_gaps[r]), smaller_word));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(common, _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
#pragma GCC unroll 16
        for (std::size_t r = 0; r < kSse2Registers; ++r) {
            l_gaps[r] = step_gaps_sse2(l_gaps[r], l_minus, l_denominator);
            s_gaps[r] = step_gaps_sse2(s_gaps[r], s_minus, s_denominator);
        }
        position.candidate += kWordBits * kSse2Lanes;
    }
    position.gap_to_larger = static_cast<std::uint32_t>(_mm_cvtsi128_si32(l_gaps[0]));
    position.gap_to_smaller = static_cast<std::uint32_t>(_mm_cvtsi128_si32(s_gaps[0]));
    return position;
}

[[gnu::target("sse2")]] SearchPosition skip_iterations_sse2(SearchPosition position,
                                                            const Denominator& larger,
                                                            const Denominator& smaller) {
    if (larger.value < kWordBits) {
        // Both below a word, a few hundred candidates at most: the words of a larger
        // denominator below 32 have several bits, which the SSE2 loop does not make.
        return position;
    }
    return smaller.value < kWordBits ? skip_iterations_sse2<true>(position, larger, smaller)
                                     : skip_iterations_sse2<false>(position, larger, smaller);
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

[[gnu::flatten]] std::optional<std::int32_t> search_baseline(std::uint32_t larger,
                                                             std::uint32_t smaller) {
    return search_by_iterations<skip_iterations_in_plain_lanes<kBaselineLanes, LaneLayout::scalar>>(
        larger, smaller);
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

constexpr SearchVariant kVariants[] = {
    {"avx512", search_avx512, has_avx512, kWordBits* kAvx512Lanes},
    {"avx2", search_avx2, has_avx2, kWordBits* kAvx2Lanes},
    {"sse2", search_sse2, has_sse2, kWordBits* kSse2Lanes},
    {"baseline", search_baseline, runs_on_every_processor, kWordBits* kBaselineLanes},
};

}  // namespace

std::span<const SearchVariant> search_variants() {
    return kVariants;
}

}  // namespace somma::search
