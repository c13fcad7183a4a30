#include "terminal_key_bytes.h"

namespace somma {

namespace {

constexpr unsigned char kEscape = 0x1B;

// How many bytes follow `lead` in a UTF-8 encoded character.
std::size_t utf8_continuation_count(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return 0;
}

bool is_csi_final_byte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

}  // namespace

bool TerminalKey::take(unsigned char byte) {
    ++taken_;
    if (taken_ == 1) {
        first_ = byte;
        length_ = byte == kEscape ? 0 : 1 + utf8_continuation_count(byte);
    } else if (first_ == kEscape && taken_ == 2) {
        second_ = byte;
        if (byte == 'O') {
            length_ = 3;
        } else if (byte != '[') {
            length_ = 2 + utf8_continuation_count(byte);  // Alt+key
        }
    } else if (first_ == kEscape && second_ == '[' && length_ == 0) {
        if (taken_ == 3 && byte == '[') {
            length_ = 4;  // the Linux console's F1-F5
        } else if (is_csi_final_byte(byte)) {
            return true;
        }
    }
    return length_ != 0 && taken_ >= length_;
}

}  // namespace somma
