#version 450
#extension GL_GOOGLE_include_directive : require
// The farthest view depth of the surfaces in each 16 x 16-pixel tile (at
// least 0.1), then after all tiles' the nearest (1e30 for a tile of sky
// alone: no cluster of it takes lights), one invocation per tile
// walking its pixels: groups that share a maximum would wait at barriers,
// which the software driver pays for by switching between all their
// invocations.
#include "world.glsl"
#include "lights.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(set = 1, binding = 0, rgba16f) uniform readonly image2D imageA;
layout(set = 1, binding = 1, rgba32f) uniform readonly image2D imageB;
layout(std430, set = 2, binding = 0) writeonly buffer TileDepths {
    float tileDepths[];
};

void main() {
    uint index = linearInvocation(); // tile y * tiles in x + tile x
    uint tileCount = frame.lightTiles.x * frame.lightTiles.y;
    if (index >= tileCount || index + tileCount >= uint(tileDepths.length())) return;
    ivec2 first = ivec2(index % frame.lightTiles.x, index / frame.lightTiles.x) * 16;
    ivec2 end = min(first + 16, ivec2(frame.renderSize));
    float deepest = 0.1, nearest = 1e30;
    for (int y = first.y; y < end.y; ++y)
        for (int x = first.x; x < end.x; ++x) {
            vec3 surface = imageLoad(imageB, ivec2(x, y)).xyz;
            // The sky's surface is the camera; only there is the other image read to tell it apart.
            bool sky = false;
            if (surface == vec3(0.0)) sky = imageLoad(imageA, ivec2(x, y)).w == 0.0;
            float depth = -(frame.view * vec4(surface, 1.0)).z;
            deepest = max(deepest, depth);
            nearest = sky ? nearest : min(nearest, depth);
        }
    tileDepths[index] = deepest;
    tileDepths[index + tileCount] = max(nearest, 0.1);
}
