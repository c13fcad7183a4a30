// The key wait on the Windows console.
//
// The wait reads the console's own input device (CONIN$), never standard input, so that it still
// needs a key on the keyboard when the numbers come from a file or a pipe.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "console_io.h"

namespace somma {

namespace {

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

// The console input handle, closed on every way out of the wait.
class ConsoleInput {
public:
    ConsoleInput()
        : handle_(::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr)) {}
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;
    ~ConsoleInput() {
        if (is_open()) {
            ::CloseHandle(handle_);
        }
    }
    [[nodiscard]] bool is_open() const {
        return handle_ != INVALID_HANDLE_VALUE;
    }
    [[nodiscard]] HANDLE get() const {
        return handle_;
    }

private:
    HANDLE handle_;
};

}  // namespace

std::error_code wait_for_key() {
    const ConsoleInput console;
    if (!console.is_open()) {
        return {};  // no console: no keyboard to wait for
    }
    DWORD saved_mode = 0;
    if (!::GetConsoleMode(console.get(), &saved_mode)) {
        return {};  // CONIN$ is no console here
    }
    // Mode 0: no line editing, no echo, and Ctrl+C arrives as an ordinary key, not as a signal.
    ::SetConsoleMode(console.get(), 0);
    for (;;) {
        INPUT_RECORD record{};
        DWORD records_read = 0;
        if (!::ReadConsoleInputA(console.get(), &record, 1, &records_read) || records_read == 0 ||
            ends_the_wait(record)) {
            break;
        }
    }
    ::SetConsoleMode(console.get(), saved_mode);
    return {};
}

}  // namespace somma
