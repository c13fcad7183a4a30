// Input and output held in memory, for the tests of the reader and the conversation and for the
// fuzzer: input that gives its text whole and never fails, and output that keeps what was
// written, notes what had been written at the last flush, and can be made to fail as a pipe
// nobody reads does.
#pragma once

#include <string>
#include <string_view>

#include "buffered_streams.h"

namespace somma::testing_support {

// Reads straight from `text`, which must outlive it (no copy), so that a sanitizer catches a read
// past its end: the fuzzer's bytes end where its buffer does.
class MemoryInput final : public InputSource {
public:
    explicit MemoryInput(std::string_view text) {
        set_bytes(text.data(), text.data() + text.size());
    }

    // What has not been taken yet; takes it.
    std::string rest() {
        std::string rest;
        for (int c = take(); c != kEnd; c = take()) {
            rest.push_back(static_cast<char>(c));
        }
        return rest;
    }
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
