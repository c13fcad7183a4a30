#include "shared_screen.h"

#include <span>
#include <string_view>
#include <system_error>
#include <utility>

namespace somma {

namespace {

bool ends_a_line(std::span<const char> bytes) {
    return bytes.back() == '\n';
}

}  // namespace

ReadFunction SharedScreen::input(ReadFunction read) {
    if (!streams_.output_and_error_together || streams_.input_echo == InputEcho::none) {
        return read;
    }
    return [this, read = std::move(read)](std::span<char> buffer) {
        const InputRead got = read(buffer);
        if (got.failure) {
            return got;  // nothing was typed
        }
        if (streams_.input_echo == InputEcho::line_by_line) {
            screen_at_line_start_ = true;
        } else if (got.count > 0) {
            screen_at_line_start_ = ends_a_line(buffer.first(got.count));
        }
        return got;
    };
}

WriteFunction SharedScreen::output(WriteFunction write) {
    if (!streams_.output_and_error_together) {
        return write;
    }
    return [this, write = std::move(write)](std::span<const char> bytes) {
        const std::error_code failure = write(bytes);
        if (!bytes.empty()) {
            screen_at_line_start_ = ends_a_line(bytes);
        }
        return failure;
    };
}

WriteFunction SharedScreen::errors(WriteFunction write) {
    if (!streams_.output_and_error_together) {
        return write;
    }
    return [this, write = std::move(write)](std::span<const char> bytes) {
        if (bytes.empty()) {
            return write(bytes);
        }
        if (errors_at_line_start_ && !screen_at_line_start_) {
            static constexpr std::string_view kLineEnd = "\n";
            if (const std::error_code failure = write(kLineEnd)) {
                return failure;
            }
        }
        const std::error_code failure = write(bytes);
        screen_at_line_start_ = errors_at_line_start_ = ends_a_line(bytes);
        return failure;
    };
}

}  // namespace somma
