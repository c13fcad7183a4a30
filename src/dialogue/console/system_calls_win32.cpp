#include "system_calls_win32.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace somma {

namespace {

// How long a write waits before it tries a pipe that took nothing again. Windows has no call that
// waits for room in a non-blocking pipe; this is short enough that the reader sees no pause, and
// long enough that the program does not spin while the reader is away.
constexpr DWORD kFullPipeSleepMs = 10;

// The bytes a piece of the converted output holds: every LF of the program's text becomes two.
constexpr std::size_t kPieceSize = 1024;

// Writes all of `bytes`, which are already as the file should get them.
//
// A non-blocking pipe (PIPE_NOWAIT) that has no room takes nothing and calls it a success. By its
// documentation Windows takes what fits; wine takes a write whole or not at all, so that one
// larger than the room left, or than the whole pipe, would never go. So a smaller write is tried,
// down to one byte, and only then does the program wait for the reader, a short sleep at a time.
// A reader that has gone makes the next write fail.
std::error_code write_exactly(HANDLE file, std::span<const char> bytes, bool is_pipe,
                              const SystemWriteFile& write) {
    std::size_t size = bytes.size();
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!write(file, bytes.data(), static_cast<DWORD>(size), &written)) {  // <= kPieceSize
            return last_error();
        }
        if (written == 0) {
            if (!is_pipe) {
                return std::make_error_code(std::errc::io_error);
            }
            if (size > 1) {
                size /= 2;
                continue;
            }
            ::Sleep(kFullPipeSleepMs);
        }
        bytes = bytes.subspan(std::min<std::size_t>(written, size));
        size = bytes.size();
    }
    return {};
}

}  // namespace

std::error_code error_from_win32(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_BROKEN_PIPE:         // the reader has gone
        case ERROR_NO_DATA:             // the pipe is being closed
        case ERROR_PIPE_NOT_CONNECTED:  // its other end never came, or went
            return std::make_error_code(std::errc::broken_pipe);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_INVALID_HANDLE:
            return std::make_error_code(std::errc::bad_file_descriptor);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::make_error_code(std::errc::not_enough_memory);
        case ERROR_INVALID_PARAMETER:
            return std::make_error_code(std::errc::invalid_argument);
        default:
            return std::make_error_code(std::errc::io_error);
    }
}

std::error_code last_error() {
    return error_from_win32(::GetLastError());
}

BOOL write_file(HANDLE file, const void* bytes, DWORD size, DWORD* written) {
    return ::WriteFile(file, bytes, size, written, nullptr);
}

std::error_code write_all(HANDLE file, std::span<const char> bytes, const SystemWriteFile& write) {
    const bool is_pipe = ::GetFileType(file) == FILE_TYPE_PIPE;
    std::array<char, kPieceSize> piece{};
    while (!bytes.empty()) {
        std::size_t used = 0;
        std::size_t taken = 0;
        while (taken < bytes.size() && used + 2 <= piece.size()) {
            if (bytes[taken] == '\n') {
                piece[used++] = '\r';
            }
            piece[used++] = bytes[taken++];
        }
        if (const std::error_code failure =
                write_exactly(file, std::span(piece.data(), used), is_pipe, write)) {
            return failure;
        }
        bytes = bytes.subspan(taken);
    }
    return {};
}

}  // namespace somma
