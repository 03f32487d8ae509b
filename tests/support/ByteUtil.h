#pragma once
// Byte strings for tests that compare encoded data.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testutil {

// The characters of a text as bytes, without a terminator.
inline std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// The parts one after the other.
inline std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace testutil
