// The console in a web page: standard input, standard output and error, the outcome of the run
// and the key wait, all through the page's console (web/console.js), which the program reaches as
// Module.sommaConsole. Reading a line and waiting for a key take as long as the user does: the
// program is suspended meanwhile (Asyncify), with no busy loop, and resumed when the page has
// the line or the key.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>

#include "console_io.h"

// Resolves with the number of bytes the console put at `buffer`, at most `size`: what is left
// of the lines typed so far, waiting for the next line when there is none; 0 at the end of the
// input (Ctrl+D on an empty line).
EM_ASYNC_JS(int, somma_read_standard_input, (char* buffer, int size), {
    const bytes = await Module.sommaConsole.read(size);
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

// Shows `size` bytes from `bytes` on the console: `stream` 1 is standard output, 2 standard
// error.
EM_JS(void, somma_write_standard_stream, (int stream, const char* bytes, int size),
      { Module.sommaConsole.write(stream, HEAPU8.slice(bytes, bytes + size)); });

// Resolves once a key has been pressed on the console, which does not show it.
EM_ASYNC_JS(void, somma_wait_for_key, (), { await Module.sommaConsole.waitForKey(); });

// Hands the page the outcome of the run, as the `size` bytes of text at `record`: its figures in
// decimal, separated by blanks, in the order of SumOutcome (the last four missing where there is
// no sum), which the page reads by their names (outcomeOfRecord, in web/working.js).
EM_JS(void, somma_show_outcome, (const char* record, int size), {
    Module.sommaConsole.showOutcome(
        String.fromCharCode.apply(null, HEAPU8.subarray(record, record + size)));
});

namespace somma {

namespace {

int most_at_once(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

// The outcome's figures in decimal with a blank between each two: at most 20 characters
// for an int64_t, 11 for an int32_t.
class OutcomeRecord {
public:
    void append(std::int64_t figure) {
        if (size_ > 0) {
            text_[size_++] = ' ';
        }
        const auto [end, error] =
            std::to_chars(text_.data() + size_, text_.data() + text_.size(), figure);
        static_cast<void>(error);  // the record holds the longest nine
        size_ = static_cast<std::size_t>(end - text_.data());
    }
    const char* data() const {
        return text_.data();
    }
    int size() const {
        return static_cast<int>(size_);
    }

private:
    std::array<char, 9 * 21> text_{};
    std::size_t size_ = 0;
};

std::error_code write_to(int stream, std::span<const char> bytes) {
    while (!bytes.empty()) {
        const int count = most_at_once(bytes.size());
        somma_write_standard_stream(stream, bytes.data(), count);
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return {};
}

}  // namespace

void set_up_standard_streams() {
    // Nothing to do: the page takes the bytes as they are, and decodes them itself.
}

StreamsOnScreen standard_streams_on_screen() {
    // The page's console starts a line of standard error where a line starts itself
    // (web/console-view.js), and the end-to-end suite's streams are pipes.
    return {};
}

InputRead read_standard_input(std::span<char> buffer) {
    const int count = somma_read_standard_input(buffer.data(), most_at_once(buffer.size()));
    return {static_cast<std::size_t>(count), {}};
}

std::error_code write_standard_output(std::span<const char> bytes) {
    return write_to(1, bytes);
}

std::error_code write_standard_error(std::span<const char> bytes) {
    return write_to(2, bytes);
}

void show_outcome(const SumOutcome& outcome) {
    OutcomeRecord record;
    for (const std::int64_t figure :
         {outcome.fractions.first_numerator, outcome.fractions.first_denominator,
          outcome.fractions.second_numerator, outcome.fractions.second_denominator,
          outcome.candidates_tested}) {
        record.append(figure);
    }
    if (const auto& sum = outcome.sum) {
        for (const std::int64_t figure :
             {std::int64_t{sum->common_denominator}, sum->first_scaled_numerator,
              sum->second_scaled_numerator, sum->sum_numerator}) {
            record.append(figure);
        }
    }
    somma_show_outcome(record.data(), record.size());
}

std::error_code wait_for_key() {
    somma_wait_for_key();
    return {};
}

ReadFunction standard_input(SharedScreen& /*screen*/) {
    return read_standard_input;
}

WriteFunction standard_output(SharedScreen& /*screen*/) {
    return write_standard_output;
}

WriteFunction standard_error(SharedScreen& /*screen*/) {
    return write_standard_error;
}

}  // namespace somma
