#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "buffered_streams.h"
#include "scripted_source.h"

namespace somma {
namespace {

using testing_support::Reply;
using testing_support::ScriptedSource;

const std::error_code kInputOutputError = std::make_error_code(std::errc::io_error);

struct BufferingCase {
    std::string name;
    std::vector<Reply> replies;
    std::string given;  // every byte the buffered input gives out, to its end
    std::error_code failure;
};

void PrintTo(const BufferingCase& c, std::ostream* os) {
    *os << c.name;
}

class BufferedInputReads : public testing::TestWithParam<BufferingCase> {};

TEST_P(BufferedInputReads, GivesEveryByteButALeadingMarkThenStops) {
    const BufferingCase& c = GetParam();
    ScriptedSource source(c.replies);
    BufferedInput input(std::ref(source));

    std::string given;
    for (int byte = input.take(); byte != InputSource::kEnd; byte = input.take()) {
        given.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(input.failure(), c.failure);
    // Asked again, it says the same without reading: after a terminal's Ctrl+D a new read would
    // wait for the user.
    EXPECT_EQ(input.peek(), InputSource::kEnd);
    EXPECT_EQ(source.reads_after_the_end(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferedInputReads,
    testing::Values(
        BufferingCase{"one_read", {{"1 2 1 3\n"}}, "1 2 1 3\n", {}},
        BufferingCase{"bytes_that_come_later", {{"1 2"}, {" 1"}, {" 3\n"}}, "1 2 1 3\n", {}},
        BufferingCase{"nothing", {}, "", {}},
        // A byte-order mark at the very start is skipped, its bytes together or apart.
        BufferingCase{"mark",
                      {{"\xEF\xBB\xBF"
                        "1 2"}},
                      "1 2",
                      {}},
        BufferingCase{"mark_in_pieces",
                      {{"\xEF"},
                       {"\xBB"},
                       {"\xBF"
                        "7"}},
                      "7",
                      {}},
        BufferingCase{"two_marks", {{"\xEF\xBB\xBF\xEF\xBB\xBF"}}, "\xEF\xBB\xBF", {}},
        // Part of a mark is no mark: ordinary input, even when the input ends there.
        BufferingCase{"first_byte_of_a_mark", {{"\xEF"}}, "\xEF", {}},
        BufferingCase{"two_bytes_of_a_mark", {{"\xEF\xBB"}}, "\xEF\xBB", {}},
        BufferingCase{"two_bytes_of_a_mark_apart", {{"\xEF"}, {"\xBB"}}, "\xEF\xBB", {}},
        BufferingCase{"two_bytes_of_a_mark_then_a_digit",
                      {{"\xEF\xBB"
                        "1"}},
                      "\xEF\xBB"
                      "1",
                      {}},
        // Only at the very start: not at the start of a later read.
        BufferingCase{"mark_in_a_later_read",
                      {{"1 2 1 "},
                       {"\xEF\xBB\xBF"
                        "3"}},
                      "1 2 1 \xEF\xBB\xBF"
                      "3",
                      {}},
        // A failed read ends the input, keeping what came before and the reason.
        BufferingCase{"failure_at_once", {{"", kInputOutputError}}, "", kInputOutputError},
        BufferingCase{
            "failure_after_bytes", {{"1 2"}, {"", kInputOutputError}}, "1 2", kInputOutputError},
        BufferingCase{"failure_inside_a_mark",
                      {{"\xEF"}, {"", kInputOutputError}},
                      "\xEF",
                      kInputOutputError}),
    [](const testing::TestParamInfo<BufferingCase>& c) { return c.param.name; });

}  // namespace
}  // namespace somma
