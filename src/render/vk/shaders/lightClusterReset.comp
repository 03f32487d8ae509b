#version 450
#extension GL_GOOGLE_include_directive : require
// Empties the cluster grid's header words and the list of lit pixels (the
// counting pass writes every cluster's record).
#include "world.glsl"
#include "lights.glsl"

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

layout(std430, set = 1, binding = 0) buffer Clusters {
    uint listTop;
    uint scopeCount;
    uvec2 clusters[];
};
layout(std430, set = 2, binding = 0) writeonly buffer LitPixels {
    uvec3 litGroups;
    uint litCount;
};

// One invocation.
void main() {
    listTop = 0u;
    scopeCount = 0u;
    litGroups = uvec3(0u, 1u, 1u);
    litCount = 0u;
}
