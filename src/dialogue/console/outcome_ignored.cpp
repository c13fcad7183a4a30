// A terminal, on Linux or Windows, shows only what the program writes: its standard output stays
// byte for byte what it is, and nothing else is drawn beside it.
#include "console_io.h"

namespace somma {

void show_outcome(const SumOutcome& /*outcome*/) {}

}  // namespace somma
