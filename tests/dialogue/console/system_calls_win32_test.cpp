#include "system_calls_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace somma {
namespace {

// What WriteFile answers, one call at a time: how many bytes it took (at most what it was
// given), or a failure with its Win32 error.
struct WriteAnswer {
    DWORD taken = 0;
    DWORD error = ERROR_SUCCESS;
};

struct WriteCase {
    std::string name;
    bool to_a_pipe;  // a pipe that takes nothing is waited for; anything else is given up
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
    // A real pipe's handle where the case is about a pipe, since write_all asks the system what
    // kind of file it writes to; the writes themselves are scripted.
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
    const HANDLE file = c.to_a_pipe ? write_end : INVALID_HANDLE_VALUE;
    std::size_t calls = 0;
    std::string written;
    const SystemWriteFile scripted = [&](HANDLE /*file*/, const void* bytes, DWORD size,
                                         DWORD* taken) -> BOOL {
        const WriteAnswer& answer = c.answers.at(calls++);
        *taken = 0;
        if (answer.error != ERROR_SUCCESS) {
            ::SetLastError(answer.error);
            return FALSE;
        }
        *taken = std::min(size, answer.taken);
        written.append(static_cast<const char*>(bytes), *taken);
        return TRUE;
    };

    EXPECT_EQ(write_all(file, std::string("Somma: 5/6\n"), scripted), c.failure);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(calls, c.answers.size()) << "called WriteFile after it should have stopped";
    ::CloseHandle(read_end);
    ::CloseHandle(write_end);
}

const std::error_code kBrokenPipe = std::make_error_code(std::errc::broken_pipe);
const std::error_code kInputOutputError = std::make_error_code(std::errc::io_error);

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAll,
    testing::Values(
        // The C runtime's text mode: the LF goes out as CR LF.
        WriteCase{"at_once", true, {{100}}, "Somma: 5/6\r\n", {}},
        // A short write goes on from the first byte not taken, between the CR and the LF too.
        WriteCase{"short_writes", true, {{3}, {8}, {100}}, "Somma: 5/6\r\n", {}},
        // PIPE_NOWAIT: a full pipe takes nothing and says it succeeded. Smaller writes are
        // tried (9 bytes left: 4, 2, 1), then the whole again after a moment.
        WriteCase{
            "full_pipe_for_a_moment", true, {{3}, {0}, {0}, {0}, {0}, {100}}, "Somma: 5/6\r\n", {}},
        // Wine's take a write whole or not at all: 12 bytes do not go, 6 neither, 3 do.
        WriteCase{"pipe_with_room_for_less", true, {{0}, {0}, {3}, {100}}, "Somma: 5/6\r\n", {}},
        // Anything else that takes nothing and gives no reason would only do it again.
        WriteCase{"nothing_taken_by_a_file", false, {{3}, {0}}, "Som", kInputOutputError},
        // A reader gone: the pipe broken, being closed, or no longer connected.
        WriteCase{"reader_gone", true, {{3}, {0, ERROR_BROKEN_PIPE}}, "Som", kBrokenPipe},
        WriteCase{"pipe_being_closed", true, {{0, ERROR_NO_DATA}}, "", kBrokenPipe},
        WriteCase{"pipe_not_connected", true, {{0, ERROR_PIPE_NOT_CONNECTED}}, "", kBrokenPipe},
        WriteCase{"full_disk",
                  false,
                  {{0, ERROR_DISK_FULL}},
                  "",
                  std::make_error_code(std::errc::no_space_on_device)},
        WriteCase{"no_such_handle",
                  false,
                  {{0, ERROR_INVALID_HANDLE}},
                  "",
                  std::make_error_code(std::errc::bad_file_descriptor)},
        WriteCase{"access_denied",
                  false,
                  {{0, ERROR_ACCESS_DENIED}},
                  "",
                  std::make_error_code(std::errc::permission_denied)},
        // An error with no errno near it is an I/O error, as a device that fails is on Linux.
        WriteCase{"device_failure", false, {{0, ERROR_GEN_FAILURE}}, "", kInputOutputError}),
    [](const testing::TestParamInfo<WriteCase>& c) { return c.param.name; });

TEST(WriteAll, WritesEachLineFeedAsCarriageReturnAndLineFeedAndNothingElseChanged) {
    // More than one piece of the converted text, line feeds across its edges, every byte value.
    std::string bytes;
    for (int round = 0; round < 12; ++round) {
        for (int byte = 0; byte < 256; ++byte) {
            bytes.push_back(static_cast<char>(byte));
        }
        bytes.append(static_cast<std::size_t>(round) * 37, '\n');
    }
    std::string expected;
    for (const char byte : bytes) {
        if (byte == '\n') {
            expected.push_back('\r');
        }
        expected.push_back(byte);
    }
    std::string written;
    const SystemWriteFile kept = [&](HANDLE /*file*/, const void* piece, DWORD size,
                                     DWORD* taken) -> BOOL {
        written.append(static_cast<const char*>(piece), size);
        *taken = size;
        return TRUE;
    };

    EXPECT_EQ(write_all(INVALID_HANDLE_VALUE, bytes, kept), std::error_code{});
    EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace somma
