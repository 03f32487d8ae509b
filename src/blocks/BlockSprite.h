#pragma once
// The look of one block state: animation frames of four 8 × 8 × 8 voxel
// maps, a collision mask and the duration of one frame. Voxel (x, y, z) has
// x growing East, y North and z up.
//
// A sprite directory D holds, for frame i = 0, 1, 2, ..., the folder
// "D/frame<i>" with "<i>-colormap.vsp" (its existence defines the frame),
// "<i>-lightmap.vsp" (light colour in red, green, blue), "<i>-specularmap.vsp"
// (specular strength as grey), "<i>-biasmap.vsp" and "<i>-refractmap.vsp",
// and beside the frame folders "D/collisionMask.vsp".
#include <string>
#include <vector>

#include "core/VoxelSprite.h"

class BlockSprite {
public:
    static constexpr int mapSize = 8;
    // More frames than the atlas can take are refused when reading.
    static constexpr int maxFrames = 16;

    struct Frame {
        // colour: alpha 0 is empty; lightSpecular: light colour in red,
        // green, blue and specular strength in alpha; bias: noise strengths
        // (red hue, green saturation, blue value); refract: the renderer's
        // refraction data, (0, 26, 0, 0) by default.
        VoxelSprite colorMap, lightSpecularMap, biasMap, refractMap;

        Frame();
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    std::vector<Frame> frames;
    // Empty (size 0) until loaded or derived; then 8 × 8 × 8, alpha not 0
    // being solid.
    VoxelSprite collisionMask;
    int frameDuration = 125;

    // Appends a frame with the default maps; the reference lives until the
    // next frame is added.
    Frame& addFrame();
    // Every voxel of the colour maps' outer shell is opaque (alpha 255) in
    // every frame; true without frames.
    bool isFullyOpaque() const;

    // Appends the frames of the sprite directory (asset name) and loads its
    // collision mask. A colour map that exists but cannot be read, or whose
    // size is not 8 × 8 × 8, and a directory of more than 16 frames are
    // fatal; other maps that are missing or unusable keep their defaults.
    void readFromDir(const std::string& dir);
    // Writes the sprite as a sprite directory at the file path.
    void dumpToDir(const std::string& dir) const;
};
