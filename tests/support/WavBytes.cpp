/*
 * Builds WAV bytes in memory as strings: the integer writers feed the chunk builders, whose
 * results wav joins and wraps.
 */
#include "support/WavBytes.h"

namespace testutil::wavbytes {

std::string u32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string u16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

std::string fmt(uint32_t size, uint16_t channels, uint32_t rate, uint16_t bits) {
    // Stereo 16-bit at 22050 gives 88200 bytes per second and 4 per frame.
    std::string body = u16(1) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) +
                       u16(static_cast<uint16_t>(channels * bits / 8)) + u16(bits);
    // The size is written as given; 18 adds two zero bytes.
    return "fmt " + u32(size) + body + std::string(size > 16 ? size - 16 : 0, '\0');
}

// The 4 counts "WAVE"; the tag and size field stay uncounted.
std::string riff(const std::string& chunks) { return "RIFF" + u32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks; }
std::string data(const std::string& samples) { return "data" + u32(static_cast<uint32_t>(samples.size())) + samples; }

std::string wav(uint16_t channels, uint16_t bits, const std::string& samples, uint32_t rate) {
    return riff(fmt(16, channels, rate, bits) + data(samples));
}

} // namespace testutil::wavbytes
