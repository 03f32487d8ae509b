#version 450
#extension GL_GOOGLE_include_directive : require
// Per cluster, the slots of the lights whose scopes cover it, in scope
// order, appended to the shared light list. Only the clusters between the
// depth slices of their tile's nearest and farthest surface take lights: no
// pixel reads the others.
#include "world.glsl"
#include "lights.glsl"

layout(local_size_x = 256, local_size_y = 1, local_size_z = 1) in;

layout(push_constant) uniform Count {
    uint lightCount;
} pushed;

layout(std430, set = 1, binding = 0) buffer Clusters {
    uint listTop;
    uint scopeCount;
    uvec2 clusters[];
};
layout(set = 2, binding = 0) uniform usamplerBuffer scopes;
layout(std430, set = 3, binding = 0) writeonly buffer ClusterLights {
    uint clusterLights[];
};
// Each tile's farthest surface depth, then each tile's nearest.
layout(set = 4, binding = 0) uniform samplerBuffer tileDepths;

bool covers(Scope s, uvec3 cluster) {
    return s.last.w != 0u || (all(greaterThanEqual(cluster, s.first.xyz)) && all(lessThanEqual(cluster, s.last.xyz)));
}

// The group's lights to append and where its share of the list begins: one
// claim on the shared top per group instead of one per cluster.
shared uint groupCount;
shared uint groupOffset;

void main() {
    uint c = linearInvocation();
    bool inRange = c < min(clusterCount(), uint(clusters.length()));
    uint perColumn = frame.lightTiles.y * depthSlices;
    uvec3 cluster = uvec3(c / perColumn, (c % perColumn) / depthSlices, c % depthSlices);
    // Every light has at most one scope; a count past the records was not written.
    uint scopesWritten = min(min(scopeCount, recordCount(scopes)), pushed.lightCount);
    // The loops' bound rather than a condition: the driver leaves a loop that no pixel of a group
    // takes after one pass, while it runs a branch's body for all of them.
    uint tileCount = frame.lightTiles.x * frame.lightTiles.y;
    uint tile = cluster.y * frame.lightTiles.x + cluster.x;
    if (tile + tileCount < uint(textureSize(tileDepths))) {
        // A slice either side to spare, against rounding in the depth of a slice's edge.
        uint farthest = depthSlice(texelFetch(tileDepths, int(tile)).r) + 1u;
        uint nearest = depthSlice(texelFetch(tileDepths, int(tile + tileCount)).r);
        if (cluster.z > farthest || cluster.z + 1u < nearest) scopesWritten = 0u;
    }

    uint count = 0u;
    if (inRange)
        for (uint s = 0u; s < scopesWritten; ++s)
            if (covers(scopeAt(scopes, s), cluster)) ++count;
    if (gl_LocalInvocationIndex == 0u) groupCount = 0u;
    barrier();
    uint within = count > 0u ? atomicAdd(groupCount, count) : 0u;
    barrier();
    if (gl_LocalInvocationIndex == 0u && groupCount > 0u) {
        // The top stops once the list is full, so that it never wraps round
        // onto lists written earlier.
        uint seen = listTop;
        for (;;) {
            if (seen >= maxListEntries) {
                groupOffset = maxListEntries;
                break;
            }
            uint before = atomicCompSwap(listTop, seen, seen + groupCount);
            if (before == seen) {
                groupOffset = seen;
                break;
            }
            seen = before;
        }
    }
    barrier();
    if (!inRange) return;
    uint offset = count > 0u ? min(groupOffset + within, maxListEntries) : 0u;
    clusters[c] = uvec2(offset, count);
    if (count == 0u) return;

    uint end = min(maxListEntries, uint(clusterLights.length()));
    uint position = offset;
    for (uint s = 0u; s < scopesWritten && position < end; ++s) {
        Scope scope = scopeAt(scopes, s);
        if (covers(scope, cluster)) clusterLights[position++] = scope.first.w;
    }
}
