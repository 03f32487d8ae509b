#pragma once
// A message as a peer hands it over: the code in four bytes, then the rest.
#include <cstdint>
#include <cstring>
#include <vector>

namespace testutil {

inline std::vector<uint8_t> codeBytes(uint32_t code, const std::vector<uint8_t>& rest = {}) {
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &code, 4);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

} // namespace testutil
