#include <algorithm>
#include <span>
#include <string_view>

#include "buffered_streams.h"

namespace somma {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::size_t BufferedInput::read_more(std::size_t filled) {
    const InputRead read = read_(std::span(buffer_).subspan(filled));
    if (read.count == 0) {
        ended_ = true;
        failure_ = read.failure;
    }
    return filled + read.count;
}

std::size_t BufferedInput::byte_order_mark_length(std::size_t& filled) {
    // Its three bytes may come in separate reads, from a pipe.
    for (;;) {
        const std::string_view start(buffer_.data(), std::min(filled, kByteOrderMark.size()));
        if (!kByteOrderMark.starts_with(start)) {
            return 0;
        }
        if (start.size() == kByteOrderMark.size()) {
            return kByteOrderMark.size();
        }
        if (ended_) {
            return 0;
        }
        filled = read_more(filled);
    }
}

bool BufferedInput::refill() {
    while (!ended_) {
        std::size_t filled = read_more(0);
        std::size_t skipped = 0;
        if (at_start_ && filled > 0) {
            at_start_ = false;
            skipped = byte_order_mark_length(filled);
        }
        if (skipped < filled) {
            set_bytes(buffer_.data() + skipped, buffer_.data() + filled);
            return true;
        }
    }
    return false;
}

}  // namespace somma
