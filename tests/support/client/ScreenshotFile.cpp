/*
 * Decodes a PNG held wholly in memory: it checks the header, joins the data chunks into one zlib
 * stream, inflates that into filtered rows and turns the rows into pixels. There are two ways out
 * besides success: a file that does not start as the expected kind of PNG, or that holds an
 * unknown critical chunk, goes to Bitmap::fromFile, while one that breaks off or does not decode
 * gives nothing. The working buffers belong to the thread and are refilled by each call.
 */
#include "support/client/ScreenshotFile.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <vector>

#include "core/Compression.h"

namespace testutil {

namespace {

// Each byte is widened before its shift, as a byte of 128 or more shifted by 24 would not fit a
// signed int. The bytes 0, 0, 1, 0 give 256.
uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Picks the neighbour nearest to left + up - upLeft; ties go to left, then up, an order the PNG
// format fixes. With left 10, up 20 and upLeft 12 the estimate is 18, the distances are 8, 2 and
// 6, and the result is 20. The parameters are ints because the estimate can leave the range of a
// byte.
uint8_t paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Undoes the rows' filters of the inflated stream into the pixels; false at an unknown filter.
bool unfilter(const uint8_t* raw, uint32_t width, uint32_t height, uint8_t* pixels) {
    constexpr size_t pixelBytes = 4;
    const size_t rowBytes = size_t(width) * pixelBytes;
    // PNG takes the row above the first one as zeros, so filters 2 to 4 need no case of their own
    // for it.
    const std::vector<uint8_t> zeroRow(rowBytes, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t filter = raw[0];
        const uint8_t* in = raw + 1;
        uint8_t* out = pixels + y * rowBytes;
        const uint8_t* up = y == 0 ? zeroRow.data() : out - rowBytes;
        switch (filter) {
        case 0: std::memcpy(out, in, rowBytes); break;
        case 1:
            // Adds the decoded byte one pixel to the left, so the loop has to run forwards. Sums
            // wrap at 256, as the format asks: 250 + 10 gives 4.
            for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(in[i] + (i < pixelBytes ? 0 : out[i - pixelBytes]));
            break;
        case 2:
            for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(in[i] + up[i]);
            break;
        case 3:
            // The two neighbours are added as ints before halving: 200 and 101 give 150, where a
            // sum cut to a byte would give 22.
            for (size_t i = 0; i < rowBytes; ++i)
                out[i] = uint8_t(in[i] + ((i < pixelBytes ? 0 : out[i - pixelBytes]) + up[i]) / 2);
            break;
        case 4:
            // In the first pixel left and upLeft count as 0, for which the predictor always yields
            // up; the shortcut also keeps the reads inside the row.
            for (size_t i = 0; i < rowBytes; ++i)
                out[i] = i < pixelBytes ? uint8_t(in[i] + up[i])
                                        : uint8_t(in[i] + paeth(out[i - pixelBytes], up[i], up[i - pixelBytes]));
            break;
        default: return false;
        }
        raw += 1 + rowBytes;
    }
    return true;
}

} // namespace

std::optional<Bitmap> readScreenshot(const std::string& path) {
    // Kept from one screenshot to the next: the test's sanitizer maps each large block afresh and
    // faults its pages in, which cost more than the decoding.
    thread_local std::vector<uint8_t> file, stream, raw;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which is refused here together with an empty file.
    if (size <= 0 || size > INT32_MAX) return std::nullopt;
    file.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(file.data()), size);
    if (in.gcount() != size) return std::nullopt;

    static constexpr std::array<uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const uint8_t* at = file.data();
    const uint8_t* end = at + file.size();
    // The 25 bytes are the whole IHDR chunk: length 4, type 4, data 13 and checksum 4. With them
    // present, the header reads up to at[20] stay inside the file.
    if (file.size() < 8 + 25 || !std::equal(signature.begin(), signature.end(), at)) return Bitmap::fromFile(path);
    at += 8;
    // IHDR: 8-bit RGBA, no interlacing.
    if (bigEndian(at) != 13 || std::memcmp(at + 4, "IHDR", 4) != 0) return Bitmap::fromFile(path);
    const uint32_t width = bigEndian(at + 8), height = bigEndian(at + 12);
    if (width == 0 || height == 0 || width > Bitmap::maxDimension || height > Bitmap::maxDimension || at[16] != 8 ||
        at[17] != 6 || at[18] != 0 || at[19] != 0 || at[20] != 0)
        return Bitmap::fromFile(path);
    at += 12 + 13;
    stream.clear();
    bool ended = false;
    while (!ended && end - at >= 12) {
        const uint32_t length = bigEndian(at);
        // The loop condition guarantees at least 12 bytes, so the subtraction cannot wrap, while
        // adding 12 to a huge length could.
        if (length > static_cast<size_t>(end - at) - 12) return std::nullopt;
        // The image data may be split over several IDAT chunks, which together form one zlib
        // stream. Bit 0x20 makes the first letter of a type lower case, which marks a chunk as
        // optional: tEXt is skipped, PLTE is not.
        if (std::memcmp(at + 4, "IDAT", 4) == 0) stream.insert(stream.end(), at + 8, at + 8 + length);
        else if (std::memcmp(at + 4, "IEND", 4) == 0) ended = true;
        else if (!(at[4] & 0x20)) return Bitmap::fromFile(path); // a critical chunk this reader does not know
        at += 12 + length;
    }
    if (!ended || stream.empty()) return std::nullopt;
    // Each row has one filter byte before its pixels: 1024 x 768 needs 768 * 4097 = 3146496 bytes.
    // unfilter reads exactly that many without a bound of its own.
    raw.resize(size_t(height) * (1 + size_t(width) * 4));
    if (inflateExactly(stream, raw) != InflateResult::Done) return std::nullopt;
    Bitmap image(glm::uvec2(width, height));
    if (!unfilter(raw.data(), width, height, image.data())) return std::nullopt;
    return image;
}

} // namespace testutil
