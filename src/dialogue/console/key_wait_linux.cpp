// The key wait on Linux terminals.
//
// The terminal stands in for the Windows console keyboard: the wait reads the controlling
// terminal itself (/dev/tty), never standard input, so that it still needs a real key press when
// the numbers come from a file or a pipe. While it waits the terminal is in raw mode, and no
// signal may leave it so: the signals that would end or stop the program are blocked and taken
// by the wait itself, which a signalfd wakes when one comes, with no handler and no global state.
//
// From top to bottom: the signals and how they reach the wait; the terminal's modes; how the wait
// ends; taking the terminal; reading one key; the wait itself.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <iterator>
#include <optional>

#include "console_io.h"
#include "system_calls_linux.h"
#include "terminal_key_bytes.h"

namespace somma {

namespace {

// A file descriptor closed on every way out of the scope that opened it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const {
        return fd_;
    }
    [[nodiscard]] bool is_open() const {
        return fd_ >= 0;
    }

private:
    int fd_;
};

// ---------------------------------------------------------------------------------------------
// The signals, and how they reach the wait
// ---------------------------------------------------------------------------------------------

// Signals whose default action ends the process (some of them with a core dump): every one but
// SIGKILL, which cannot be caught, and SIGPIPE and SIGXFSZ, which the program ignores (see
// set_up_standard_streams in standard_output_linux.cpp), with the one that only some processors
// have: SIGSTKFLT (x86, Arm, POWER, RISC-V, IBM Z), or SIGEMT (MIPS). The real-time signals,
// which end the process too, are added from SIGRTMIN to SIGRTMAX.
constexpr std::array kEndingSignals{
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Signals whose default action stops the process: every one but SIGSTOP, which cannot be caught.
constexpr std::array kStopSignals{SIGTSTP, SIGTTIN, SIGTTOU};

bool is_stop_signal(int signal_number) {
    return std::find(kStopSignals.begin(), kStopSignals.end(), signal_number) != kStopSignals.end();
}

// Whether the wait may take `signal_number` for itself: only while it is left to its default
// action and was not blocked when the wait began. One the program was started ignoring (SIGHUP
// under nohup, SIGINT and SIGQUIT in a background job of a script) must stay ignored, and one
// that the parent blocked across exec must stay blocked, and pending if it is: a blocked signal
// would be queued and read even so. One with a handler (a sanitizer's) keeps it.
bool is_left_to_the_wait(int signal_number, const sigset_t& blocked_at_start) {
    struct sigaction action {};
    return sigismember(&blocked_at_start, signal_number) == 0 &&
           ::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_DFL;
}

// The signals that would end or stop the process while the terminal is in raw mode, and SIGCONT.
// They are blocked during the wait and taken by the wait itself instead, so that the terminal can
// be restored before the process dies or stops, and raw mode set again when it continues.
struct WatchedSignals {
    sigset_t all;     // every one of them, SIGCONT included: blocked during the wait
    sigset_t ending;  // those whose default action ends the process
};

WatchedSignals watched_signals(const sigset_t& blocked_at_start) {
    WatchedSignals watched{};
    sigemptyset(&watched.all);
    sigemptyset(&watched.ending);
    const auto watch_if_left = [&](int signal_number, bool ending) {
        if (is_left_to_the_wait(signal_number, blocked_at_start)) {
            sigaddset(&watched.all, signal_number);
            if (ending) {
                sigaddset(&watched.ending, signal_number);
            }
        }
    };
    for (const int signal_number : kEndingSignals) {
        watch_if_left(signal_number, true);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        watch_if_left(signal_number, true);
    }
    for (const int signal_number : kStopSignals) {
        watch_if_left(signal_number, false);
    }
    // Continuing takes effect whether SIGCONT is blocked or not; blocked, it stays pending, which
    // tells the wait that the process was continued.
    sigaddset(&watched.all, SIGCONT);
    return watched;
}

// One of `signals`, blocked and pending, taken from the pending ones; 0 when none is pending.
int take_pending(const sigset_t& signals) {
    const timespec no_wait{};
    const int signal_number = ::sigtimedwait(&signals, nullptr, &no_wait);
    return signal_number > 0 ? signal_number : 0;
}

// Where the wait hears of the watched signals. Blocked, they stay pending until the wait takes
// them. A signalfd lets it sleep until one comes, beside the terminal; without one (no descriptor
// left to make it, under ulimit -n 4), it looks at the pending signals between short sleeps.
class SignalRelay {
public:
    explicit SignalRelay(const WatchedSignals& watched)
        : watched_(watched), descriptor_(::signalfd(-1, &watched.all, SFD_CLOEXEC)) {}

    // A watched signal that has come, taken from the pending ones, or 0 when none has.
    [[nodiscard]] int take() const {
        return take_pending(watched_.all);
    }

    // A descriptor that becomes readable when a watched signal comes, or -1 when there is none.
    [[nodiscard]] int descriptor() const {
        return descriptor_.get();
    }

    [[nodiscard]] const WatchedSignals& watched() const {
        return watched_;
    }

private:
    WatchedSignals watched_;
    FileDescriptor descriptor_;
};

// Lets `signal_number`, blocked during the wait and still at its default action, take its course:
// it is raised again, then let through.
void deliver(int signal_number) {
    ::raise(signal_number);
    sigset_t just_that;
    sigemptyset(&just_that);
    sigaddset(&just_that, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_that, nullptr);
}

// Ends the process the way `signal_number` would have, now that the terminal is restored.
[[noreturn]] void die_of(int signal_number) {
    deliver(signal_number);
    ::_exit(128 + signal_number);  // not reached: the default action of these signals is to end
}

// Stops the process the way the stop signal `signal_number` would have, and returns once it is
// continued. Returns false when it was not stopped at all: the kernel discards stop signals in a
// process group that no shell controls any more (an orphaned one).
//
// The terminal is the user's while the process is stopped (it was given back, or never taken), so
// the ending signals are let through meanwhile, as for any stopped program: one that came before,
// or comes while it is stopped (a shell's kill, timeout's TERM, the HUP of a shell that exits),
// ends it as soon as it is continued, rather than waiting pending while the process stops again
// for the terminal.
bool stop_with(int signal_number, const WatchedSignals& watched) {
    ::raise(signal_number);  // pending, since it is blocked
    sigset_t let_through = watched.ending;
    sigaddset(&let_through, signal_number);
    sigset_t during_wait;
    ::sigprocmask(SIG_UNBLOCK, &let_through, &during_wait);  // stopped here, until SIGCONT
    ::sigprocmask(SIG_SETMASK, &during_wait, nullptr);
    // Continuing a stopped process leaves SIGCONT pending, since it is blocked: taking it here
    // tells whether the process was stopped, and keeps it from being read again as a new event.
    sigset_t continued;
    sigemptyset(&continued);
    sigaddset(&continued, SIGCONT);
    return take_pending(continued) == SIGCONT;
}

// ---------------------------------------------------------------------------------------------
// The terminal's modes
// ---------------------------------------------------------------------------------------------

termios raw_mode(termios mode) {
    // No line editing, no echo, no signal keys (Ctrl+C is an ordinary key), no flow control
    // (Ctrl+S is one too), and bytes passed as typed. Output processing is left alone.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_iflag &=
        ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

// The terminal's mode as the user had it, to be restored, and the raw mode as the terminal took
// it, once the wait has set it.
struct TerminalModes {
    termios to_restore{};
    std::optional<termios> raw;
};

// Puts the terminal back in the mode the user had it. Returns false, errno saying why, when the
// terminal would not take it (it hung up meanwhile, say).
bool give_terminal_back(int terminal, const TerminalModes& modes) {
    return ::tcsetattr(terminal, TCSANOW, &modes.to_restore) == 0;
}

bool still_in_raw_mode(int terminal, const TerminalModes& modes) {
    termios present{};
    return modes.raw && ::tcgetattr(terminal, &present) == 0 && same_mode(present, *modes.raw);
}

// ---------------------------------------------------------------------------------------------
// How the wait ends
// ---------------------------------------------------------------------------------------------

// With a key; with a watched signal; with no terminal to be had (the program is in a background
// group and cannot stop until the shell gives it the terminal), which is no keyboard to wait
// for; or with a terminal that failed (hung up, unreadable), which is worth a word.
struct WaitEnding {
    enum class Kind { key_pressed, signal, terminal_out_of_reach, terminal_failed };
    Kind kind = Kind::key_pressed;
    int signal_number = 0;      // the signal that came, for `signal`
    std::error_code failure{};  // the system's reason, for `terminal_failed`
};

WaitEnding terminal_failed(std::error_code reason) {
    return {WaitEnding::Kind::terminal_failed, 0, reason};
}

WaitEnding terminal_failed_with_errno() {
    return terminal_failed({errno, std::generic_category()});
}

// ---------------------------------------------------------------------------------------------
// Taking the terminal
// ---------------------------------------------------------------------------------------------

// Puts the terminal in raw mode for the wait, keeping its present mode to restore afterwards,
// unless that is the wait's own raw mode (when the process was stopped by SIGSTOP, which cannot
// be caught, or continued while it was not stopped). A process outside the terminal's foreground
// group stops first, as any program that reads the terminal from the background does, until the
// shell gives it the terminal. Returns false, with `ending` saying why, when the terminal cannot
// be had; it is then not left in raw mode.
bool take_terminal(int terminal, const WatchedSignals& watched, TerminalModes& modes,
                   WaitEnding& ending) {
    for (;;) {
        const pid_t foreground = ::tcgetpgrp(terminal);
        if (foreground == -1) {
            ending = terminal_failed_with_errno();  // hung up, for instance
            return false;
        }
        if (foreground == ::getpgrp()) {
            break;
        }
        // A shell that leaves modes alone took it: it gets the user's mode back, or is told it
        // cannot have it.
        if (still_in_raw_mode(terminal, modes) && !give_terminal_back(terminal, modes)) {
            ending = terminal_failed_with_errno();
            return false;
        }
        // The kernel stops no process in a group that no shell controls any more (an orphaned
        // one), and a SIGTTIN that is not the wait's to take must not stop it either: in both
        // cases a read would fail, and nobody would give the terminal.
        if (sigismember(&watched.all, SIGTTIN) == 0 || !stop_with(SIGTTIN, watched)) {
            ending = {WaitEnding::Kind::terminal_out_of_reach};
            return false;
        }
    }
    termios present{};
    if (::tcgetattr(terminal, &present) != 0) {
        ending = terminal_failed_with_errno();
        return false;
    }
    if (!modes.raw || !same_mode(present, *modes.raw)) {
        modes.to_restore = present;
    }
    // TCSANOW rather than TCSAFLUSH: a key typed ahead already counts as the key press.
    const termios raw = raw_mode(modes.to_restore);
    if (::tcsetattr(terminal, TCSANOW, &raw) != 0) {
        ending = terminal_failed_with_errno();
        // The mode may have been set all the same, in part, or whole and then not read back
        // (glibc's tcsetattr reads it back): the user's is put back as far as it can be.
        give_terminal_back(terminal, modes);
        return false;
    }
    // The terminal may adjust what it was given; compare with what it took.
    termios raw_as_taken{};
    modes.raw = ::tcgetattr(terminal, &raw_as_taken) == 0 ? raw_as_taken : raw;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading one key
// ---------------------------------------------------------------------------------------------

// How long the rest of a multi-byte key (an escape sequence or a UTF-8 character) may take to
// follow its first byte. Terminals send a key in one write; this only covers slow links.
constexpr int kRestOfKeyTimeoutMs = 100;

// How long the wait sleeps at most between looks at the pending signals, when it has no signalfd
// to wake it: short enough that a signal seems to act at once.
constexpr int kSignalLookIntervalMs = 50;

// Waits until the terminal has a byte to read, and returns true; or returns false when
// `timeout_ms` milliseconds have passed first (-1: no time limit), or a watched signal came or
// the terminal could not be waited on, which `ending` then says.
bool wait_for_input(int terminal, const SignalRelay& signals, int timeout_ms, WaitEnding& ending) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const auto milliseconds_left = [&] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    };
    for (;;) {
        if (const int signal_number = signals.take(); signal_number != 0) {
            ending = {WaitEnding::Kind::signal, signal_number};
            return false;
        }
        int sleep_ms = timeout_ms < 0 ? -1 : milliseconds_left();
        if (signals.descriptor() < 0 && (sleep_ms < 0 || sleep_ms > kSignalLookIntervalMs)) {
            sleep_ms = kSignalLookIntervalMs;
        }
        // poll passes over the entry of a negative descriptor.
        std::array<pollfd, 2> fds{{{terminal, POLLIN, 0}, {signals.descriptor(), POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), sleep_ms);
        // EAGAIN is what poll answers on some systems where Linux says ENOMEM, and is worth
        // another try, as an interruption is.
        if (ready < 0 && errno != EINTR && errno != EAGAIN) {
            ending = terminal_failed_with_errno();
            return false;
        }
        if (ready > 0 && fds[0].revents != 0 && fds[1].revents == 0) {
            return true;
        }
        if (ready == 0 && timeout_ms >= 0 && milliseconds_left() == 0) {
            return false;
        }
    }
}

// One byte of the terminal, or nothing when none came in time, or when a watched signal arrived
// first or the terminal failed (which `ending` then says).
std::optional<unsigned char> read_byte(int terminal, const SignalRelay& signals, int timeout_ms,
                                       WaitEnding& ending) {
    for (;;) {
        if (!wait_for_input(terminal, signals, timeout_ms, ending)) {
            return std::nullopt;
        }
        char byte = 0;
        const InputRead read = read_retrying(terminal, std::span(&byte, 1));
        if (read.count == 1) {
            return static_cast<unsigned char>(byte);
        }
        // Nothing after all (another reader of the terminal was quicker): wait again.
        if (read.failure == std::errc::resource_unavailable_try_again) {
            continue;
        }
        // Readable, yet nothing to read: the terminal has hung up (its end of input), or failed.
        ending = terminal_failed(read.failure ? read.failure
                                              : std::make_error_code(std::errc::io_error));
        return std::nullopt;
    }
}

// Reads one key press: its first byte and, for keys that send several bytes (arrows, function
// and keypad keys as escape sequences, Alt+key, non-ASCII letters in UTF-8), the rest of them
// (TerminalKey says how many), so that nothing of the key is left for the shell to read after the
// program has ended. A key whose rest does not come in time ends with what came.
WaitEnding read_one_key(int terminal, const SignalRelay& signals) {
    WaitEnding ending;
    TerminalKey key;
    std::optional<unsigned char> byte = read_byte(terminal, signals, -1, ending);
    while (byte && !key.take(*byte)) {
        byte = read_byte(terminal, signals, kRestOfKeyTimeoutMs, ending);
    }
    return ending;
}

// ---------------------------------------------------------------------------------------------
// The wait itself
// ---------------------------------------------------------------------------------------------

// The wait, from raw mode to the mode restored. Each round takes the terminal, at first and
// again after the process was continued, and reads a key. A signal that stops the process gives
// the terminal back before it stops. Ends with a key, with a terminal that cannot be had, with a
// terminal that failed, or with a signal that should now end the process.
//
// A terminal that cannot be given back its mode ends the wait as a failed terminal, with the
// reason, whatever ended the round: the user must hear of a terminal left raw, and a process
// that stopped or waited on would leave it so unseen. Only a signal that ends the process still
// does, as it was sent to: the shell that sees its job die of a signal restores the terminal's
// mode itself.
WaitEnding wait_in_raw_mode(int terminal, const SignalRelay& signals) {
    TerminalModes modes;
    for (;;) {
        WaitEnding ending;
        if (!take_terminal(terminal, signals.watched(), modes, ending)) {
            return ending;
        }
        ending = read_one_key(terminal, signals);
        const bool signalled = ending.kind == WaitEnding::Kind::signal;
        if (signalled && ending.signal_number == SIGCONT) {
            continue;  // continued without having been stopped here (after SIGSTOP, say)
        }
        const bool stopping = signalled && is_stop_signal(ending.signal_number);
        if (!give_terminal_back(terminal, modes) && (!signalled || stopping)) {
            const WaitEnding not_restored = terminal_failed_with_errno();
            // A terminal that failed already says why; its restore fails for the same reason.
            return ending.kind == WaitEnding::Kind::terminal_failed ? ending : not_restored;
        }
        if (!stopping) {
            return ending;
        }
        stop_with(ending.signal_number, signals.watched());
    }
}

}  // namespace

std::error_code wait_for_key() {
    const FileDescriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal.is_open()) {
        // Without a controlling terminal (ENXIO), or without /dev/tty at all (ENOENT, in a bare
        // container), there is no keyboard to wait for. A terminal that is there and cannot be
        // opened (no descriptor to spare under ulimit -n 3, no memory, no permission, a failing
        // line) is worth a word: a keyboard was meant to be read.
        const int reason = errno;
        if (reason == ENXIO || reason == ENOENT) {
            return {};
        }
        return {reason, std::generic_category()};
    }
    sigset_t blocked_at_start;
    if (::sigprocmask(SIG_BLOCK, nullptr, &blocked_at_start) != 0) {
        return {errno, std::generic_category()};
    }
    const WatchedSignals watched = watched_signals(blocked_at_start);
    if (::sigprocmask(SIG_BLOCK, &watched.all, nullptr) != 0) {
        return {errno, std::generic_category()};
    }
    const WaitEnding ending = wait_in_raw_mode(terminal.get(), SignalRelay(watched));
    if (ending.kind == WaitEnding::Kind::signal) {
        die_of(ending.signal_number);
    }
    ::sigprocmask(SIG_SETMASK, &blocked_at_start, nullptr);
    return ending.failure;
}

}  // namespace somma
