// What the light-finding and light-applying programs share: a surface
// pixel's cluster list and the search for the next light of it that can
// reach the surface. The includer declares the texel buffers `clusters`
// (the cluster buffer as (offset, count) texels after one of its two header
// words), `clusterLights` and `lights`, and the float targets `imageA` and
// `imageB`; include after lights.glsl.

struct PixelLights {
    vec3 normal;
    vec3 surface;
    uint first, end; // the pixel's entries of the light lists
};

// The surface of a pixel and its cluster's entries; false for the sky and
// for a cluster without any.
bool pixelLights(ivec2 pixel, out PixelLights p) {
    p.first = 0u;
    p.end = 0u;
    vec4 a = imageLoad(imageA, pixel);
    p.normal = a.xyz;
    p.surface = imageLoad(imageB, pixel).xyz;
    if (a.w == 0.0) return false; // the sky: no surface to light
    float depth = clamp(-(frame.view * vec4(p.surface, 1.0)).z, 0.1, frame.viewDistance);
    uvec2 tile = min(uvec2(pixel) / 16u, frame.lightTiles - 1u);
    uint c = clusterIndex(tile, depthSlice(depth));
    if (c + 1u >= uint(textureSize(clusters))) return false;
    uvec2 list = texelFetch(clusters, int(c + 1u)).xy;
    uint end = min(maxListEntries, uint(textureSize(clusterLights)));
    if (list.x >= end) return false;
    p.first = list.x;
    p.end = min(end, list.x + min(list.y, end - list.x));
    return p.first < p.end;
}

// From entry k on, the first light of the list that can reach the surface:
// k is left at its entry (or at the end when there is none), with the light,
// the squared distance to it and how squarely the surface faces it.
bool nextReachingLight(inout uint k, PixelLights p, out Light light, out float distance2, out float facing) {
    uint lightCount = recordCount(lights);
    distance2 = 0.0;
    facing = 1.0;
    for (; k < p.end; ++k) {
        uint slot = texelFetch(clusterLights, int(k)).r;
        if (slot >= lightCount) continue;
        light = lightAt(lights, slot);
        if (light.reach <= 0) continue;
        vec3 toLight = lightCentre(light) - p.surface;
        distance2 = dot(toLight, toLight);
        float reach = float(light.reach);
        if (distance2 >= reach * reach) continue;
        facing = isAtCamera(light) ? 1.0 : dot(p.normal, toLight * inversesqrt(max(distance2, 1e-8)));
        if (facing > 0.0) return true;
    }
    return false;
}

// The list of the pixels some light can reach, filled by the finding program
// for the applying one: an indirect dispatch's group counts, the number of
// pixels, then each pixel as x | y << 16.
const uint litGroupSize = 64u;
// The pixels an invocation of the light finder looks at: a row of a 16 x 16-pixel tile.
const uint pixelsPerFinder = 16u;
// Group counts every device takes in a dispatch.
const uint maxLitGroups = 65535u;
