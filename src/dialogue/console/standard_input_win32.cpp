// Standard input on Windows.
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "console_io.h"

namespace somma {

InputRead read_standard_input(std::span<char> buffer) {
    // The C runtime's own read, in text mode as standard input starts: CR LF comes as LF, and
    // Ctrl+Z typed at the console ends the input, as for any other console program.
    const auto most = static_cast<unsigned>(std::min<std::size_t>(buffer.size(), INT_MAX));
    const int count = ::_read(0, buffer.data(), most);
    if (count < 0) {
        return {0, std::error_code(errno, std::generic_category())};
    }
    return {static_cast<std::size_t>(count), {}};
}

ReadFunction standard_input(SharedScreen& screen) {
    return screen.input(read_standard_input);
}

}  // namespace somma
