/*
 * Encodes and decodes single code points and moves a byte position through UTF-8 text by whole
 * characters. Moving and reading both tell character starts from continuation bytes, whose top two
 * bits are 10.
 */
#include "core/Utf8.h"

// The lead byte tells the length and each further byte carries six bits: U+20AC takes the
// three-byte branch and gives E2 82 AC.
std::string utf8char(uint64_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((c >> 18) & 0xFF));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Tests fixed ranges, which also take in the variation selectors (FE00 to FE0F) and the regional
// indicators that form flags.
bool utf8isEmoji(uint64_t c) {
    return (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F680 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F1E0 && c <= 0x1F1FF);
}

namespace {
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
} // namespace

// Counts code points, not bytes, and stops at either end of the text. In "aé", moving by -1 from
// position 3 passes the continuation byte at 2 and lands on 1.
void utf8move(const std::string& text, size_t& position, int count) {
    if (count > 0) {
        for (int i = 0; i < count && position < text.size(); ++i) {
            ++position;
            while (position < text.size() && isContinuation(static_cast<unsigned char>(text[position]))) ++position;
        }
    } else {
        for (int i = 0; i < -count && position > 0; ++i) {
            --position;
            while (position > 0 && isContinuation(static_cast<unsigned char>(text[position]))) --position;
        }
    }
}

// The position must be inside the text: at its end, the count of bytes left would wrap around.
uint64_t utf8read(const std::string& text, size_t& position) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b = at(position);
    size_t left = text.size() - position - 1;
    auto continued = [&](size_t n) {
        // The length is checked first, so a sequence cut off by the end of the text is not read
        // past it.
        if (left < n) return false;
        for (size_t i = 1; i <= n; ++i)
            if (!isContinuation(at(position + i))) return false;
        return true;
    };
    if (b < 0x80) {
        position += 1;
        return b;
    }
    if ((b & 0xE0) == 0xC0 && continued(1)) {
        uint64_t c = (uint64_t(b & 0x1F) << 6) | (at(position + 1) & 0x3F);
        position += 2;
        return c;
    }
    if ((b & 0xF0) == 0xE0 && continued(2)) {
        uint64_t c = (uint64_t(b & 0x0F) << 12) | (uint64_t(at(position + 1) & 0x3F) << 6) | (at(position + 2) & 0x3F);
        position += 3;
        return c;
    }
    if ((b & 0xF8) == 0xF0 && continued(3)) {
        uint64_t c = (uint64_t(b & 0x07) << 18) | (uint64_t(at(position + 1) & 0x3F) << 12) |
                     (uint64_t(at(position + 2) & 0x3F) << 6) | (at(position + 3) & 0x3F);
        position += 4;
        return c;
    }
    // A malformed sequence costs one byte and yields the replacement character, so a loop over the
    // text always moves forward and can pick up again at the next valid lead byte.
    position += 1;
    return 0xFFFD;
}
