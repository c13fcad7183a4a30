// The key wait on the Windows console, over a console of the test's own: every call of the wait
// can fail with the error a test gives it, and control events can come while it reads.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "dialogue.h"
#include "memory_streams.h"
#include "system_calls_win32.h"

namespace somma {
namespace {

// The input mode that cmd.exe leaves the console in: line editing, echo, Ctrl+C as a signal,
// insert and quick-edit mode. The wait must always give it back.
constexpr DWORD kShellMode = 0x1f7;

const HANDLE kConsoleHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5ca1ab1e));

INPUT_RECORD key(WORD virtual_key, char character, bool down = true, DWORD modifiers = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.AsciiChar = character;
    record.Event.KeyEvent.dwControlKeyState = modifiers;
    return record;
}

INPUT_RECORD letter_k() {
    return key('K', 'k');
}

// The calls of the wait, one of which may fail.
enum class Call {
    none,
    get_console_window,              // NULL: a console without a window, or none at all
    create_file,                     // CreateFileA on CONIN$
    get_console_mode,                // the mode to save
    set_console_ctrl_handler,        // installing the handler
    set_console_mode_to_0,           // the mode of the wait
    read_console_input,              // every read
    read_console_input_giving_none,  // every read succeeds, with no record
    set_console_mode_back,           // the saved mode, after the wait
    read_and_set_console_mode_back,
};

// A console of the test's own: a window, an input mode, the records its reads deliver (then
// none), and one call that fails with `error`.
struct FakeConsole {
    Call failing = Call::none;
    DWORD error = ERROR_SUCCESS;
    std::vector<INPUT_RECORD> records{letter_k()};
    // Called by the first read, before it delivers anything: a control event, say.
    std::function<void(FakeConsole&)> at_first_read;

    DWORD mode = kShellMode;
    std::size_t reads = 0;
    bool opened = false;
    bool closed = false;
    PHANDLER_ROUTINE handler = nullptr;  // the one installed, if any
    bool mode_changed_without_handler = false;

    BOOL fail() const {
        ::SetLastError(error);
        return FALSE;
    }

    bool fails(Call call) const {
        return failing == call ||
               (failing == Call::read_and_set_console_mode_back &&
                (call == Call::read_console_input || call == Call::set_console_mode_back));
    }

    ConsoleCalls calls() {
        ConsoleCalls calls;
        calls.get_console_window = [this] {
            return fails(Call::get_console_window)
                       ? nullptr
                       : reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10));
        };
        calls.open_console_input = [this] {
            if (fails(Call::create_file)) {
                fail();
                return INVALID_HANDLE_VALUE;
            }
            opened = true;
            return kConsoleHandle;
        };
        calls.get_console_mode = [this](HANDLE console, DWORD* to) {
            EXPECT_EQ(console, kConsoleHandle);
            if (fails(Call::get_console_mode)) {
                return fail();
            }
            *to = mode;
            return TRUE;
        };
        calls.set_console_mode = [this](HANDLE console, DWORD to) {
            EXPECT_EQ(console, kConsoleHandle);
            if (fails(to == 0 ? Call::set_console_mode_to_0 : Call::set_console_mode_back)) {
                return fail();
            }
            mode_changed_without_handler |= handler == nullptr;
            mode = to;
            return TRUE;
        };
        calls.read_console_input = [this](HANDLE console, INPUT_RECORD* record, DWORD size,
                                          DWORD* read) {
            EXPECT_EQ(console, kConsoleHandle);
            EXPECT_EQ(size, 1U);
            if (reads++ == 0 && at_first_read) {
                at_first_read(*this);
            }
            if (fails(Call::read_console_input)) {
                return fail();
            }
            *read = 0;
            if (!fails(Call::read_console_input_giving_none) && reads <= records.size()) {
                *record = records[reads - 1];
                *read = 1;
            }
            return TRUE;
        };
        calls.set_console_ctrl_handler = [this](PHANDLER_ROUTINE routine, BOOL add) {
            EXPECT_NE(routine, nullptr);
            if (add && fails(Call::set_console_ctrl_handler)) {
                return fail();
            }
            EXPECT_EQ(handler, add ? nullptr : routine);
            handler = add ? routine : nullptr;
            return TRUE;
        };
        calls.close_handle = [this](HANDLE handle) {
            EXPECT_EQ(handle, kConsoleHandle);
            closed = true;
            return TRUE;
        };
        return calls;
    }
};

// run_dialogue takes its key wait as a plain function: this is the console it waits on.
FakeConsole* console_of_the_dialogue = nullptr;

std::error_code wait_on_the_console_of_the_dialogue() {
    return wait_for_key(console_of_the_dialogue->calls());
}

void ignore_outcome(const SumOutcome& /*outcome*/) {}

// What standard error says when the wait cannot be done: the dialogue's warning, with the
// reason's words (the C runtime's, which say these as Linux does).
std::string warning(const std::string& reason) {
    return "Attenzione: impossibile attendere la pressione di un tasto sul terminale (" + reason +
           ").\n";
}

struct FailureCase {
    std::string name;
    Call failing;
    DWORD error;
    std::string said;  // on standard error
    bool waited;       // whether the console was read
    DWORD mode_after;  // the console's input mode when the program ends
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyWaitThatFails : public testing::TestWithParam<FailureCase> {};

TEST_P(KeyWaitThatFails, SaysWhyAndLeavesTheConsoleAsItWas) {
    const FailureCase& c = GetParam();
    FakeConsole console;
    console.failing = c.failing;
    console.error = c.error;
    console_of_the_dialogue = &console;
    testing_support::MemoryInput input("1 2 1 3\n");
    testing_support::MemoryOutput output;
    testing_support::MemoryOutput errors;

    const int status =
        run_dialogue(input, output, errors, ignore_outcome, wait_on_the_console_of_the_dialogue);
    console_of_the_dialogue = nullptr;

    EXPECT_EQ(errors.text, c.said);
    EXPECT_EQ(console.reads > 0, c.waited);
    EXPECT_EQ(console.mode, c.mode_after);
    EXPECT_EQ(status, 0) << "the sum was written: a key wait that failed changes nothing";
    EXPECT_TRUE(output.text.ends_with(": 5/6\n")) << output.text;
    EXPECT_EQ(console.handler, nullptr) << "the control handler outlived the wait";
    EXPECT_FALSE(console.mode_changed_without_handler)
        << "the mode was changed while no control handler would have set it back";
    EXPECT_EQ(console.closed, console.opened);
}

const std::string kSaysNothing;
const std::string kPermissionDenied = warning("Permission denied");
const std::string kInputOutputError = warning("Input/output error");
const std::string kBrokenPipe = warning("Broken pipe");
constexpr bool kWaited = true;
constexpr bool kNoWait = false;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyWaitThatFails,
    testing::Values(
        FailureCase{"a_key", Call::none, 0, kSaysNothing, kWaited, kShellMode},
        // No window (CREATE_NO_WINDOW), or no console at all, as a detached process has: no
        // keyboard, nothing to say.
        FailureCase{"no_window", Call::get_console_window, 0, kSaysNothing, kNoWait, kShellMode},
        FailureCase{"create_file_without_a_console", Call::create_file, ERROR_INVALID_HANDLE,
                    kSaysNothing, kNoWait, kShellMode},
        FailureCase{"create_file_refused", Call::create_file, ERROR_ACCESS_DENIED,
                    kPermissionDenied, kNoWait, kShellMode},
        FailureCase{"create_file_failing", Call::create_file, ERROR_GEN_FAILURE, kInputOutputError,
                    kNoWait, kShellMode},
        FailureCase{"get_console_mode", Call::get_console_mode, ERROR_INVALID_HANDLE,
                    warning("Bad file descriptor"), kNoWait, kShellMode},
        FailureCase{"set_console_ctrl_handler", Call::set_console_ctrl_handler, ERROR_GEN_FAILURE,
                    kInputOutputError, kNoWait, kShellMode},
        // The console keeps its own mode, where Ctrl+C is a signal: no wait in it.
        FailureCase{"set_console_mode_to_0", Call::set_console_mode_to_0, ERROR_ACCESS_DENIED,
                    kPermissionDenied, kNoWait, kShellMode},
        FailureCase{"read_console_input", Call::read_console_input, ERROR_BROKEN_PIPE, kBrokenPipe,
                    kWaited, kShellMode},
        FailureCase{"read_console_input_giving_none", Call::read_console_input_giving_none, 0,
                    kInputOutputError, kWaited, kShellMode},
        // The console is left in mode 0: the user must hear of it.
        FailureCase{"set_console_mode_back", Call::set_console_mode_back, ERROR_NO_DATA,
                    kBrokenPipe, kWaited, 0},
        // A console that failed to be read says why; its mode fails to come back for the same.
        FailureCase{"read_and_set_console_mode_back", Call::read_and_set_console_mode_back,
                    ERROR_GEN_FAILURE, kInputOutputError, kWaited, 0}),
    [](const testing::TestParamInfo<FailureCase>& c) { return c.param.name; });

// A control event that comes during the wait: the control handler gives the console its mode
// back, then returns FALSE, so that the next handler, in the end the system's own, ends the
// process as it would have. Ctrl+Break, which wine cannot generate, is one of them.
class KeyWaitInterrupted : public testing::TestWithParam<DWORD> {};

TEST_P(KeyWaitInterrupted, GivesTheConsoleItsModeBackAndLetsTheEventEndTheProcess) {
    FakeConsole console;
    DWORD mode_when_handled = 0;
    BOOL handled = TRUE;
    console.at_first_read = [&](FakeConsole& during) {
        ASSERT_NE(during.handler, nullptr) << "no control handler during the wait";
        EXPECT_EQ(during.mode, 0U);
        handled = during.handler(GetParam());
        mode_when_handled = during.mode;
    };
    const ConsoleCalls calls = console.calls();

    // The fake process is not ended by the event, so the read goes on and takes the key.
    EXPECT_EQ(wait_for_key(calls), std::error_code{});
    EXPECT_EQ(handled, FALSE) << "the event must take its course";
    EXPECT_EQ(mode_when_handled, kShellMode);
    EXPECT_EQ(console.mode, kShellMode);
    EXPECT_EQ(console.handler, nullptr);
}

TEST(KeyWaitAfterwards, LeavesTheConsoleAlone) {
    // An event whose handler thread starts as the wait ends finds nothing to give back.
    FakeConsole console;
    PHANDLER_ROUTINE handler = nullptr;
    console.at_first_read = [&](FakeConsole& during) { handler = during.handler; };
    ASSERT_EQ(wait_for_key(console.calls()), std::error_code{});
    ASSERT_NE(handler, nullptr);
    console.mode = ENABLE_ECHO_INPUT;  // the shell's again, whatever it is

    EXPECT_EQ(handler(CTRL_BREAK_EVENT), FALSE);
    EXPECT_EQ(console.mode, static_cast<DWORD>(ENABLE_ECHO_INPUT));
}

INSTANTIATE_TEST_SUITE_P(Events, KeyWaitInterrupted,
                         testing::Values(CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT),
                         [](const testing::TestParamInfo<DWORD>& c) {
                             switch (c.param) {
                                 case CTRL_C_EVENT:
                                     return std::string("ctrl_c_as_a_signal");
                                 case CTRL_BREAK_EVENT:
                                     return std::string("ctrl_break");
                                 default:
                                     return std::string("window_closed");
                             }
                         });

// The records that end the wait, and those that do not: each is read first, then a letter.
struct RecordCase {
    std::string name;
    INPUT_RECORD record;
    bool ends_the_wait;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyWaitRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(KeyWaitRecords, EndsWithAKeyPressThatMeansSomething) {
    const RecordCase& c = GetParam();
    FakeConsole console;
    console.records = {c.record, letter_k()};

    EXPECT_EQ(wait_for_key(console.calls()), std::error_code{});
    EXPECT_EQ(console.reads, c.ends_the_wait ? 1U : 2U);
}

INPUT_RECORD mouse_click() {
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
    return record;
}

INPUT_RECORD focus() {
    INPUT_RECORD record{};
    record.EventType = FOCUS_EVENT;
    record.Event.FocusEvent.bSetFocus = TRUE;
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyWaitRecords,
    testing::Values(
        RecordCase{"letter", key('K', 'k'), true}, RecordCase{"enter", key(VK_RETURN, '\r'), true},
        RecordCase{"escape", key(VK_ESCAPE, '\x1b'), true},
        RecordCase{"ctrl_c_as_a_key", key('C', '\x03', true, LEFT_CTRL_PRESSED), true},
        RecordCase{"up_arrow", key(VK_UP, 0), true}, RecordCase{"f5", key(VK_F5, 0), true},
        RecordCase{"delete", key(VK_DELETE, 0), true},
        RecordCase{"numeric_pad_0", key(VK_NUMPAD0, '0'), true},
        RecordCase{"numeric_pad_5_without_num_lock", key(VK_CLEAR, 0), true},
        RecordCase{"shift_f5", key(VK_F5, 0, true, SHIFT_PRESSED), true},
        RecordCase{"shift", key(VK_SHIFT, 0, true, SHIFT_PRESSED), false},
        RecordCase{"ctrl", key(VK_CONTROL, 0, true, LEFT_CTRL_PRESSED), false},
        RecordCase{"alt", key(VK_MENU, 0, true, LEFT_ALT_PRESSED), false},
        RecordCase{"windows_key", key(VK_LWIN, 0), false},
        RecordCase{"caps_lock", key(VK_CAPITAL, 0), false},
        RecordCase{"num_lock", key(VK_NUMLOCK, 0), false},
        RecordCase{"scroll_lock", key(VK_SCROLL, 0), false},
        RecordCase{"a_key_let_go", key('K', 'k', false), false},
        RecordCase{"mouse_click", mouse_click(), false}, RecordCase{"focus", focus(), false}),
    [](const testing::TestParamInfo<RecordCase>& c) { return c.param.name; });

}  // namespace
}  // namespace somma
