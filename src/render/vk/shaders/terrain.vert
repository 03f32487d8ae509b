#version 450
#extension GL_GOOGLE_include_directive : require
// One square of 16 x 16 pixels a block of the rays' starts, in rows from the top left: the sky
// program draws the blocks whose rays all end without meeting anything (as their starts say), the
// terrain program the others; a block not of the program's kind is left out. A square is one
// point of the block's size (one vertex a block), or where the device draws no such points, a quad
// of two triangles (an instance a block). The viewport covers the whole blocks, the scissor the
// render size, so every pixel is drawn once.
#include "world.glsl"

layout(set = 5, binding = 1) uniform usamplerBuffer rayStarts;

#include "rayBlocks.glsl"

// As in terrain.frag.
layout(constant_id = 2) const uint variant = 0u;
const uint skyVariant = 1u;
// Whether the blocks are points (else quads).
layout(constant_id = 3) const bool pointBlocks = true;

const vec2 corners[6] = vec2[](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(0, 1), vec2(1, 1));

void main() {
    uint block = uint(pointBlocks ? gl_VertexIndex : gl_InstanceIndex);
    uvec2 blocks = (frame.renderSize + uint(rayBlockPixels) - 1u) / uint(rayBlockPixels);
    bool started = block * 2u + 1u < uint(textureSize(rayStarts));
    bool sky = started && (texelFetch(rayStarts, int(block * 2u)).y & skyBlock) != 0u;
    vec2 at = vec2(block % blocks.x, block / blocks.x) + (pointBlocks ? vec2(0.5) : corners[gl_VertexIndex]);
    gl_Position = vec4(at / vec2(blocks) * 2.0 - 1.0, 0.0, 1.0);
    // Past the far plane: clipped.
    if (sky != (variant == skyVariant)) gl_Position.z = 2.0;
    gl_PointSize = float(rayBlockPixels);
}
