// Built only by the test conversation_cannot_include_console_io, which expects it not to build:
// with the conversation's include folders alone, as any file of it has them, the console's
// header is not to be found.
#include "console_io.h"
