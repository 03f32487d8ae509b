#version 450
#extension GL_GOOGLE_include_directive : require
// The list of the surface pixels that some light of their cluster can reach,
// for the program that adds the lights: the software driver runs a loop's
// body at least once for every group of pixels, and an `if` body for all of
// them, so a group with no pixel to light would still pay for a whole shadow
// ray. Each invocation looks at a row of a tile's pixels and claims room
// for its finds in the list at once; a tile whose clusters take no light
// (its first cluster's record (0, 0)) has none to look at.
#include "world.glsl"
#include "lights.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(set = 1, binding = 0) uniform usamplerBuffer clusters;
layout(set = 2, binding = 0) uniform usamplerBuffer clusterLights;
layout(set = 3, binding = 0) uniform usamplerBuffer lights;
layout(set = 4, binding = 0, rgba16f) uniform readonly image2D imageA;
layout(set = 4, binding = 1, rgba32f) uniform readonly image2D imageB;
layout(std430, set = 5, binding = 0) buffer LitPixels {
    uvec3 litGroups;
    uint litCount;
    uint litPixels[];
};

#include "lightPixel.glsl"

void main() {
    // Neighbouring invocations take neighbouring rows of the same tile.
    uint index = linearInvocation();
    uint tile = index / 16u; // 16 rows a tile
    if (tile >= frame.lightTiles.x * frame.lightTiles.y) return;
    uvec2 xy = uvec2(tile % frame.lightTiles.x, tile / frame.lightTiles.x);
    uint row = xy.y * 16u + index % 16u;
    uint firstX = xy.x * 16u;
    if (row >= frame.renderSize.y) return;
    // The pixels to look at: a loop's bound rather than a condition (the driver runs a branch's body
    // for every invocation of a group, but leaves a loop none of them takes).
    uint first = clusterIndex(xy, 0u) + 1u;
    uint pixels = first < uint(textureSize(clusters)) && texelFetch(clusters, int(first)).xy != uvec2(0u)
                      ? pixelsPerFinder : 0u;
    uint lit = 0u;
    for (uint i = 0u; i < pixels; ++i) {
        ivec2 pixel = ivec2(firstX + i, row);
        if (pixel.x >= int(frame.renderSize.x)) break;
        PixelLights p;
        Light light;
        float distance2, facing;
        uint k = 0u;
        if (pixelLights(pixel, p)) {
            k = p.first;
            if (nextReachingLight(k, p, light, distance2, facing)) lit |= 1u << i;
        }
    }
    if (lit == 0u) return;
    uint n = uint(bitCount(lit));
    uint capacity = uint(litPixels.length());
    uint offset = atomicAdd(litCount, n);
    if (offset >= capacity) return;
    uint end = min(capacity, offset + n);
    atomicMax(litGroups.x, min((end + litGroupSize - 1u) / litGroupSize, maxLitGroups));
    for (uint i = 0u, at = offset; i < pixelsPerFinder && at < end; ++i)
        if ((lit & (1u << i)) != 0u) litPixels[at++] = (firstX + i) | (row << 16u);
}
