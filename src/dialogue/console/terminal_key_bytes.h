// What a key press on a terminal sends, as bytes: how many of them make one key. The key wait
// (key_wait_linux.cpp) reads a key byte by byte and takes all of it, so that nothing of the key
// is left for the shell to read after the program has ended; this says when it has the whole key,
// with no terminal and no waiting, so that it can be tested on bytes alone.
#pragma once

#include <cstddef>

namespace somma {

// The bytes of one key press, taken one at a time:
// - a character: one byte, or a UTF-8 character's lead byte and as many as it announces;
// - Escape, then: 'O' and one byte (SS3: F1-F4, the keypad in application mode); '[' and a CSI
//   sequence up to its final byte, in 0x40-0x7E (arrows, function keys, with modifiers), or the
//   Linux console's '[' '[' and one byte (its F1-F5); or a character (Alt+key).
// Escape alone, or a sequence cut short, is never whole: the wait ends it when no more bytes come
// in time.
class TerminalKey {
public:
    // Takes the key's next byte; true once the bytes taken make the whole key.
    bool take(unsigned char byte);

private:
    std::size_t taken_ = 0;
    std::size_t length_ = 0;  // how many bytes make the key, where known; 0 while undecided
    unsigned char first_ = 0;
    unsigned char second_ = 0;
};

}  // namespace somma
