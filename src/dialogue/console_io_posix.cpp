// The key wait and stream set-up on Linux terminals.
//
// The terminal stands in for the Windows console keyboard: the wait reads the controlling
// terminal itself (/dev/tty), never standard input, so that it still needs a real key press when
// the numbers come from a file or a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "console_io.h"

namespace somma {

namespace {

// How long the rest of a multi-byte key (an escape sequence or a UTF-8 character) may take to
// follow its first byte. Terminals send a key in one write; this only covers slow links.
constexpr int kRestOfKeyTimeoutMs = 100;

constexpr unsigned char kEscape = 0x1B;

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

// The signals that may end the process from outside while the terminal is in raw mode. They are
// blocked during the wait and read from a signalfd instead, so that the terminal can be restored
// before the process dies of them, with no signal handler and no global state.
sigset_t terminating_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGINT);
    return signals;
}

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

enum class Readiness { byte, signal, timeout, failure };

Readiness wait_for_input(int terminal, int signals, int timeout_ms) {
    std::array<pollfd, 2> fds{{{terminal, POLLIN, 0}, {signals, POLLIN, 0}}};
    for (;;) {
        const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return Readiness::failure;
        }
        if (ready == 0) {
            return Readiness::timeout;
        }
        if (fds[1].revents != 0) {
            return Readiness::signal;
        }
        return Readiness::byte;
    }
}

// One byte of the terminal, or nothing when none came in time, the read failed, or a
// terminating signal arrived first (`signal_number` then names it).
std::optional<unsigned char> read_byte(int terminal, int signals, int timeout_ms,
                                       int& signal_number) {
    switch (wait_for_input(terminal, signals, timeout_ms)) {
        case Readiness::byte: {
            unsigned char byte = 0;
            ssize_t count = 0;
            do {
                count = ::read(terminal, &byte, 1);
            } while (count < 0 && errno == EINTR);
            if (count == 1) {
                return byte;
            }
            return std::nullopt;
        }
        case Readiness::signal: {
            signalfd_siginfo info{};
            if (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                signal_number = static_cast<int>(info.ssi_signo);
            }
            return std::nullopt;
        }
        case Readiness::timeout:
        case Readiness::failure:
            return std::nullopt;
    }
    return std::nullopt;
}

// How many bytes follow `lead` in a UTF-8 encoded character.
int utf8_continuation_count(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return 0;
}

// Reads one key press: its first byte and, for keys that send several bytes (arrows, function
// and keypad keys as escape sequences, Alt+key, non-ASCII letters in UTF-8), the rest of them,
// so that nothing of the key is left for the shell to read after the program has ended.
// Returns the number of a terminating signal that arrived instead, or 0.
int read_one_key(int terminal, int signals) {
    int signal_number = 0;
    const auto next = [&](int timeout_ms) {
        return read_byte(terminal, signals, timeout_ms, signal_number);
    };
    const auto skip_rest_of_character = [&](unsigned char lead) {
        for (int i = utf8_continuation_count(lead); i > 0 && next(kRestOfKeyTimeoutMs); --i) {
        }
    };

    const std::optional<unsigned char> first = next(-1);
    if (!first) {
        return signal_number;
    }
    if (*first != kEscape) {
        skip_rest_of_character(*first);
        return signal_number;
    }

    // Escape alone is the Esc key. ESC O x is an SS3 key (F1-F4, keypad in application mode).
    // ESC [ ... is a CSI sequence: parameter and intermediate bytes up to a final byte in
    // 0x40-0x7E; the Linux console's F1-F5 are ESC [ [ x. Anything else after ESC is Alt+key.
    const std::optional<unsigned char> second = next(kRestOfKeyTimeoutMs);
    if (!second) {
        return signal_number;
    }
    if (*second == 'O') {
        next(kRestOfKeyTimeoutMs);
        return signal_number;
    }
    if (*second != '[') {
        skip_rest_of_character(*second);  // Alt+key
        return signal_number;
    }
    std::optional<unsigned char> byte = next(kRestOfKeyTimeoutMs);
    if (byte && *byte == '[') {
        next(kRestOfKeyTimeoutMs);
        return signal_number;
    }
    while (byte && (*byte < 0x40 || *byte > 0x7E)) {
        byte = next(kRestOfKeyTimeoutMs);
    }
    return signal_number;
}

// Ends the process the way `signal_number` would have, now that the terminal is restored: the
// signal is raised again with its default action while still blocked, then let through.
[[noreturn]] void die_of(int signal_number) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    sigset_t just_that;
    sigemptyset(&just_that);
    sigaddset(&just_that, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_that, nullptr);
    ::_exit(128 + signal_number);  // not reached: the default action of these signals is to end
}

}  // namespace

void set_up_standard_streams() {
    // A reader that goes away (a closed pipe) must show up as a failed write, which the dialogue
    // reports, rather than as a silent death by SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

void wait_for_key() {
    const FileDescriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal.is_open()) {
        return;  // no controlling terminal: no keyboard to wait for
    }
    termios saved_mode{};
    if (::tcgetattr(terminal.get(), &saved_mode) != 0) {
        return;
    }

    const sigset_t signals = terminating_signals();
    sigset_t previous_mask;
    if (::sigprocmask(SIG_BLOCK, &signals, &previous_mask) != 0) {
        return;
    }
    const FileDescriptor signal_source(::signalfd(-1, &signals, SFD_CLOEXEC));

    int signal_number = 0;
    if (signal_source.is_open()) {
        // TCSANOW rather than TCSAFLUSH: a key typed ahead already counts as the key press.
        const termios raw = raw_mode(saved_mode);
        if (::tcsetattr(terminal.get(), TCSANOW, &raw) == 0) {
            signal_number = read_one_key(terminal.get(), signal_source.get());
            ::tcsetattr(terminal.get(), TCSANOW, &saved_mode);
        }
    }

    if (signal_number != 0) {
        die_of(signal_number);
    }
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

}  // namespace somma
