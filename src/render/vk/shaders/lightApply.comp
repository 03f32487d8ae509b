#version 450
#extension GL_GOOGLE_include_directive : require
// Adds the lights of each pixel of the lit list to the light image: a light's
// flickering colour × 30 / distance² (blocks), faded out towards its reach,
// weighted by how squarely the surface faces it and, with shadows on,
// by what a ray through the voxel tree meets on its way to the light.
#include "world.glsl"
#include "lights.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

// The cluster buffer as (offset, count) texels after one of its two header words.
layout(set = 1, binding = 0) uniform usamplerBuffer clusters;
layout(set = 2, binding = 0) uniform usamplerBuffer clusterLights;
layout(set = 3, binding = 0) uniform usamplerBuffer lights;
layout(set = 4, binding = 0, rgba16f) uniform readonly image2D imageA;
layout(set = 4, binding = 1, rgba32f) uniform readonly image2D imageB;
layout(set = 5, binding = 0, rgba16f) uniform image2D lightImage;
layout(set = 6, binding = 0) uniform usamplerBuffer treeNodes;
layout(set = 7, binding = 0) uniform usamplerBuffer paletteWords; // two words per record
// Three a record, the first its colour in linear light with its alpha (float bits).
layout(set = 7, binding = 2) uniform usamplerBuffer paletteColors;
layout(std430, set = 5, binding = 1) readonly buffer LitPixels {
    uvec3 litGroups;
    uint litCount;
    uint litPixels[];
};

#include "voxelTree.glsl"
#include "lightPixel.glsl"

// What reaches the light in voxel `source` from `start` (voxels from the
// camera voxel's corner) through the tree: 0 behind an opaque voxel, else
// what the translucent cells on the way let through, tinted by their
// colour. The light's own block does not shade it. The path carries the
// tree nodes passed from one light's ray to the next of the same pixel.
vec3 transmission(vec3 start, ivec3 source, inout TreePath path) {
    vec3 toTarget = vec3(source - frame.cameraVoxel) + 0.5 - start;
    float span = length(toTarget);
    if (span < 1e-4) return vec3(1.0);
    ivec3 sourceBlock = source >> 3;
    vec3 dir = toTarget / span;
    vec3 inv = inverseDirection(dir);
    vec3 p = start;
    ivec3 cur = ivec3(floor(p));
    vec3 through = vec3(1.0);
    float travelled = 0.0;
    for (int i = 0; i < maxSteps; ++i) {
        ivec3 voxel = frame.cameraVoxel + cur;
        if (voxel >> 3 == sourceBlock) break;
        uvec3 u = uvec3(voxel) & 0x7FFFu;
        int level;
        int record = recordOf(findLeaf(u, path, level));
        if (record >= 0) {
            vec4 color = uintBitsToFloat(texelFetch(paletteColors, record * 3));
            if (color.a > 0.999) return vec3(0.0);
            through *= mix(vec3(1.0), color.rgb, color.a);
        }
        int axis;
        travelled += crossCell(p, cur, axis, u, level, dir, inv);
        if (travelled >= span) break;
    }
    return through;
}

void main() {
    uint count = min(litCount, uint(litPixels.length()));
    // The groups the finder asked for may be capped at the device's limit: each invocation then takes
    // every stride-th pixel of the list.
    uint stride = gl_NumWorkGroups.x * litGroupSize;
    for (uint i = gl_GlobalInvocationID.x; i < count; i += stride) {
        uint packed = litPixels[i];
        ivec2 pixel = ivec2(packed & 0xFFFFu, packed >> 16u);
        if (pixel.x >= int(frame.renderSize.x) || pixel.y >= int(frame.renderSize.y)) continue;
        PixelLights p;
        if (!pixelLights(pixel, p)) continue;

        float t = float(frame.ticks);
        float flicker = 0.333 * (sin(t * 0.005) + sin(t * 0.0157075) + sin(t * 0.0079615));
        bool shadows = (frame.featureBits & featureShadows) != 0u;
        // The shadow rays leave from just off the surface, in voxels.
        vec3 start = p.surface * 8.0 + frame.cameraFraction + p.normal * 0.05;
        vec3 sum = vec3(0.0);
        TreePath path = newTreePath();
        for (uint k = p.first; k < p.end; ++k) {
            // The next light of the list that can reach the surface, found in a loop of its own: the
            // software driver runs a branch's body for all its pixels, so the shadow ray of a light
            // passed over here would cost its group every step of the ray.
            Light light;
            float distance2, facing;
            if (!nextReachingLight(k, p, light, distance2, facing)) break;
            float reach = float(light.reach);
            vec3 color = clamp(light.color + light.variance * flicker, 0.0, 1.0);
            float fade = 1.0 - distance2 / (reach * reach);
            vec3 contribution = color * 30.0 / max(distance2, 1.0) * facing * fade * fade;
            if (shadows) contribution *= transmission(start, light.position, path);
            sum += contribution;
        }
        if (sum == vec3(0.0)) continue;
        vec4 light = imageLoad(lightImage, pixel);
        imageStore(lightImage, pixel, vec4(light.rgb + sum, light.a));
    }
}
