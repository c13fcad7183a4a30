// The standard streams as the dialogue reads and writes them: buffered streams of bytes over a
// read or write function, the platform's or a test's, that also tell why they stopped: a failed
// read from the end of the input, and a failed write from the reason it failed.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <streambuf>
#include <system_error>
#include <utility>

namespace somma {

// What one read gave: `count` bytes, or none at the end of the input, or none and the system's
// reason when the read failed.
struct InputRead {
    std::size_t count = 0;
    std::error_code failure;
};

// Reads into `buffer`, up to its size, waiting until at least one byte has come unless the
// input has ended or the read failed.
using ReadFunction = std::function<InputRead(std::span<char> buffer)>;

// Writes all of `bytes`, waiting for as long as the destination needs; returns the system's
// reason when it cannot.
using WriteFunction = std::function<std::error_code(std::span<const char> bytes)>;

// A source of input bytes that can say why it stopped giving them.
class InputSource : public std::streambuf {
public:
    // The system's reason when the input stopped because a read failed; empty when it simply
    // ended (or has not ended).
    [[nodiscard]] virtual std::error_code failure() const {
        return {};
    }
};

// Input read through `read`, a buffer at a time. A UTF-8 byte-order mark at the very start
// (Windows Notepad writes one) is skipped, as white space would be; anywhere else it is ordinary
// input. The end of the input, or a failed read, ends all reading.
class BufferedInput final : public InputSource {
public:
    explicit BufferedInput(ReadFunction read) : read_(std::move(read)) {}
    BufferedInput(const BufferedInput&) = delete;
    BufferedInput& operator=(const BufferedInput&) = delete;

    [[nodiscard]] std::error_code failure() const override {
        return failure_;
    }

protected:
    int_type underflow() override;

private:
    // Reads more into the buffer after its first `filled` bytes; returns how many it then holds.
    std::size_t read_more(std::size_t filled);
    // How many bytes of the `filled` first in the buffer are a byte-order mark, reading more
    // while they could still be one.
    std::size_t byte_order_mark_length(std::size_t& filled);

    ReadFunction read_;
    std::array<char, 4096> buffer_{};
    bool at_start_ = true;
    bool ended_ = false;
    std::error_code failure_;
};

// A destination of output bytes that can say why it stopped taking them.
class OutputSink : public std::streambuf {
public:
    // The system's reason when a write failed; empty while none has.
    [[nodiscard]] virtual std::error_code failure() const {
        return {};
    }
};

// Output written through `write` when its buffer is full and at every flush. Once a write has
// failed nothing more is written, and every flush fails, so that the stream shows it. What is
// still in the buffer when it is destroyed is not written: flush what must be seen.
class BufferedOutput final : public OutputSink {
public:
    explicit BufferedOutput(WriteFunction write);
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    [[nodiscard]] std::error_code failure() const override {
        return failure_;
    }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Writes what the buffer holds and empties it; returns false once a write has failed.
    bool write_buffered();

    WriteFunction write_;
    std::array<char, 1024> buffer_{};
    std::error_code failure_;
};

}  // namespace somma
