// A Windows program for the tests under wine: it starts somma-frazioni as the user's shell, or a
// runner that hides its windows, or a reader of its output would, does to it what they do, and
// says what it saw.
//
//     console_parent ACTION PROGRAM
//
// PROGRAM is started with the numbers 1 2 1 3 on a pipe as its standard input, its standard
// output and error those of this program (unless ACTION says otherwise), in this program's
// console. ACTION is one of:
//
//     key-record    once the program waits for its key (the console's input mode is 0), writes
//                   Ctrl+C into the console's input as a key record, as the console does when the
//                   key is typed; writes the console's input mode before and after the run
//     ctrl-c-event  once the program waits, sends CTRL_C_EVENT to every process of the console
//                   (GenerateConsoleCtrlEvent), as a script or an editor's stop button does, and
//                   writes the console's input mode before and after the run
//     no-window     starts the program with CREATE_NO_WINDOW, as a runner that hides windows does
//     full-pipe     gives the program, as its standard output, a non-blocking (PIPE_NOWAIT) pipe
//                   that is full when it starts, reads it a moment later, and writes what came
//                   after the bytes that filled it
//     reader-gone   gives the program, as its standard output, a non-blocking pipe whose reader
//                   has gone
//
// The input mode is written as one line, "mode before 1f7 after 1f7" (hexadecimal). The exit
// status is the program's; 200 when this program could not do its part, and 201 when the program
// was still running long after it should have ended (it is then ended), each with a line on
// standard error.
//
// Ctrl+Break cannot be sent under wine (GenerateConsoleCtrlEvent refuses CTRL_BREAK_EVENT there):
// the wait's control handler, which Ctrl+Break would reach on Windows, is reached here through
// CTRL_C_EVENT, and the unit tests call it with each event.
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kCouldNotDoItsPart = 200;
constexpr int kStillRunning = 201;

// Long enough for a program that should end at once to end on a busy machine; one that waits for
// a key nobody can type is still waiting then.
constexpr DWORD kDeadlineMs = 30000;

// Bytes that the non-blocking pipe holds: fewer than any line of the program, so that every line
// of it must go in pieces.
constexpr DWORD kPipeSize = 16;

[[noreturn]] void give_up(const char* what) {
    std::fprintf(stderr, "console_parent: %s failed (error %lu)\n", what, ::GetLastError());
    std::exit(kCouldNotDoItsPart);
}

HANDLE inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        give_up("DuplicateHandle");
    }
    return copy;
}

// A pipe holding the four numbers, its end closed: the program's standard input.
HANDLE numbers() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &inherited, 0)) {
        give_up("CreatePipe");
    }
    ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    constexpr std::string_view kNumbers = "1 2 1 3\n";
    DWORD written = 0;
    if (!::WriteFile(write_end, kNumbers.data(), static_cast<DWORD>(kNumbers.size()), &written,
                     nullptr)) {
        give_up("WriteFile on the numbers' pipe");
    }
    ::CloseHandle(write_end);
    return read_end;
}

// A non-blocking pipe of kPipeSize bytes: its writing end, inheritable, for the program, and its
// reading end, connected, for this program.
struct NonBlockingPipe {
    HANDLE writer;
    HANDLE reader;
};

NonBlockingPipe non_blocking_pipe() {
    const std::string name =
        "\\\\.\\pipe\\somma-frazioni-test-" + std::to_string(::GetCurrentProcessId());
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE writer =
        ::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1,
                           kPipeSize, kPipeSize, 0, &inherited);
    if (writer == INVALID_HANDLE_VALUE) {
        give_up("CreateNamedPipeA");
    }
    const HANDLE reader =
        ::CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (reader == INVALID_HANDLE_VALUE) {
        give_up("CreateFileA on the pipe");
    }
    return {writer, reader};
}

// Fills `pipe` to the brim, a byte at a time; returns what it holds.
std::string fill(const NonBlockingPipe& pipe) {
    std::string filler;
    for (;;) {
        DWORD written = 0;
        if (!::WriteFile(pipe.writer, ".", 1, &written, nullptr)) {
            give_up("WriteFile filling the pipe");
        }
        if (written == 0) {
            return filler;
        }
        filler += '.';
    }
}

// Everything `reader` gives until its writers have all gone.
std::string read_to_the_end(HANDLE reader) {
    std::string bytes;
    for (;;) {
        char buffer[4096];
        DWORD read = 0;
        if (!::ReadFile(reader, buffer, sizeof buffer, &read, nullptr) || read == 0) {
            return bytes;
        }
        bytes.append(buffer, read);
    }
}

// The console's input mode, read through a handle of this program's own.
DWORD console_input_mode() {
    const HANDLE console =
        ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
        give_up("reading the console's input mode");
    }
    ::CloseHandle(console);
    return mode;
}

// Returns once the program waits for its key: the console's input mode is then 0.
void wait_until_the_program_waits(HANDLE program) {
    const DWORD started = ::GetTickCount();
    while (console_input_mode() != 0) {
        if (::WaitForSingleObject(program, 0) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "console_parent: the program ended without waiting for a key\n");
            std::exit(kCouldNotDoItsPart);
        }
        if (::GetTickCount() - started > kDeadlineMs) {
            std::fprintf(stderr, "console_parent: the program never set the input mode to 0\n");
            std::exit(kCouldNotDoItsPart);
        }
        ::Sleep(10);
    }
}

// Ctrl+C as the console records it when the key is typed: pressed, then let go.
void write_ctrl_c_key() {
    const HANDLE console =
        ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        key.bKeyDown = i == 0 ? TRUE : FALSE;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = 'C';
        key.wVirtualScanCode = 0x2e;
        key.uChar.AsciiChar = '\x03';
        key.dwControlKeyState = LEFT_CTRL_PRESSED;
    }
    DWORD written = 0;
    if (console == INVALID_HANDLE_VALUE || !::WriteConsoleInputA(console, records, 2, &written) ||
        written != 2) {
        give_up("WriteConsoleInputA");
    }
    ::CloseHandle(console);
}

// This program's own answer to the event it sends to the whole console: it lives on.
BOOL WINAPI carry_on(DWORD /*event*/) {
    return TRUE;
}

void send_ctrl_c_event() {
    if (!::SetConsoleCtrlHandler(carry_on, TRUE) || !::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        give_up("GenerateConsoleCtrlEvent");
    }
}

int status_of(HANDLE program) {
    if (::WaitForSingleObject(program, kDeadlineMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "console_parent: the program was still running after %lu s\n",
                     kDeadlineMs / 1000);
        ::TerminateProcess(program, 1);
        std::exit(kStillRunning);
    }
    DWORD status = 0;
    ::GetExitCodeProcess(program, &status);
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: console_parent ACTION PROGRAM\n");
        return kCouldNotDoItsPart;
    }
    const std::string_view action = argv[1];
    const bool in_the_console = action == "key-record" || action == "ctrl-c-event";
    const bool to_a_pipe = action == "full-pipe" || action == "reader-gone";
    if (!in_the_console && !to_a_pipe && action != "no-window") {
        std::fprintf(stderr, "console_parent: no action %s\n", argv[1]);
        return kCouldNotDoItsPart;
    }
    std::string command_line = std::string("\"") + argv[2] + "\"";

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = numbers();
    startup.hStdError = inheritable(::GetStdHandle(STD_ERROR_HANDLE));
    NonBlockingPipe pipe{};
    std::string filler;
    if (to_a_pipe) {
        pipe = non_blocking_pipe();
        if (action == "full-pipe") {
            filler = fill(pipe);
        } else {
            ::CloseHandle(pipe.reader);
        }
        startup.hStdOutput = pipe.writer;
    } else {
        startup.hStdOutput = inheritable(::GetStdHandle(STD_OUTPUT_HANDLE));
    }
    const DWORD mode_before = in_the_console ? console_input_mode() : 0;

    PROCESS_INFORMATION program{};
    if (!::CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                          action == "no-window" ? CREATE_NO_WINDOW : 0, nullptr, nullptr, &startup,
                          &program)) {
        give_up("CreateProcessA");
    }
    ::CloseHandle(program.hThread);
    ::CloseHandle(startup.hStdInput);
    ::CloseHandle(startup.hStdOutput);  // the pipe's reader sees its end when the program's goes
    ::CloseHandle(startup.hStdError);

    if (in_the_console) {
        wait_until_the_program_waits(program.hProcess);
        if (action == "key-record") {
            write_ctrl_c_key();
        } else {
            send_ctrl_c_event();
        }
    }
    if (action == "full-pipe") {
        // The reader comes late, as a slow one does: the program meets a full pipe first (one
        // that gives up on it has ended by then).
        ::WaitForSingleObject(program.hProcess, 500);
        const std::string shown = read_to_the_end(pipe.reader);
        if (shown.compare(0, filler.size(), filler) != 0) {
            std::fprintf(stderr,
                         "console_parent: the bytes that filled the pipe did not come "
                         "back first\n");
            return kCouldNotDoItsPart;
        }
        ::_setmode(::_fileno(stdout), _O_BINARY);  // the bytes as they came, CR LF included
        std::fwrite(shown.data() + filler.size(), 1, shown.size() - filler.size(), stdout);
        std::fflush(stdout);
    }
    const int status = status_of(program.hProcess);
    if (in_the_console) {
        std::printf("mode before %lx after %lx\n", mode_before, console_input_mode());
    }
    return status;
}
