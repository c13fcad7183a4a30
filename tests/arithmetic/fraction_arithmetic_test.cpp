#include "fraction_arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>

#include "common_multiple_search.h"
#include "plain_common_multiple_search.h"

namespace somma {

namespace search {

void PrintTo(const SearchVariant& variant, std::ostream* os) {
    *os << variant.name;
}

}  // namespace search

namespace {

constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();

struct CommonDenominatorCase {
    std::int32_t a;
    std::int32_t b;
    std::optional<std::int32_t> expected;
};

void PrintTo(const CommonDenominatorCase& c, std::ostream* os) {
    *os << c.a << "," << c.b;
}

class LeastCommonMultiple : public testing::TestWithParam<CommonDenominatorCase> {};

TEST_P(LeastCommonMultiple, IsTheSmallestCommonMultipleAtLeastTheLarger) {
    const auto& [a, b, expected] = GetParam();
    EXPECT_EQ(least_common_multiple(a, b), expected) << a << " and " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeastCommonMultiple,
    testing::Values(
        // Equal denominators, and one dividing the other: the first candidate, in either order.
        CommonDenominatorCase{4, 4, 4}, CommonDenominatorCase{1, 1, 1},
        CommonDenominatorCase{2, 4, 4}, CommonDenominatorCase{4, 2, 4},
        CommonDenominatorCase{1, kMost, kMost}, CommonDenominatorCase{kMost, kMost, kMost},
        // A search past the larger one.
        CommonDenominatorCase{2, 3, 6}, CommonDenominatorCase{4, 6, 12},
        CommonDenominatorCase{6, 4, 12}, CommonDenominatorCase{9, 12, 36},
        CommonDenominatorCase{10, 15, 30}, CommonDenominatorCase{7, 5, 35},
        // The longest search whose answer fits, and one that runs all the way to the bound.
        CommonDenominatorCase{46327, 46337, 2146654199},
        CommonDenominatorCase{46337, 46349, std::nullopt},
        // The same with a denominator below the search's block size.
        CommonDenominatorCase{2, 1073741823, 2147483646},
        CommonDenominatorCase{1073741825, 2, std::nullopt},
        // Common multiples that do not fit in 32 bits: the search stops at the bound.
        CommonDenominatorCase{kMost - 1, kMost, std::nullopt},
        CommonDenominatorCase{kMost, 2, std::nullopt},
        // Not positive, in either place: refused rather than searched (a zero divisor would
        // end the program, or a search from 100 never end).
        CommonDenominatorCase{0, 3, std::nullopt}, CommonDenominatorCase{3, -3, std::nullopt},
        CommonDenominatorCase{100, 0, std::nullopt}, CommonDenominatorCase{3, 0, std::nullopt},
        CommonDenominatorCase{kLeast, kLeast, std::nullopt}));

// The project's search, in every compiled form that this processor runs, against the plain
// two-division loop, which it must match exactly: on pairs chosen to put the answer at every
// place in a block of candidates and near the 32-bit bound, then on a few thousand pseudo-random
// pairs. The program itself uses only the fastest form, so each one is called directly here.
class SearchVariantAgreement : public testing::TestWithParam<search::SearchVariant> {
protected:
    void SetUp() override {
        if (!GetParam().runs_here()) {
            GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " search";
        }
    }

    static void expect_same_as_plain_search(std::int32_t a, std::int32_t b) {
        EXPECT_EQ(search::least_common_multiple_with(GetParam(), a, b),
                  reference::plain_least_common_multiple(a, b))
            << a << " and " << b;
    }

    // For searches too long to repeat with two divisions per candidate: the answer the plain
    // search would give, worked out from the greatest common divisor.
    static void expect_least_common_multiple(std::int32_t a, std::int32_t b) {
        const std::int64_t multiple = std::lcm(std::int64_t{a}, std::int64_t{b});
        const std::optional<std::int32_t> expected =
            multiple <= kMost ? std::optional(static_cast<std::int32_t>(multiple)) : std::nullopt;
        EXPECT_EQ(search::least_common_multiple_with(GetParam(), a, b), expected)
            << a << " and " << b;
    }
};

TEST_P(SearchVariantAgreement, MatchesThePlainSearchOnChosenPairs) {
    const std::int32_t pairs[][2] = {
        {63, 64},
        {64, 65},
        {64, 128},
        {128, 64},
        {65, 130},
        {127, 129},
        {96, 160},
        {1000, 1001},
        {4096, 4095},
        {999, 1000},
        {kMost, kMost - 63},
        {kMost - 64, 64},
        {kMost - 1, 2},
        {1073741824, 2},
        {1073741823, 3},
        {65536, 32768},
        {715827882, 3},
        {kMost - 200, 1 << 20},
        // Searches that end in a block reaching exactly to the bound, or just short of it.
        {kMost - 63, 1 << 20},
        {kMost - 127, 1 << 20},
        {kMost - 64, 1 << 20},
        {kMost - 62, 1 << 20}};
    for (const auto& [a, b] : pairs) {
        expect_same_as_plain_search(a, b);
    }
}

TEST_P(SearchVariantAgreement, MatchesThePlainSearchOnPseudoRandomPairs) {
    std::mt19937 generator(20261215);
    const auto draw = [&](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(generator);
    };
    for (int i = 0; i < 2000; ++i) {
        // Small denominators: answers everywhere in a block, and below the block size.
        expect_same_as_plain_search(draw(1, 400), draw(1, 400));
    }
    for (int i = 0; i < 1000; ++i) {
        // One denominator below the block size, one above it.
        expect_same_as_plain_search(draw(1, 63), draw(64, 2000));
    }
    for (int i = 0; i < 1000; ++i) {
        // A common factor and small cofactors: large denominators with short searches.
        const std::int32_t factor = draw(8, 1000);
        expect_same_as_plain_search(factor * draw(1, 8), factor * draw(1, 8));
    }
    for (int i = 0; i < 1000; ++i) {
        // Near the bound: the search usually runs out there, a few thousand candidates on.
        expect_same_as_plain_search(kMost - draw(0, 5000), draw(1, kMost));
    }
}

TEST_P(SearchVariantAgreement, FindsAnswersInTheFirstAndLastWordOfAnIteration) {
    // The variant tests an iteration's words all at once, then the one that holds the answer
    // word by word: answers at either edge of an iteration, the first one and later ones.
    const std::int64_t iteration = GetParam().candidates_per_iteration;
    constexpr std::int64_t kWord = search::kWordBits;
    constexpr int kWanted = 3;  // pairs for each edge of each of the first three iterations
    int found[3][2] = {};
    int missing = 3 * 2 * kWanted;
    for (std::int32_t larger = 2; larger < 5000 && missing > 0; ++larger) {
        for (std::int32_t smaller = 1; smaller < larger && missing > 0; ++smaller) {
            const std::int64_t offset = std::lcm(std::int64_t{larger}, smaller) - larger;
            const auto which =
                static_cast<std::size_t>(std::min<std::int64_t>(offset / iteration, 2));
            const std::int64_t within = offset % iteration;
            const int edge = within < kWord ? 0 : within >= iteration - kWord ? 1 : -1;
            if (edge >= 0 && found[which][edge] < kWanted) {
                ++found[which][edge];
                --missing;
                expect_least_common_multiple(larger, smaller);
            }
        }
    }
    EXPECT_EQ(missing, 0) << "too few pairs with answers at the edges of an iteration";
}

TEST_P(SearchVariantAgreement, StopsAtTheBoundWhereverItFallsInAnIteration) {
    // Searches that run out at 2147483647 with no answer, the bound at every place in the last
    // iteration; 2^20 divides none of these larger denominators.
    const std::int32_t iteration = static_cast<std::int32_t>(GetParam().candidates_per_iteration);
    for (std::int32_t before_bound = 0; before_bound <= iteration + 64; ++before_bound) {
        expect_least_common_multiple(kMost - before_bound, 1 << 20);
    }
    // Long searches whose answers lie in the last iteration before the bound, whole or cut
    // short by it: 2147483646 (2 * 3 * 3 * 7 * 11 * 31 * 151 * 331), or just past the bound,
    // in the last word: 2147483649 and 2147483650 are no answer.
    for (const auto& [a, b] :
         {std::pair{1073741823, 2}, std::pair{715827882, 3}, std::pair{306783378, 7},
          std::pair{715827883, 3}, std::pair{1073741825, 2}}) {
        expect_least_common_multiple(a, b);
    }
}

TEST_P(SearchVariantAgreement, HandlesDenominatorsAtTheWidthOfAWordAndOfTwo) {
    // A denominator below 32 has several multiples in a word, one of 32 or more at most one.
    const std::int32_t edges[] = {31, 32, 33, 63, 64, 65, 127, 128};
    const std::int32_t others[] = {1,  2,  3,   5,   7,   31,   32,   33,    63,   64,
                                   65, 96, 127, 128, 129, 1000, 4096, 65537, kMost};
    for (const std::int32_t edge : edges) {
        for (const std::int32_t other : others) {
            expect_least_common_multiple(edge, other);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVariant, SearchVariantAgreement,
                         testing::ValuesIn(search::search_variants()),
                         [](const testing::TestParamInfo<search::SearchVariant>& variant) {
                             return std::string(variant.param.name);
                         });

struct SumCase {
    std::int32_t first_numerator;
    std::int32_t first_denominator;
    std::int32_t second_numerator;
    std::int32_t second_denominator;
    std::int64_t sum_numerator;
    std::int32_t common_denominator;
};

void PrintTo(const SumCase& c, std::ostream* os) {
    *os << c.first_numerator << "/" << c.first_denominator << "+" << c.second_numerator << "/"
        << c.second_denominator;
}

class FractionSum : public testing::TestWithParam<SumCase> {};

TEST_P(FractionSum, IsTheScaledNumeratorsOverTheCommonDenominatorUnreduced) {
    const SumCase& c = GetParam();
    const auto common = least_common_multiple(c.first_denominator, c.second_denominator);
    ASSERT_EQ(common, c.common_denominator);
    EXPECT_EQ(scale_numerator(*common, c.first_denominator, c.first_numerator) +
                  scale_numerator(*common, c.second_denominator, c.second_numerator),
              c.sum_numerator);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FractionSum,
    testing::Values(SumCase{1, 4, 1, 4, 2, 4}, SumCase{1, 2, 1, 4, 3, 4}, SumCase{1, 2, 1, 3, 5, 6},
                    SumCase{3, 4, 1, 6, 11, 12}, SumCase{1, 4, 1, 6, 5, 12},
                    SumCase{1, 2, 1, 2, 2, 2}, SumCase{-1, 2, 1, 3, -1, 6},
                    SumCase{0, 5, 0, 7, 0, 35},
                    // Beyond 32 bits, the sum is still exact.
                    SumCase{kMost, 1, 1, 2, 4294967295, 2},
                    SumCase{kLeast, 1, kLeast, 1, -4294967296, 1},
                    SumCase{kLeast, 1, kLeast, kMost, -4611686018427387904, kMost},
                    SumCase{kMost, 1, kMost, kMost, 4611686016279904256, kMost}));

TEST(CandidatesTested, CountsFromTheLargerDenominatorToTheAnswerOrTheLimit) {
    EXPECT_EQ(candidates_tested(4, 4, 4), 0) << "equal denominators need no search";
    EXPECT_EQ(candidates_tested(2, 4, 4), 1) << "the first candidate is the answer";
    EXPECT_EQ(candidates_tested(2, 3, 6), 4) << "3, 4, 5 and 6";
    EXPECT_EQ(candidates_tested(46327, 46337, 2146654199), 2146654199 - 46337 + 1);
    EXPECT_EQ(candidates_tested(1, kMost, kMost), 1);
    EXPECT_EQ(candidates_tested(46341, 46343, std::nullopt), kMost - 46343 + 1)
        << "every candidate up to the limit";
    EXPECT_EQ(candidates_tested(kMost - 1, kMost, std::nullopt), 1) << "the limit alone";
}

TEST(ScaleNumerator, DividesBeforeMultiplying) {
    // Multiplying first would need 2147483647 * 2147483647 before dividing it back down.
    EXPECT_EQ(scale_numerator(kMost, kMost, kMost), kMost);
    EXPECT_EQ(scale_numerator(12, 4, -5), -15);
}

}  // namespace
}  // namespace somma
