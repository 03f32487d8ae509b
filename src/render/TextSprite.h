#pragma once
// The voxels of a text sprite (the name shown over a player): a box of
// (w + 2) × 2 × (h + 2) voxels for a text of w × h pixels, all background
// except the text's set pixels, which lie in the back layer y = 1, mirrored
// along x, framed by one voxel of background on each side.
//
// These are the voxels VoxelSprite::fromText takes: x fastest, then y, then z.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/RGBABytes.h"

class Font;

class TextSprite {
public:
    static TextSprite fromText(const Font& font, const std::string& text, RGBABytes background, RGBABytes foreground);

    glm::ivec3 getSize() const { return size; }
    const std::vector<RGBABytes>& getVoxels() const { return voxels; }
    const RGBABytes& at(int x, int y, int z) const { return voxels[x + size.x * (y + size.y * z)]; }

private:
    glm::ivec3 size{0, 0, 0};
    std::vector<RGBABytes> voxels;
};
