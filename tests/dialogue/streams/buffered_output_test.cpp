#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "buffered_streams.h"

namespace somma {
namespace {

const std::error_code kNoSpace = std::make_error_code(std::errc::no_space_on_device);

// A write function that keeps every call's bytes, and fails the calls it is told to.
struct RecordingWrite {
    std::vector<std::string> calls;
    std::size_t failing_call = SIZE_MAX;  // the index of the call that fails, if any

    std::error_code operator()(std::span<const char> bytes) {
        calls.emplace_back(bytes.begin(), bytes.end());
        return calls.size() - 1 == failing_call ? kNoSpace : std::error_code{};
    }

    [[nodiscard]] std::string everything() const {
        std::string joined;
        for (const std::string& call : calls) {
            joined += call;
        }
        return joined;
    }
};

std::string numbered_bytes(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>('a' + i % 26));
    }
    return bytes;
}

// More than the buffer holds (1024 bytes), written in pieces of these sizes.
struct PiecesCase {
    std::string name;
    std::vector<std::size_t> sizes;
};

void PrintTo(const PiecesCase& c, std::ostream* os) {
    *os << c.name;
}

class BufferedOutputPieces : public testing::TestWithParam<PiecesCase> {};

TEST_P(BufferedOutputPieces, MoreThanItsBufferArrivesWholeAndInOrder) {
    const PiecesCase& c = GetParam();
    RecordingWrite recorder;
    BufferedOutput output(std::ref(recorder));
    std::size_t total = 0;
    for (const std::size_t size : c.sizes) {
        total += size;
    }
    const std::string bytes = numbered_bytes(total);
    std::string_view rest = bytes;
    for (const std::size_t size : c.sizes) {
        output.write(rest.substr(0, size));
        rest.remove_prefix(size);
    }
    EXPECT_LT(recorder.everything().size(), bytes.size()) << "written before the flush";
    EXPECT_TRUE(output.flush());
    EXPECT_EQ(recorder.everything(), bytes);
    EXPECT_FALSE(output.failure());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferedOutputPieces,
    testing::Values(
        // The byte that finds the buffer full is written after it, not dropped.
        PiecesCase{"byte_by_byte", std::vector<std::size_t>(1100, 1)},
        PiecesCase{"in_one_piece", {1100}},
        // A piece that crosses the buffer's end after a short one: only what is left of the
        // buffer is filled before it is written.
        PiecesCase{"crossing_after_a_short_one", {1, 1100}},
        PiecesCase{"filling_it_exactly_then_more", {1000, 24, 76}},
        PiecesCase{"crossing_it_twice", {31, 2500}}),
    [](const testing::TestParamInfo<PiecesCase>& c) { return c.param.name; });

TEST(BufferedOutput, NothingMoreIsWrittenAfterAFailedWrite) {
    RecordingWrite recorder;
    recorder.failing_call = 0;
    BufferedOutput output(std::ref(recorder));

    output.write("Inserisci il primo numeratore: ");
    EXPECT_FALSE(output.flush());
    EXPECT_EQ(output.failure(), kNoSpace);

    // Whatever comes next is dropped: a flush fails without writing, and so does a buffer that
    // fills up.
    output.write("Inserisci il primo denominatore: ");
    EXPECT_FALSE(output.flush());
    output.write(numbered_bytes(3000));
    EXPECT_FALSE(output.flush());
    EXPECT_EQ(recorder.calls.size(), 1U);
    EXPECT_EQ(output.failure(), kNoSpace);
}

}  // namespace
}  // namespace somma
