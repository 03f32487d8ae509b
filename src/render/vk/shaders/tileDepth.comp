#version 450
#extension GL_GOOGLE_include_directive : require
// The farthest view depth of the surfaces in each 16 x 16-pixel tile
// (at least 0.1), one group per tile.
#include "world.glsl"

layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;

layout(set = 1, binding = 1, rgba32f) uniform readonly image2D imageB;
layout(std430, set = 2, binding = 0) writeonly buffer TileDepths {
    float tileDepths[];
};

// The largest depth's bits: positive floats order as their bit patterns do.
shared uint deepest;

void main() {
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    float depth = 0.1;
    if (pixel.x < int(frame.renderSize.x) && pixel.y < int(frame.renderSize.y)) {
        vec3 position = imageLoad(imageB, pixel).xyz;
        depth = max(-(frame.view * vec4(position, 1.0)).z, 0.1);
    }
    uint local = gl_LocalInvocationIndex;
    if (local == 0u) deepest = 0u;
    barrier();
    atomicMax(deepest, floatBitsToUint(depth));
    barrier();
    if (local == 0u) {
        uint index = gl_WorkGroupID.y * frame.lightTiles.x + gl_WorkGroupID.x;
        if (index < uint(tileDepths.length())) tileDepths[index] = uintBitsToFloat(deepest);
    }
}
