// Standard output and standard error on Windows.
#include "console_io.h"

namespace somma {

void set_up_standard_streams() {
    // Nothing to do: the standard streams stay in text mode, which ends lines with CR LF and
    // passes every other byte, the 0xE8 of the result line included, through unchanged.
}

}  // namespace somma
