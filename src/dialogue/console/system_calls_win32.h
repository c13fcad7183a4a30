// What the Windows console files share: the system's errors read as errno, WriteFile as the
// standard streams call it, and the console calls of the key wait, each behind a function that a
// test can replace to script what the system answers.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <span>
#include <system_error>

namespace somma {

// The errno nearest to the Win32 error `error`, as the generic category's std::error_code that
// every failure of the console carries (console_io.h), so that the program's lines read as they
// do on Linux: access denied is EACCES, a pipe broken, closing or never connected is EPIPE, a
// full disk ENOSPC, a handle that is no handle EBADF, no memory ENOMEM, a parameter refused
// EINVAL, and everything else EIO.
std::error_code error_from_win32(DWORD error);

// The same for GetLastError(), read at once.
std::error_code last_error();

// WriteFile without overlapping, or what a test makes of it: like the real call, it sets the
// last error only when it fails.
using SystemWriteFile =
    std::function<BOOL(HANDLE file, const void* bytes, DWORD size, DWORD* written)>;
BOOL write_file(HANDLE file, const void* bytes, DWORD size, DWORD* written);

// Writes all of `bytes` to `file` as the C runtime's text mode writes them, each LF as CR LF and
// every other byte unchanged, a short write at a time if need be. A pipe that takes nothing and
// says nothing (a full one left non-blocking with PIPE_NOWAIT) is waited for, a short sleep at a
// time, as Linux waits for room in a full pipe. Returns the system's reason when a write fails,
// or an I/O error when anything but a pipe takes nothing and gives no reason, which trying again
// would only repeat.
std::error_code write_all(HANDLE file, std::span<const char> bytes,
                          const SystemWriteFile& write = write_file);

// CreateFileA on the console's input device, CONIN$, as the key wait opens it: an existing
// device, for reading and writing, shared for both.
HANDLE open_console_input();

// The calls of the key wait, the system's unless a test replaces them. Each answers as its Win32
// namesake does, with the last error set when it fails.
struct ConsoleCalls {
    std::function<HWND()> get_console_window = ::GetConsoleWindow;
    std::function<HANDLE()> open_console_input = somma::open_console_input;
    std::function<BOOL(HANDLE console, DWORD* mode)> get_console_mode = ::GetConsoleMode;
    std::function<BOOL(HANDLE console, DWORD mode)> set_console_mode = ::SetConsoleMode;
    std::function<BOOL(HANDLE console, INPUT_RECORD* records, DWORD size, DWORD* read)>
        read_console_input = ::ReadConsoleInputA;
    std::function<BOOL(PHANDLER_ROUTINE handler, BOOL add)> set_console_ctrl_handler =
        ::SetConsoleCtrlHandler;
    std::function<BOOL(HANDLE handle)> close_handle = ::CloseHandle;
};

// wait_for_key (console_io.h) over `calls`.
std::error_code wait_for_key(const ConsoleCalls& calls);

}  // namespace somma
