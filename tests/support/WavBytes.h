#pragma once
// WAV file bytes for the sound tests, little-endian, assembled piece by
// piece so that tests can break any one piece.
#include <cstdint>
#include <string>

namespace testutil::wavbytes {

std::string u32(uint32_t v);
std::string u16(uint16_t v);
// A format chunk of the given size (at least 16; the rest zero bytes).
std::string fmt(uint32_t size, uint16_t channels, uint32_t rate, uint16_t bits);
std::string riff(const std::string& chunks);
std::string data(const std::string& samples);
// A whole file: RIFF, a 16-byte format chunk, then the data chunk.
std::string wav(uint16_t channels, uint16_t bits, const std::string& samples, uint32_t rate = 22050);

} // namespace testutil::wavbytes
