/*
 * Keeps a sprite as its size plus one flat voxel array, and edits, measures, draws and stores it.
 * The array's length must equal the product of the three sizes, so reshape and clear change both
 * together. at() checks nothing, so the loops here run within the size or check their box first.
 * Both .vsp readers share headerSizes and volumeOf and compare the length before calling reshape,
 * so a header that does not fit its data never reshapes a sprite.
 */
#include "core/VoxelSprite.h"

#include <cstring>
#include <fstream>
#include <optional>

#include "core/AssetManager.h"
#include "core/Bitmap.h"
#include "core/Log.h"
#include "core/Vec.h"

namespace {

// Shifts out the low byte first, whatever the machine's own byte order: 258 becomes 2, 1, 0, 0.
void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Each byte is widened to unsigned before its shift; as an int, a top byte of 128 or more would
// reach the sign bit.
uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The sizes of the header's sprite, or nothing when the header is not one.
std::optional<glm::ivec3> headerSizes(const uint8_t* header) {
    // Four bytes are compared, so the literal's terminating zero must match too.
    if (std::memcmp(header, "VSP", 4) != 0) return std::nullopt;
    uint32_t sx = getU32(header + 4), sy = getU32(header + 8), sz = getU32(header + 12);
    constexpr uint32_t most = VoxelSprite::maxFileSize;
    // Tested while still unsigned, so 0xFFFFFFFF is refused here instead of becoming -1 below.
    // Zero passes. The volume is then at most 262144, which keeps 4 * count in the readers far
    // from overflow.
    if (sx > most || sy > most || sz > most) return std::nullopt;
    return glm::ivec3(int(sx), int(sy), int(sz));
}

// Widens before multiplying, so the product is not limited to int. A negative size would convert
// to a huge number; callers rule it out first.
size_t volumeOf(glm::ivec3 size) {
    return size_t(size.x) * size_t(size.y) * size_t(size.z);
}

} // namespace

#define KELMORVANE_DEFINE_SPRITE(name) VoxelSprite VoxelSprite::name;
// Expands to one definition per name in the header's list, matching the declarations made there
// from the same list.
KELMORVANE_VOXEL_MODELS(KELMORVANE_DEFINE_SPRITE)
#undef KELMORVANE_DEFINE_SPRITE

VoxelSprite::VoxelSprite(glm::ivec3 size) {
    clear(size);
}

void VoxelSprite::reshape(glm::ivec3 newSize) {
    size_t count = volumeOf(newSize);
    size = newSize;
    // An equal volume keeps the old voxels: going from 2 × 3 × 4 to 4 × 3 × 2 leaves all 24 as
    // they were. Callers must therefore overwrite or zero every voxel.
    if (voxels.size() != count) voxels.assign(count, RGBABytes{});
}

void VoxelSprite::clear(glm::ivec3 newSize) {
    if (newSize.x < 0 || newSize.y < 0 || newSize.z < 0)
        crash(formatString("Sanity check failed: a voxel sprite cannot have the size $+", newSize));
    // A changed volume needs no zeroing afterwards, since reshape then assigns empty voxels
    // throughout.
    if (volumeOf(newSize) != voxels.size()) {
        reshape(newSize);
        return;
    }
    size = newSize;
    // The storage is kept; zero bytes are the empty voxel (0, 0, 0, 0).
    if (!voxels.empty()) std::memset(static_cast<void*>(voxels.data()), 0, voxels.size() * sizeof(RGBABytes));
}

bool VoxelSprite::contains(glm::ivec3 p) const {
    return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < size.x && p.y < size.y && p.z < size.z;
}

// The maximum is exclusive and may equal the size. An empty box, with a minimum equal to its
// maximum, passes as well, and fillBox then changes nothing.
bool VoxelSprite::containsBox(const BoundingBox<int>& box) const {
    return box.minX >= 0 && box.minY >= 0 && box.minZ >= 0 && box.minX <= box.maxX && box.minY <= box.maxY &&
           box.minZ <= box.maxZ && box.maxX <= size.x && box.maxY <= size.y && box.maxZ <= size.z;
}

void VoxelSprite::fill(RGBABytes color) {
    std::fill(voxels.begin(), voxels.end(), color);
}

void VoxelSprite::fillBox(const BoundingBox<int>& box, RGBABytes color) {
    if (!containsBox(box))
        crash(formatString("VoxelSprite::fillBox: the box ($+, $+, $+)-($+, $+, $+) lies outside the sprite of size $+",
                           box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ, size));
    for (int z = box.minZ; z < box.maxZ; ++z)
        for (int y = box.minY; y < box.maxY; ++y)
            for (int x = box.minX; x < box.maxX; ++x) at(x, y, z) = color;
}

// Red lands in the lowest byte: (1, 2, 3, 4) gives 0x04030201. colorOfWord is the exact inverse.
uint32_t VoxelSprite::colorWord(RGBABytes color) {
    return uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16 | uint32_t(color.a) << 24;
}

RGBABytes VoxelSprite::colorOfWord(uint32_t word) {
    return RGBABytes{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

// Each voxel is looked up once by its old colour, so replacements do not chain: a map from A to B
// and from B to A swaps the two.
void VoxelSprite::colorRemap(const std::unordered_map<uint32_t, uint32_t>& map) {
    for (RGBABytes& voxel : voxels) {
        auto found = map.find(colorWord(voxel));
        if (found != map.end()) voxel = colorOfWord(found->second);
    }
}

void VoxelSprite::colorRemapWithDefault(const std::unordered_map<uint32_t, uint32_t>& map, uint32_t fallback) {
    for (RGBABytes& voxel : voxels) {
        auto found = map.find(colorWord(voxel));
        voxel = colorOfWord(found != map.end() ? found->second : fallback);
    }
}

void VoxelSprite::merge(const VoxelSprite& other) {
    if (other.size != size)
        crash(formatString("Trying to merge voxel sprites with mismatched sizes: $+ and $+", size, other.size));
    // Partly transparent voxels of the other sprite are skipped, not blended.
    for (size_t i = 0; i < voxels.size(); ++i)
        if (other.voxels[i].a == 255) voxels[i] = other.voxels[i];
}

void VoxelSprite::pluckSides(int mask, RGBABytes color) {
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                RGBABytes& voxel = at(x, y, z);
                if (voxel.a != 0) continue;
                // One bit per outer face touched. Along an axis of size 1 a voxel touches both
                // faces and gets both bits.
                int faces = (x == 0 ? 1 : 0) | (x == size.x - 1 ? 2 : 0) | (y == 0 ? 4 : 0) |
                            (y == size.y - 1 ? 8 : 0) | (z == 0 ? 16 : 0) | (z == size.z - 1 ? 32 : 0);
                // Every touched face must be in the mask. With mask 5, an empty voxel on the edge
                // x = 0, y = 0 has faces 5 and is coloured, but the corner at z = 0 has 21 and
                // stays empty. Inner voxels have faces 0 and pass with any mask.
                if ((faces & mask) == faces) voxel = color;
            }
}

std::shared_ptr<VoxelSprite> VoxelSprite::cropped(glm::ivec3 from, glm::ivec3 cropSize) const {
    // Made before the bounds check because it is also the answer on failure; a negative crop size
    // already crashes here.
    auto result = std::make_shared<VoxelSprite>(cropSize);
    for (int k = 0; k < 3; ++k) {
        // 64-bit sums: an origin near the top of the int range must not wrap inside.
        if (from[k] < 0 || int64_t(from[k]) + cropSize[k] > size[k]) {
            Log::error("VoxelSprite::cropped: value out of bounds");
            return result;
        }
    }
    for (int z = 0; z < cropSize.z; ++z)
        for (int y = 0; y < cropSize.y; ++y)
            for (int x = 0; x < cropSize.x; ++x) result->at(x, y, z) = at(from.x + x, from.y + y, from.z + z);
    return result;
}

void VoxelSprite::computeBoundingBoxes(std::vector<BoundingBox<double>>& boxes) const {
    std::vector<bool> visited(voxels.size(), false);
    // Solid and not yet in a box. Every growth step below asks this, which keeps the boxes
    // disjoint.
    auto unclaimed = [&](int x, int y, int z) { return at(x, y, z).a != 0 && !visited[index(x, y, z)]; };
    for (int x0 = 0; x0 < size.x; ++x0)
        for (int y0 = 0; y0 < size.y; ++y0)
            for (int z0 = 0; z0 < size.z; ++z0) {
                if (!unclaimed(x0, y0, z0)) continue;
                // The box grows by a voxel along x, then by whole rows along y, then by whole
                // layers along z. For solid voxels (0,0,0), (1,0,0) and (0,1,0), the row reaches
                // x1 = 1, but the next row lacks (1,1,0). The result is one box from (0,0,0) to
                // (2,1,1) and a second from (0,1,0) to (1,2,1).
                int x1 = x0;
                while (x1 + 1 < size.x && unclaimed(x1 + 1, y0, z0)) ++x1;
                auto rowFree = [&](int y, int z) {
                    for (int x = x0; x <= x1; ++x)
                        if (!unclaimed(x, y, z)) return false;
                    return true;
                };
                int y1 = y0;
                while (y1 + 1 < size.y && rowFree(y1 + 1, z0)) ++y1;
                auto layerFree = [&](int z) {
                    for (int y = y0; y <= y1; ++y)
                        if (!rowFree(y, z)) return false;
                    return true;
                };
                int z1 = z0;
                while (z1 + 1 < size.z && layerFree(z1 + 1)) ++z1;
                for (int z = z0; z <= z1; ++z)
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x) visited[index(x, y, z)] = true;
                // x1, y1 and z1 are the last voxels included, so adding 1 gives the far edges.
                boxes.emplace_back(x0, y0, z0, x1 + 1, y1 + 1, z1 + 1);
            }
}

Bitmap VoxelSprite::getSideProfileBitmap() const {
    Bitmap bitmap(glm::uvec2(8, 8));
    if (size.x < 8 || size.y < 8 || size.z < 8) return bitmap;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            for (int y = 0; y < 8; ++y) {
                RGBABytes voxel = at(column, y, 7 - row);
                if (voxel.a == 0) continue;
                // Falls from 8 at y = 0 to 4 at y = 7, so the deepest voxel keeps half its
                // brightness. At y = 3 the shade is 6, and a channel of 200 becomes 150.
                int shade = 8 - (y + 1) / 2;
                auto dim = [&](uint8_t c) { return static_cast<uint8_t>(c * shade / 8); };
                bitmap.setColor(glm::uvec2(column, row), RGBABytes{dim(voxel.r), dim(voxel.g), dim(voxel.b), voxel.a});
                // The nearest voxel that is not empty decides the pixel, even if it is partly
                // transparent.
                break;
            }
    return bitmap;
}

void VoxelSprite::encodeVSP(std::vector<uint8_t>& out) const {
    out.reserve(out.size() + vspHeaderSize + 4 * voxels.size());
    out.insert(out.end(), {'V', 'S', 'P', 0});
    putU32(out, static_cast<uint32_t>(size.x));
    putU32(out, static_cast<uint32_t>(size.y));
    putU32(out, static_cast<uint32_t>(size.z));
    // A voxel's four bytes lie in memory in the file's order.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(voxels.data());
    out.insert(out.end(), bytes, bytes + voxels.size() * sizeof(RGBABytes));
}

size_t VoxelSprite::decodeVSP(const uint8_t* data, size_t length) {
    if (length < vspHeaderSize) return 0;
    std::optional<glm::ivec3> sizes = headerSizes(data);
    if (!sizes) return 0;
    size_t count = volumeOf(*sizes);
    // The header check above keeps this subtraction from wrapping. A 2 × 1 × 1 sprite needs 8
    // bytes after the header and takes 24 in all.
    if (length - vspHeaderSize < 4 * count) return 0;
    // The first change to the sprite, made after the last check that can fail. Old voxels that
    // reshape keeps are overwritten by the copy.
    reshape(*sizes);
    if (count != 0) std::memcpy(voxels.data(), data + vspHeaderSize, 4 * count);
    return vspHeaderSize + 4 * count;
}

bool VoxelSprite::loadFromVSP(const std::string& path) {
    // Opened at the end so that tellg gives the file's length.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // A valid file is at most maxVSPBytes long; a longer one is refused
    // before anything is allocated for it.
    std::streamoff end = in.tellg();
    if (end < 0 || static_cast<uint64_t>(end) > maxVSPBytes) return false;
    size_t length = static_cast<size_t>(end);
    if (length < vspHeaderSize) return false;
    uint8_t header[vspHeaderSize];
    in.seekg(0);
    in.read(reinterpret_cast<char*>(header), vspHeaderSize);
    if (static_cast<size_t>(in.gcount()) != vspHeaderSize) return false;
    std::optional<glm::ivec3> sizes = headerSizes(header);
    if (!sizes) return false;
    size_t count = volumeOf(*sizes);
    // Unlike decodeVSP, which ignores bytes after the sprite, a file must have exactly this
    // length.
    if (length != vspHeaderSize + 4 * count) return false;
    // The voxels are read straight into the sprite's own storage.
    VoxelSprite loaded;
    loaded.reshape(*sizes);
    if (count != 0) {
        in.read(reinterpret_cast<char*>(loaded.voxels.data()), static_cast<std::streamsize>(4 * count));
        // A short read returns here, and only the local sprite has been changed.
        if (static_cast<size_t>(in.gcount()) != 4 * count) return false;
    }
    *this = std::move(loaded);
    return true;
}

void VoxelSprite::loadFromAssets(const std::string& name) {
    Log::info(formatString("Loading sprite '$+' ...", name));
    std::string path = assets.resolve(formatString("sprites/$+.vsp", name));
    if (!loadFromVSP(path)) crash(formatString("Failed to load voxel sprite file '$+'!", path));
}

bool VoxelSprite::writeToVSP(const std::string& path) const {
    std::vector<uint8_t> bytes;
    encodeVSP(bytes);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a late write error shows up in fail(). A failed open
    // sets the same state and needs no test of its own.
    out.close();
    return !out.fail();
}
