// Built only by the test console_cannot_include_the_conversation, which expects it not to build:
// with the console's include folders alone, as any file of it has them, the conversation's
// headers are not to be found. A console reads and writes bytes and waits for a key, whatever
// is asked.
#include "dialogue.h"
#include "whole_number_reader.h"
