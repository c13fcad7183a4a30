// The console in a web page: standard input, standard output and error, and the key wait, all
// through the page's terminal (web/terminal.js), which the program reaches as
// Module.sommaConsole. Reading a line and waiting for a key take as long as the user does: the
// program is suspended meanwhile (Asyncify), with no busy loop, and resumed when the page has
// the line or the key.
#include <emscripten.h>

#include <algorithm>
#include <climits>

#include "console_io.h"

// Resolves with the number of bytes the terminal put at `buffer`, at most `size`: what is left
// of the lines typed so far, waiting for the next line when there is none; 0 at the end of the
// input (Ctrl+D on an empty line).
EM_ASYNC_JS(int, somma_read_standard_input, (char* buffer, int size), {
    const bytes = await Module.sommaConsole.read(size);
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

// Shows `size` bytes from `bytes` on the terminal: `stream` 1 is standard output, 2 standard
// error.
EM_JS(void, somma_write_standard_stream, (int stream, const char* bytes, int size),
      { Module.sommaConsole.write(stream, HEAPU8.slice(bytes, bytes + size)); });

// Resolves once a key has been pressed on the terminal, which does not show it.
EM_ASYNC_JS(void, somma_wait_for_key, (), { await Module.sommaConsole.waitForKey(); });

namespace somma {

namespace {

int most_at_once(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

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
    // Nothing to do: the terminal takes the bytes as they are, and decodes them itself.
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

std::error_code wait_for_key() {
    somma_wait_for_key();
    return {};
}

}  // namespace somma
