#version 450
#extension GL_GOOGLE_include_directive : require
// The screen-space scope of each light of the pool: the tiles and depth
// slices its sphere of reach may touch. Lights that light nothing on the
// screen take no scope record.
#include "world.glsl"
#include "lights.glsl"

// Small groups: each light's walk over its tiles takes its own time, and
// the pool's lights spread over more threads.
layout(local_size_x = 32, local_size_y = 1, local_size_z = 1) in;

layout(push_constant) uniform Count {
    uint lightCount;
} pushed;

layout(set = 1, binding = 0) uniform usamplerBuffer lights;
layout(std430, set = 2, binding = 0) writeonly buffer Scopes {
    Scope scopes[];
};
layout(std430, set = 3, binding = 0) buffer Clusters {
    uint listTop;
    uint scopeCount;
    uvec2 clusters[];
};
layout(set = 4, binding = 0) uniform samplerBuffer tileDepths;

uint tileOf(float ndc, float size, uint tiles) {
    float pixel = (ndc + 1.0) * 0.5 * size;
    return uint(clamp(floor(pixel / 16.0), 0.0, float(tiles - 1u)));
}

void main() {
    uint i = linearInvocation();
    if (i >= min(pushed.lightCount, recordCount(lights))) return;
    Light light = lightAt(lights, i);
    // A released slot (reach 0) lights nothing, wherever the camera is.
    if (light.reach <= 0) return;
    bool atCamera = isAtCamera(light);

    vec4 v = frame.view * vec4(lightCentre(light), 1.0);
    float r = float(light.reach);
    float d = max(0.1, -v.z);
    float p00 = frame.projection[0][0], p11 = frame.projection[1][1];
    float x0 = (v.x - r) * p00 / d, x1 = (v.x + r) * p00 / d;
    float y0 = (-v.y - r) * (-p11) / d, y1 = (-v.y + r) * (-p11) / d;
    vec2 size = vec2(frame.renderSize);
    float px0 = (x0 + 1.0) * 0.5 * size.x, px1 = (x1 + 1.0) * 0.5 * size.x;
    float py0 = (y0 + 1.0) * 0.5 * size.y, py1 = (y1 + 1.0) * 0.5 * size.y;
    uvec2 tiles = frame.lightTiles;
    uvec2 firstTile = uvec2(tileOf(x0, size.x, tiles.x), tileOf(y0, size.y, tiles.y));
    uvec2 lastTile = uvec2(tileOf(x1, size.x, tiles.x), tileOf(y1, size.y, tiles.y));

    float far = frame.viewDistance;
    float zmin = -v.z - r, zmax = -v.z + r;
    uint firstSlice = depthSlice(max(0.1, zmin));
    uint lastSlice = depthSlice(min(far, zmax));

    if (!atCamera) {
        if (px1 < 0.0 || px0 >= size.x || py1 < 0.0 || py0 > size.y || zmax < 0.1 || zmin >= far) return;
        bool seen = false;
        uint tileCount = uint(textureSize(tileDepths));
        for (uint ty = firstTile.y; ty <= lastTile.y && !seen; ++ty)
            for (uint tx = firstTile.x; tx <= lastTile.x; ++tx) {
                uint index = ty * tiles.x + tx;
                if (index < tileCount && texelFetch(tileDepths, int(index)).r >= zmin) {
                    seen = true;
                    break;
                }
            }
        if (!seen) return;
    }

    uint record = atomicAdd(scopeCount, 1u);
    if (record >= uint(scopes.length())) return;
    scopes[record] = Scope(uvec4(firstTile, firstSlice, i), uvec4(lastTile, lastSlice, atCamera ? 1u : 0u));
}
