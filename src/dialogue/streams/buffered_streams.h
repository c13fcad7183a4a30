// The standard streams as the dialogue reads and writes them: buffered streams of bytes over a
// read or write function, the platform's or a test's, that also tell why they stopped: a failed
// read from the end of the input, and a failed write from the reason it failed.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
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

// A source of input bytes, looked at one at a time, that can say why it stopped giving them.
//
// Not a std::streambuf, nor is OutputSink: a stream buffer holds a std::locale, and with it the
// C++ library's every facet (money, time, floating-point parsing and formatting), which this
// program never uses: four fifths of the web page's WebAssembly, compiled before the first prompt.
class InputSource {
public:
    // What peek and take give at the end of the input.
    static constexpr int kEnd = -1;

    InputSource() = default;
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;
    virtual ~InputSource() = default;

    // The next byte (0 to 255), left for the next look; kEnd at the end of the input.
    int peek() {
        if (next_ == end_ && !refill()) {
            return kEnd;
        }
        return static_cast<unsigned char>(*next_);
    }

    // The next byte, taken; kEnd at the end of the input.
    int take() {
        const int byte = peek();
        if (byte != kEnd) {
            ++next_;
        }
        return byte;
    }

    // The system's reason when the input stopped because a read failed; empty when it simply
    // ended (or has not ended).
    [[nodiscard]] virtual std::error_code failure() const {
        return {};
    }

protected:
    // Once every byte given has been taken: gives the next ones (set_bytes), or returns false at
    // the end of the input.
    virtual bool refill() {
        return false;
    }

    // The bytes from `begin` to `end` are the next ones, until they are all taken.
    void set_bytes(const char* begin, const char* end) {
        next_ = begin;
        end_ = end;
    }

private:
    const char* next_ = nullptr;
    const char* end_ = nullptr;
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
    bool refill() override;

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
class OutputSink {
public:
    OutputSink() = default;
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;
    virtual ~OutputSink() = default;

    // Adds `bytes` to the output; they may wait in a buffer until the next flush.
    virtual void write(std::string_view bytes) = 0;

    // Writes whatever waits; false when some output could not be written, now or before.
    virtual bool flush() = 0;

    // The system's reason when a write failed; empty while none has.
    [[nodiscard]] virtual std::error_code failure() const {
        return {};
    }
};

// Output written through `write` when its buffer is full and at every flush. Once a write has
// failed nothing more is written, and every flush fails, so that the caller sees it. What is
// still in the buffer when it is destroyed is not written: flush what must be seen.
class BufferedOutput final : public OutputSink {
public:
    explicit BufferedOutput(WriteFunction write) : write_(std::move(write)) {}
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    void write(std::string_view bytes) override;
    bool flush() override;

    [[nodiscard]] std::error_code failure() const override {
        return failure_;
    }

private:
    // Writes what the buffer holds and empties it; returns false once a write has failed.
    bool write_buffered();

    WriteFunction write_;
    std::array<char, 1024> buffer_{};
    std::size_t used_ = 0;
    std::error_code failure_;
};

}  // namespace somma
