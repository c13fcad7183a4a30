// The key wait on the Windows console.
//
// The wait reads the console's own input device (CONIN$), never standard input, so that it still
// needs a key on the keyboard when the numbers come from a file or a pipe. While it waits the
// console is in input mode 0: no line editing, no echo, and a typed Ctrl+C arrives as an ordinary
// key. The input mode belongs to the console, not to the process: it outlives the program in the
// Prompt dei comandi that started it. So whatever ends the wait gives the console its mode back:
// a key, a failed read, and a control event that ends the process (Ctrl+Break, which is a signal
// in every mode; a Ctrl+C that another process of the console sends with
// GenerateConsoleCtrlEvent; the window closed), which a control handler takes first.
//
// Every failure of a console that is there is reported with its reason, as on Linux. A console
// with no window has no keyboard, and is not waited for.
//
// From top to bottom: the keys that end the wait; the control handler and its state; the wait.
#include <mutex>
#include <optional>

#include "console_io.h"
#include "system_calls_win32.h"

namespace somma {

namespace {

// ---------------------------------------------------------------------------------------------
// The keys that end the wait
// ---------------------------------------------------------------------------------------------

// Keys that produce no character but still count as a key press: function keys, the arrow block,
// Insert, Delete, Home, End, Page Up, Page Down and the numeric pad. Decided by virtual-key code
// rather than by the ENHANCED_KEY flag, which not every console sets on the arrows. Shift, Ctrl,
// Alt, the Windows keys and the lock keys are deliberately absent.
bool is_extended_key(WORD virtual_key) {
    if (virtual_key >= VK_F1 && virtual_key <= VK_F24) {
        return true;
    }
    if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_DIVIDE) {
        return true;  // the digits and VK_MULTIPLY, VK_ADD, VK_SEPARATOR, VK_SUBTRACT, VK_DECIMAL
    }
    switch (virtual_key) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_INSERT:
        case VK_DELETE:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_CLEAR:  // keypad 5 with Num Lock off
            return true;
        default:
            return false;
    }
}

bool ends_the_wait(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT) {
        return false;  // mouse, focus, menu and window-size events
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown) {
        return false;
    }
    return key.uChar.AsciiChar != 0 || is_extended_key(key.wVirtualKeyCode);
}

// ---------------------------------------------------------------------------------------------
// The control handler and its state
// ---------------------------------------------------------------------------------------------

// What the control handler needs to give the console its mode back.
struct ModeToRestore {
    const ConsoleCalls* calls;
    HANDLE console;
    DWORD mode;
};

// The one state of this file, and the one place where the program has more than one thread. The
// console calls a control handler with nothing but the event, on a thread that the system creates
// for it in the process, so what the handler needs cannot be handed to it: it is kept here. It is
// set before the handler is installed and cleared after the handler is removed, only while one
// wait runs; nothing but the handler reads it. The mutex keeps a handler that came as the wait
// ended from using the console's handle after the wait has closed it.
std::mutex mode_to_restore_mutex;
std::optional<ModeToRestore> mode_to_restore;

void keep_mode_to_restore(const std::optional<ModeToRestore>& mode) {
    const std::lock_guard lock(mode_to_restore_mutex);
    mode_to_restore = mode;
}

// Gives the console its mode back, then lets the event take its course: returning FALSE passes
// it to the next handler, in the end the system's default one, which ends the process as it
// would have without this one. Every event counts: the ones that come to a console program
// (Ctrl+C as a signal, Ctrl+Break, the window closed) all end it.
BOOL WINAPI give_console_back(DWORD /*event*/) {
    const std::lock_guard lock(mode_to_restore_mutex);
    if (mode_to_restore) {
        mode_to_restore->calls->set_console_mode(mode_to_restore->console, mode_to_restore->mode);
    }
    return FALSE;
}

// The handler, installed for the length of a scope, with the state it reads set first and
// cleared last.
class ControlHandler {
public:
    ControlHandler(const ConsoleCalls& calls, HANDLE console, DWORD mode) : calls_(calls) {
        keep_mode_to_restore(ModeToRestore{&calls, console, mode});
        installed_ = calls_.set_console_ctrl_handler(give_console_back, TRUE) != FALSE;
        if (!installed_) {
            failure_ = last_error();
            keep_mode_to_restore(std::nullopt);
        }
    }
    ControlHandler(const ControlHandler&) = delete;
    ControlHandler& operator=(const ControlHandler&) = delete;
    ~ControlHandler() {
        if (installed_) {
            // Should the removal fail, the handler stays and finds nothing to do.
            calls_.set_console_ctrl_handler(give_console_back, FALSE);
            keep_mode_to_restore(std::nullopt);
        }
    }
    // Why it could not be installed, or nothing.
    [[nodiscard]] std::error_code failure() const {
        return failure_;
    }

private:
    const ConsoleCalls& calls_;
    bool installed_ = false;
    std::error_code failure_;
};

// ---------------------------------------------------------------------------------------------
// The wait
// ---------------------------------------------------------------------------------------------

// The console input handle, closed on every way out of the wait.
class ConsoleInput {
public:
    explicit ConsoleInput(const ConsoleCalls& calls)
        : calls_(calls), handle_(calls.open_console_input()) {}
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;
    ~ConsoleInput() {
        if (is_open()) {
            calls_.close_handle(handle_);
        }
    }
    [[nodiscard]] bool is_open() const {
        return handle_ != INVALID_HANDLE_VALUE;
    }
    [[nodiscard]] HANDLE get() const {
        return handle_;
    }

private:
    const ConsoleCalls& calls_;
    HANDLE handle_;
};

// Reads records until a key ends the wait; the read's reason when one fails, or an I/O error
// when one gives no record, which reading again would only repeat.
std::error_code read_until_a_key(const ConsoleCalls& calls, HANDLE console) {
    for (;;) {
        INPUT_RECORD record{};
        DWORD records_read = 0;
        if (!calls.read_console_input(console, &record, 1, &records_read)) {
            return last_error();
        }
        if (records_read == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        if (ends_the_wait(record)) {
            return {};
        }
    }
}

}  // namespace

HANDLE open_console_input() {
    return ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
}

std::error_code wait_for_key(const ConsoleCalls& calls) {
    // No window, no keyboard: a console started with CREATE_NO_WINDOW (as a runner that hides
    // windows and reads the output starts it) has no window that a key could be typed into, and
    // a process without a console has none either. A console made visible elsewhere is not one of
    // them: in a pseudo-console (Windows Terminal, an SSH session), GetConsoleWindow returns a
    // window kept for the messages of the programs attached to it ("for message queue purposes
    // only", says its documentation), and the wait reads the keys that the terminal passes on.
    // One started hidden (SW_HIDE) has a window too, and is waited for.
    if (calls.get_console_window() == nullptr) {
        return {};
    }
    const ConsoleInput console(calls);
    if (!console.is_open()) {
        // ERROR_INVALID_HANDLE is what CONIN$ answers a process without a console, as ENXIO is
        // on Linux: nothing to wait for (and no window, above). Any other reason is worth a word:
        // a keyboard was meant to be read.
        const DWORD error = ::GetLastError();
        return error == ERROR_INVALID_HANDLE ? std::error_code{} : error_from_win32(error);
    }
    DWORD saved_mode = 0;
    if (!calls.get_console_mode(console.get(), &saved_mode)) {
        return last_error();
    }
    const ControlHandler handler(calls, console.get(), saved_mode);
    if (handler.failure()) {
        return handler.failure();  // no wait that an event could leave in mode 0
    }
    if (!calls.set_console_mode(console.get(), 0)) {
        return last_error();  // the console keeps its mode, and the wait would not be raw
    }
    const std::error_code read_failure = read_until_a_key(calls, console.get());
    if (!calls.set_console_mode(console.get(), saved_mode)) {
        const std::error_code not_restored = last_error();
        // A console that failed to be read already says why; its restore fails for the same.
        return read_failure ? read_failure : not_restored;
    }
    return read_failure;
}

std::error_code wait_for_key() {
    return wait_for_key(ConsoleCalls{});
}

}  // namespace somma
