#include "system_calls_linux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace somma {
namespace {

// What read(2) answers, one call at a time: bytes, the end (nothing), or a failure with its
// errno. Like the real call, it sets errno only when it fails.
struct Answer {
    std::string bytes;
    int error_number = 0;
};

struct RetryCase {
    std::string name;
    std::vector<Answer> answers;
    std::string read;  // what read_retrying gives
    std::error_code failure;
    std::size_t calls;  // how many times it called read
};

void PrintTo(const RetryCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadRetrying : public testing::TestWithParam<RetryCase> {};

TEST_P(ReadRetrying, ReadsAgainOnlyWhenASignalInterrupted) {
    const RetryCase& c = GetParam();
    std::size_t calls = 0;
    const SystemRead scripted = [&](int /*fd*/, void* buffer, std::size_t size) -> ssize_t {
        const Answer& answer = c.answers.at(calls++);
        if (answer.error_number != 0) {
            errno = answer.error_number;
            return -1;
        }
        const std::size_t count = std::min(size, answer.bytes.size());
        answer.bytes.copy(static_cast<char*>(buffer), count);
        return static_cast<ssize_t>(count);
    };
    std::string buffer(16, '\0');

    const InputRead read = read_retrying(0, buffer, scripted);
    EXPECT_EQ(buffer.substr(0, read.count), c.read);
    EXPECT_EQ(read.failure, c.failure);
    EXPECT_EQ(calls, c.calls);
}

const std::error_code kNothingYet = std::make_error_code(std::errc::resource_unavailable_try_again);
const std::error_code kInputOutputError = std::make_error_code(std::errc::io_error);

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRetrying,
    testing::Values(
        RetryCase{"bytes", {{"k"}}, "k", {}, 1},
        RetryCase{"interrupted_then_bytes", {{"", EINTR}, {"", EINTR}, {"k"}}, "k", {}, 2 + 1},
        // The end just after an interruption is the end: errno still says EINTR from the
        // interrupted call, which must not make the end look like one more interruption.
        RetryCase{"interrupted_then_the_end", {{"", EINTR}, {""}, {"k"}}, "", {}, 2},
        RetryCase{"failure", {{"", EIO}, {"k"}}, "", kInputOutputError, 1},
        RetryCase{
            "nothing_yet_from_a_non_blocking_file", {{"", EAGAIN}, {"k"}}, "", kNothingYet, 1}),
    [](const testing::TestParamInfo<RetryCase>& c) { return c.param.name; });

// What write(2) answers, one call at a time: how many bytes it took (at most what it was
// given), or a failure with its errno.
struct WriteAnswer {
    ssize_t taken = 0;
    int error_number = 0;
};

struct WriteCase {
    std::string name;
    std::vector<WriteAnswer> answers;
    std::string written;  // what reached the file, in order
    std::error_code failure;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteAll : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteAll, WritesEveryByteOnceOrSaysWhyNot) {
    const WriteCase& c = GetParam();
    // A pipe with room: where the script says EAGAIN, waiting for room ends at once.
    std::array<int, 2> pipe_ends{};
    ASSERT_EQ(::pipe(pipe_ends.data()), 0);
    std::size_t calls = 0;
    std::string written;
    const SystemWrite scripted = [&](int /*fd*/, const void* bytes, std::size_t size) -> ssize_t {
        const WriteAnswer& answer = c.answers.at(calls++);
        if (answer.error_number != 0) {
            errno = answer.error_number;
            return -1;
        }
        const auto taken = std::min(size, static_cast<std::size_t>(answer.taken));
        written.append(static_cast<const char*>(bytes), taken);
        return static_cast<ssize_t>(taken);
    };

    const std::string bytes = "Inserisci il primo numeratore: ";
    EXPECT_EQ(write_all(pipe_ends[1], bytes, scripted), c.failure);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(calls, c.answers.size()) << "called write after it should have stopped";
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

const std::error_code kNoSpace = std::make_error_code(std::errc::no_space_on_device);

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAll,
    testing::Values(
        WriteCase{"at_once", {{100}}, "Inserisci il primo numeratore: ", {}},
        // A short write goes on from the first byte not taken.
        WriteCase{"short_writes", {{9}, {1}, {100}}, "Inserisci il primo numeratore: ", {}},
        WriteCase{"interrupted",
                  {{0, EINTR}, {5}, {0, EINTR}, {100}},
                  "Inserisci il primo numeratore: ",
                  {}},
        WriteCase{"no_room_yet", {{0, EAGAIN}, {100}}, "Inserisci il primo numeratore: ", {}},
        WriteCase{"failure_after_a_short_write", {{9}, {0, ENOSPC}}, "Inserisci", kNoSpace},
        // Nothing taken and no reason given: an I/O error, not a retry for ever.
        WriteCase{"nothing_taken", {{4}, {0}}, "Inse", kInputOutputError}),
    [](const testing::TestParamInfo<WriteCase>& c) { return c.param.name; });

}  // namespace
}  // namespace somma
