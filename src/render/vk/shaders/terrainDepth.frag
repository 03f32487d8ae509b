#version 450
#extension GL_GOOGLE_include_directive : require
// The terrain pass's depth, from what its programs wrote: a hit's from its position (in blocks
// from the camera, the terrain program's), the far plane where they drew sky (no normal).
#include "world.glsl"

layout(input_attachment_index = 0, set = 1, binding = 0) uniform subpassInput normals;
layout(input_attachment_index = 1, set = 1, binding = 1) uniform subpassInput positions;

void main() {
    vec4 clip = frame.projection * (frame.view * vec4(subpassLoad(positions).xyz, 1.0));
    gl_FragDepth = subpassLoad(normals).w > 0.5 ? clamp(clip.z / clip.w, 0.0, 1.0) : 1.0;
}
