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

TEST(BufferedOutput, MoreThanItsBufferArrivesWholeAndInOrder) {
    // More than the buffer holds, byte by byte and in one piece: the byte that finds the buffer
    // full is written after it, not dropped.
    for (const bool byte_by_byte : {true, false}) {
        SCOPED_TRACE(byte_by_byte ? "byte by byte" : "in one piece");
        RecordingWrite recorder;
        BufferedOutput output(std::ref(recorder));
        const std::string bytes = numbered_bytes(1100);
        if (byte_by_byte) {
            for (const char& byte : bytes) {
                output.write(std::string_view(&byte, 1));
            }
        } else {
            output.write(bytes);
        }
        EXPECT_LT(recorder.everything().size(), bytes.size()) << "written before the flush";
        EXPECT_TRUE(output.flush());
        EXPECT_EQ(recorder.everything(), bytes);
        EXPECT_FALSE(output.failure());
    }
}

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
