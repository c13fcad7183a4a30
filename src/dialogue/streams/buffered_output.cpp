#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "buffered_streams.h"

namespace somma {

void BufferedOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // The byte that finds the buffer full is written after it, once it has been written.
        if (used_ == buffer_.size() && !write_buffered()) {
            return;
        }
        const std::size_t count = std::min(bytes.size(), buffer_.size() - used_);
        std::copy_n(bytes.begin(), count, buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
        used_ += count;
        bytes.remove_prefix(count);
    }
}

bool BufferedOutput::write_buffered() {
    if (!failure_ && used_ != 0) {
        failure_ = write_(std::span<const char>(buffer_.data(), used_));
    }
    used_ = 0;
    return !failure_;
}

bool BufferedOutput::flush() {
    return write_buffered();
}

}  // namespace somma
