#version 450
#extension GL_GOOGLE_include_directive : require
// Per cluster, the slots of the lights whose scopes cover it, in scope
// order, appended to the shared light list; one invocation per tile walks
// its clusters, claiming the tile's room in the list at once, without the
// group barriers the software driver pays for by switching between all the
// group's invocations. Only the clusters between the depth slices of their
// tile's nearest and farthest surface take lights: no pixel reads the
// others. A cluster without lights keeps, in place of its list offset, the
// number of its tile's entries: 0 in its first cluster tells the light
// finder that no pixel of the tile is lit.
#include "world.glsl"
#include "lights.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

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

// A light at the camera covers every tile, but only the slices its reach spans.
bool covers(Scope s, uvec3 cluster) {
    bool inTile = s.last.w != 0u || (all(greaterThanEqual(cluster.xy, s.first.xy)) && all(lessThanEqual(cluster.xy, s.last.xy)));
    return inTile && cluster.z >= s.first.z && cluster.z <= s.last.z;
}

void main() {
    uint tile = linearInvocation(); // tile y * tiles in x + tile x
    uint tileCount = frame.lightTiles.x * frame.lightTiles.y;
    if (tile >= tileCount) return;
    uvec2 xy = uvec2(tile % frame.lightTiles.x, tile / frame.lightTiles.x);
    uint base = clusterIndex(xy, 0u);
    uint inRange = min(clusterCount(), uint(clusters.length()));
    // Every light has at most one scope; a count past the records was not written.
    uint scopesWritten = min(min(scopeCount, recordCount(scopes)), pushed.lightCount);
    // The slices that take lights: a slice either side to spare, against rounding in the depth of
    // a slice's edge.
    uint lowest = 0u, highest = depthSlices - 1u;
    if (tile + tileCount < uint(textureSize(tileDepths))) {
        uint nearest = depthSlice(texelFetch(tileDepths, int(tile + tileCount)).r);
        lowest = nearest > 0u ? nearest - 1u : 0u;
        highest = depthSlice(texelFetch(tileDepths, int(tile)).r) + 1u;
    }

    // The tile's entries, each scope covering a run of its slices (loops' bounds rather than
    // conditions: the driver leaves a loop that no invocation of a group takes after one pass,
    // while it runs a branch's body for all of them).
    uint total = 0u;
    uint tileScopes = lowest <= highest && base < inRange ? scopesWritten : 0u;
    for (uint s = 0u; s < tileScopes; ++s) {
        Scope scope = scopeAt(scopes, s);
        bool inTile = scope.last.w != 0u || (all(greaterThanEqual(xy, scope.first.xy)) && all(lessThanEqual(xy, scope.last.xy)));
        uint from = max(lowest, scope.first.z);
        uint to = min(min(highest, scope.last.z), inRange - base - 1u);
        total += inTile && from <= to ? to - from + 1u : 0u;
    }
    // The top stops once the list is full, so that it never wraps round onto lists written earlier.
    uint offset = 0u;
    uint seen = total > 0u ? listTop : maxListEntries;
    for (;;) {
        if (seen >= maxListEntries) {
            offset = maxListEntries;
            break;
        }
        uint before = atomicCompSwap(listTop, seen, seen + total);
        if (before == seen) {
            offset = seen;
            break;
        }
        seen = before;
    }

    uint end = min(maxListEntries, uint(clusterLights.length()));
    uint position = offset;
    for (uint z = 0u; z < depthSlices && base + z < inRange; ++z) {
        uint first = position;
        uint sliceScopes = z >= lowest && z <= highest ? scopesWritten : 0u;
        for (uint s = 0u; s < sliceScopes; ++s) {
            Scope scope = scopeAt(scopes, s);
            if (covers(scope, uvec3(xy, z))) {
                if (position < end) clusterLights[position] = scope.first.w;
                ++position;
            }
        }
        uint count = position - first;
        clusters[base + z] = count > 0u ? uvec2(min(first, maxListEntries), count) : uvec2(total, 0u);
    }
}
