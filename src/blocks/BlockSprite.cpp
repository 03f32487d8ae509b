/*
 * Reads block sprites from directories of voxel files, writes them back in the same layout, and
 * tests whether a sprite's outside is opaque. Reading walks the frame numbers upwards and overlays
 * the optional maps on the defaults a new frame starts with; the first number without a colour map
 * ends the walk, and the collision mask is loaded then. In memory, light colour and specular
 * strength share one map, so reading joins two files and writing splits them again.
 */
#include "blocks/BlockSprite.h"

#include <filesystem>

#include "core/AssetManager.h"
#include "core/Log.h"
#include "core/Vec.h"

namespace {

constexpr glm::ivec3 mapExtent(BlockSprite::mapSize);

VoxelSprite mapOf(RGBABytes color) {
    VoxelSprite map(mapExtent);
    map.fill(color);
    return map;
}

// Calls f(x, y, z) for every voxel of a map of that size.
template <typename F>
void forEachVoxel(glm::ivec3 size, F f) {
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) f(x, y, z);
}

// Loads an optional map: false when the file is missing or unreadable, or
// holds a map of another size (every user reads positions 0 to 7 only).
bool loadOptionalMap(const std::string& path, VoxelSprite& out) {
    // Loading into a temporary leaves the caller's map untouched on failure, so a frame keeps its
    // default when a file is missing or has the wrong size.
    VoxelSprite loaded;
    if (!loaded.loadFromVSP(path)) return false;
    if (loaded.getSize() != mapExtent) {
        Log::warn(formatString("Ignoring the voxel sprite file '$+': its size is $+, not 8 × 8 × 8.", path,
                               loaded.getSize()));
        return false;
    }
    out = std::move(loaded);
    return true;
}

// red, green and blue from one map, alpha from another of the same size.
VoxelSprite withAlphaOf(const VoxelSprite& rgb, const VoxelSprite& alpha, bool greyFromAlpha) {
    if (rgb.getSize() != alpha.getSize())
        crash(formatString("Sanity check failed: block sprite maps of sizes $+ and $+ in one frame", rgb.getSize(),
                           alpha.getSize()));
    VoxelSprite result(rgb.getSize());
    forEachVoxel(rgb.getSize(), [&](int x, int y, int z) {
        RGBABytes from = rgb.at(x, y, z);
        RGBABytes& to = result.at(x, y, z);
        // With greyFromAlpha a specular strength of 200 becomes the grey (200, 200, 200), which
        // readFromDir gets back from the green channel.
        to = greyFromAlpha ? RGBABytes{from.a, from.a, from.a, 0} : RGBABytes{from.r, from.g, from.b, 0};
        to.a = alpha.at(x, y, z).a;
    });
    return result;
}

} // namespace

// Every map has its full size from the start, so a frame whose optional files are absent can still
// be read at all positions.
BlockSprite::Frame::Frame()
    : colorMap(mapExtent), lightSpecularMap(mapExtent), biasMap(mapExtent), refractMap(mapOf({0, 26, 0, 0})) {}

BlockSprite::Frame& BlockSprite::addFrame() {
    return frames.emplace_back();
}

bool BlockSprite::isFullyOpaque() const {
    for (const Frame& frame : frames) {
        glm::ivec3 size = frame.colorMap.getSize();
        bool opaque = true;
        forEachVoxel(size, [&](int x, int y, int z) {
            // The shell of an 8 × 8 × 8 map is 512 - 216 = 296 voxels; the inner 6 × 6 × 6 may
            // hold holes. An alpha of 254 already counts as not opaque.
            bool shell = x == 0 || y == 0 || z == 0 || x == size.x - 1 || y == size.y - 1 || z == size.z - 1;
            if (shell && frame.colorMap.at(x, y, z).a != 255) opaque = false;
        });
        if (!opaque) return false;
    }
    return true;
}

void BlockSprite::readFromDir(const std::string& dir) {
    // Frames must be numbered without gaps: with the folders 0, 1 and 3, the walk stops at 2 and
    // frame 3 is not read.
    for (int i = 0;; ++i) {
        std::string frameDir = formatString("$+/frame$+", dir, i);
        std::string colorPath = assets.resolve(formatString("$+/$+-colormap.vsp", frameDir, i));
        if (!std::filesystem::exists(colorPath)) {
            VoxelSprite mask;
            std::string maskPath = assets.resolve(formatString("$+/collisionMask.vsp", dir));
            if (mask.loadFromVSP(maskPath)) {
                if (mask.getSize() == mapExtent) collisionMask = std::move(mask);
                else if (!mask.isSingularity())
                    Log::warn(formatString("Ignoring the voxel sprite file '$+': its size is $+, not 8 × 8 × 8.",
                                           maskPath, mask.getSize()));
            }
            return;
        }
        // Reached only when the colour map of number i exists, so frames 0 to 15 pass and a frame
        // 16 is fatal.
        if (i == maxFrames)
            crash(formatString("The sprite directory '$+' holds more than $+ frames.", assets.resolve(dir), maxFrames));

        Frame& frame = addFrame();
        if (!frame.colorMap.loadFromVSP(colorPath))
            crash(formatString("Failed to load required voxel sprite file '$+'!", colorPath));
        if (frame.colorMap.getSize() != mapExtent)
            crash(formatString("The voxel sprite file '$+' has the size $+; a block sprite's maps are 8 × 8 × 8.",
                               colorPath, frame.colorMap.getSize()));

        auto mapPath = [&](const char* kind) { return assets.resolve(formatString("$+/$+-$+.vsp", frameDir, i, kind)); };
        VoxelSprite scratch;
        // The light file sets only red, green and blue and the specular file only alpha, so either
        // can be missing without disturbing the other's channels.
        if (loadOptionalMap(mapPath("lightmap"), scratch)) {
            forEachVoxel(mapExtent, [&](int x, int y, int z) {
                RGBABytes light = scratch.at(x, y, z);
                RGBABytes& target = frame.lightSpecularMap.at(x, y, z);
                target.r = light.r;
                target.g = light.g;
                target.b = light.b;
            });
        }
        if (loadOptionalMap(mapPath("specularmap"), scratch)) {
            forEachVoxel(mapExtent,
                         [&](int x, int y, int z) { frame.lightSpecularMap.at(x, y, z).a = scratch.at(x, y, z).g; });
        }
        loadOptionalMap(mapPath("biasmap"), frame.biasMap);
        loadOptionalMap(mapPath("refractmap"), frame.refractMap);
    }
}

void BlockSprite::dumpToDir(const std::string& dir) const {
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames[i];
        std::string frameDir = formatString("$+/frame$+", dir, i);
        std::filesystem::create_directories(frameDir);
        auto path = [&](const char* kind) { return formatString("$+/$+-$+.vsp", frameDir, i, kind); };
        frame.colorMap.writeToVSP(path("colormap"));
        // Both halves take their alpha from the colour map, so a voxel's alpha agrees in the three
        // files; reading ignores it in these two.
        withAlphaOf(frame.lightSpecularMap, frame.colorMap, false).writeToVSP(path("lightmap"));
        withAlphaOf(frame.lightSpecularMap, frame.colorMap, true).writeToVSP(path("specularmap"));
        frame.biasMap.writeToVSP(path("biasmap"));
        frame.refractMap.writeToVSP(path("refractmap"));
    }
    collisionMask.writeToVSP(formatString("$+/collisionMask.vsp", dir));
}
