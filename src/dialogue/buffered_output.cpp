#include <span>
#include <utility>

#include "buffered_streams.h"

namespace somma {

BufferedOutput::BufferedOutput(WriteFunction write) : write_(std::move(write)) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool BufferedOutput::write_buffered() {
    if (!failure_ && pptr() != pbase()) {
        failure_ = write_(std::span<const char>(pbase(), pptr()));
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return !failure_;
}

BufferedOutput::int_type BufferedOutput::overflow(int_type c) {
    if (!write_buffered()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int BufferedOutput::sync() {
    return write_buffered() ? 0 : -1;
}

}  // namespace somma
