// A read function for BufferedInput that gives what a test scripts: bytes a read at a time, as
// a pipe gives what was written in separate writes, then the end of the input or a failed read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "buffered_streams.h"

namespace somma::testing_support {

// One answer to a read: bytes, or, when it has none, the end of the input or a failed read.
struct Reply {
    std::string bytes;
    std::error_code failure{};
};

class ScriptedSource {
public:
    // Unless the script ends with a failed read, the read after its last reply finds the end.
    explicit ScriptedSource(std::vector<Reply> replies) : replies_(std::move(replies)) {
        if (replies_.empty() || !replies_.back().failure) {
            replies_.push_back({});
        }
    }

    // Each reply answers one read, whole (the test keeps them shorter than the reader's buffer).
    // Reads after the end or the failure are counted: a reader must not ask again once the input
    // has ended or failed.
    InputRead operator()(std::span<char> buffer) {
        if (next_ == replies_.size()) {
            ++reads_after_the_end_;
            return {};
        }
        const Reply& reply = replies_[next_++];
        const std::size_t count = std::min(buffer.size(), reply.bytes.size());
        std::copy_n(reply.bytes.begin(), count, buffer.begin());
        return {count, reply.failure};
    }

    [[nodiscard]] int reads_after_the_end() const {
        return reads_after_the_end_;
    }

private:
    std::vector<Reply> replies_;
    std::size_t next_ = 0;
    int reads_after_the_end_ = 0;
};

}  // namespace somma::testing_support
