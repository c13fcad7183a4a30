// Where the numbers come from: standard input as a stream of bytes that also tells a failed read
// from the end of the input.
#pragma once

#include <array>
#include <cstddef>
#include <streambuf>
#include <system_error>

namespace somma {

// A source of input bytes that can say why it stopped giving them.
class InputSource : public std::streambuf {
public:
    // The system's reason when the input stopped because a read failed; empty when it simply
    // ended (or has not ended).
    [[nodiscard]] virtual std::error_code failure() const {
        return {};
    }
};

// The process's standard input, read through the platform's read_standard_input, which waits for
// bytes that have not come yet whatever kind of file standard input is. A UTF-8 byte-order mark
// at the very start (Windows Notepad writes one) is skipped, as white space would be; anywhere
// else it is ordinary input.
class StandardInput final : public InputSource {
public:
    StandardInput() = default;
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    [[nodiscard]] std::error_code failure() const override {
        return failure_;
    }

protected:
    int_type underflow() override;

private:
    // Reads more into the buffer after its first `filled` bytes; returns how many it then holds.
    // The end of the input, or a failed read, is noted and ends all reading.
    std::size_t read_more(std::size_t filled);
    // How many bytes of the `filled` first in the buffer are a byte-order mark, reading more
    // while they could still be one.
    std::size_t byte_order_mark_length(std::size_t& filled);

    std::array<char, 4096> buffer_{};
    bool at_start_ = true;
    bool ended_ = false;
    std::error_code failure_;
};

}  // namespace somma
