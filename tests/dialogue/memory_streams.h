// Input and output held in memory, for the tests of the reader and the conversation: input that
// gives its text whole and never fails, and output that keeps what was written, notes what had
// been written at the last flush, and can be made to fail as a pipe nobody reads does.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "buffered_streams.h"

namespace somma::testing_support {

class MemoryInput final : public InputSource {
public:
    explicit MemoryInput(std::string text) : text_(std::move(text)) {
        set_bytes(text_.data(), text_.data() + text_.size());
    }

    // What has not been taken yet; takes it.
    std::string rest() {
        std::string rest;
        for (int c = take(); c != kEnd; c = take()) {
            rest.push_back(static_cast<char>(c));
        }
        return rest;
    }

private:
    std::string text_;
};

class MemoryOutput final : public OutputSink {
public:
    std::string text;     // everything written
    std::string flushed;  // what had been written at the last flush
    bool broken = false;  // every flush fails

    void write(std::string_view bytes) override {
        text.append(bytes);
    }

    bool flush() override {
        flushed = text;
        return !broken;
    }
};

}  // namespace somma::testing_support
