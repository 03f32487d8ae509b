#pragma once
// A box of RGBA voxels; alpha 0 is an empty voxel. Voxel (x, y, z) is at
// index x + size.x × (y + size.y × z). A sprite is a plain value on the CPU:
// block looks, collision masks and models are built from it, and the server
// derives collision boxes from it, so it needs nothing of the renderer.
//
// The ".vsp" form: "VSP" and a zero byte, the sizes x, y and z as unsigned
// 32-bit little-endian values (each at most 64), then the voxels in index
// order, four bytes red, green, blue, alpha each; nothing else.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include <glm/vec3.hpp>

#include "core/BoundingBox.h"
#include "core/RGBABytes.h"

#include "serial/SerialCodec.h"

class Bitmap;

// The global sprites that the loading screen reads from "sprites/<name>.vsp"
// and makes into GPU models of the same names, in loading order.
#define KELMORVANE_VOXEL_MODELS(X)                                                                                     \
    X(player)                                                                                                          \
    X(cracks1)                                                                                                         \
    X(cracks2)                                                                                                         \
    X(cracks3)                                                                                                         \
    X(cracks4)                                                                                                         \
    X(cracks5)                                                                                                         \
    X(cracks6)                                                                                                         \
    X(cracks7)                                                                                                         \
    X(miningRigAxelX)                                                                                                  \
    X(miningRigAxelY)                                                                                                  \
    X(miningRigJoint)                                                                                                  \
    X(miningRigPipe)                                                                                                   \
    X(miningRigLaser)

class VoxelSprite {
public:
    // The largest size along each axis that the file form and the codec accept.
    static constexpr int maxFileSize = 64;
    static constexpr size_t vspHeaderSize = 16;
    static constexpr size_t maxVSPBytes = vspHeaderSize + 4u * maxFileSize * maxFileSize * maxFileSize;

    VoxelSprite() = default;
    // All voxels (0, 0, 0, 0). A negative size is a programming error.
    explicit VoxelSprite(glm::ivec3 size);

    void clear(glm::ivec3 size);

    // Unchecked: the position must lie inside the sprite (see contains).
    RGBABytes& at(int x, int y, int z) { return voxels[index(x, y, z)]; }
    const RGBABytes& at(int x, int y, int z) const { return voxels[index(x, y, z)]; }
    RGBABytes& at(glm::ivec3 p) { return at(p.x, p.y, p.z); }
    const RGBABytes& at(glm::ivec3 p) const { return at(p.x, p.y, p.z); }

    glm::ivec3 getSize() const { return size; }
    int getVolume() const { return size.x * size.y * size.z; }
    bool isSingularity() const { return getVolume() == 0; }
    bool isFullVoxel(glm::ivec3 p) const { return at(p).a != 0; }
    bool contains(glm::ivec3 p) const;
    // Whether [min, max) lies inside the sprite on every axis.
    bool containsBox(const BoundingBox<int>& box) const;

    void fill(RGBABytes color);
    // Every voxel of [min, max); the box must lie inside the sprite.
    void fillBox(const BoundingBox<int>& box, RGBABytes color);
    // Colours are compared and replaced as their 32-bit words (colorWord).
    void colorRemap(const std::unordered_map<uint32_t, uint32_t>& map);
    // As colorRemap, and every colour that is not a key becomes fallback.
    void colorRemapWithDefault(const std::unordered_map<uint32_t, uint32_t>& map, uint32_t fallback);
    // Copies the other's voxels of alpha 255; the sizes must be equal.
    void merge(const VoxelSprite& other);
    // Every empty voxel whose outer faces all lie in the mask (1 x = 0,
    // 2 last x, 4 y = 0, 8 last y, 16 z = 0, 32 last z) takes the colour;
    // inner voxels lie on no face.
    void pluckSides(int mask, RGBABytes color);
    // The part of the given size from `from` on; outside the sprite it logs
    // an error and answers an empty sprite of that size.
    std::shared_ptr<VoxelSprite> cropped(glm::ivec3 from, glm::ivec3 size) const;

    // Appends disjoint boxes, in voxel units, that together cover exactly the
    // solid voxels (a greedy merge: x, then y, then z).
    void computeBoundingBoxes(std::vector<BoundingBox<double>>& boxes) const;

    // An 8 × 8 picture of the first 8 × 8 × 8 voxels seen from the south
    // (y = 0), darker with depth; row 0 is the top layer (z = 7). Sprites
    // smaller than 8 along any axis give a transparent picture.
    Bitmap getSideProfileBitmap() const;

    // False for a missing or unreadable file, a bad header, a size above 64
    // or a length other than the one the sizes give; the sprite is then left
    // as it was.
    bool loadFromVSP(const std::string& path);
    // Loads "sprites/<name>.vsp" from the assets; a file that does not load
    // ends the process.
    void loadFromAssets(const std::string& name);
    // Replaces the file; false when it could not be written.
    bool writeToVSP(const std::string& path) const;
    // The ".vsp" bytes, appended.
    void encodeVSP(std::vector<uint8_t>& out) const;
    // Reads a ".vsp" form from the start of the bytes and answers the bytes
    // it takes, or 0 (the sprite left as it was) when they do not hold one.
    // Bytes after it are not looked at.
    size_t decodeVSP(const uint8_t* data, size_t length);

    // A colour as one word: the bytes red, green, blue, alpha in memory order
    // read little-endian.
    static uint32_t colorWord(RGBABytes color);
    static RGBABytes colorOfWord(uint32_t word);

    friend bool operator==(const VoxelSprite&, const VoxelSprite&) = default;

    // Empty until the loading screen has read them.
#define KELMORVANE_DECLARE_SPRITE(name) static VoxelSprite name;
    KELMORVANE_VOXEL_MODELS(KELMORVANE_DECLARE_SPRITE)
#undef KELMORVANE_DECLARE_SPRITE

private:
    // Sets the size and holds that many voxels, of any values: the ones held
    // when the volume stays the same, else new empty ones.
    void reshape(glm::ivec3 newSize);

    size_t index(int x, int y, int z) const {
        return static_cast<size_t>(x) + static_cast<size_t>(size.x) * (y + static_cast<size_t>(size.y) * z);
    }

    glm::ivec3 size{0, 0, 0};
    std::vector<RGBABytes> voxels;
};

// The ".vsp" bytes: a decode checks the header and the sizes against the
// bytes present before it takes anything, and leaves the sprite as it was
// when they do not hold a sprite.
template<>
struct SerialCodec<VoxelSprite> {
    static constexpr size_t minSize = VoxelSprite::vspHeaderSize;
    static void encode(std::vector<uint8_t>& out, const VoxelSprite& sprite) { sprite.encodeVSP(out); }
    static size_t decode(const uint8_t* data, size_t length, VoxelSprite& sprite) {
        return sprite.decodeVSP(data, length);
    }
};
