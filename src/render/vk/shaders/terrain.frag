#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_KHR_shader_subgroup_ballot : require
#extension GL_KHR_shader_subgroup_shuffle : require
// Ray marches the voxel tree from the camera through one pixel: the hit's
// colour, normal, position and light, or the sky when nothing is hit, and the
// hit's depth (the far plane for the sky).
#include "world.glsl"

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outNormal;   // image A
layout(location = 2) out vec4 outPosition; // image B
layout(location = 3) out vec4 outLight;
layout(location = 4) out vec4 outExtra;

layout(set = 1, binding = 0) uniform usamplerBuffer treeNodes;

layout(std140, set = 2, binding = 0) uniform Terrain {
    mat4 skyTransform;
    mat4 inverseSkyTransform;
    vec3 skyColor;
    vec2 windowSize;
    float eyeAltitude;
    float viewDistance;
    int displayValue;
    int fxaa;
    float contentTop; // voxels above the camera voxel's corner: nothing in the tree is higher
    int fineHalfGrid; // the fine columns in use each side of the camera's cell's
} terrain;
layout(set = 2, binding = 1) uniform samplerCube starNoise;
layout(set = 2, binding = 2) uniform samplerCube sunMap;

layout(set = 3, binding = 0) uniform usamplerBuffer paletteWords; // two words per record
// Three a record, four words each (floats as their bits): the colour in linear light with its alpha;
// the colour as hue, saturation and value with the bias word; and the alpha, the refraction index,
// the light-and-specular word and the refraction word. Wide texels: the software driver pays for
// every fetch call, and a call saves the vector registers around it.
layout(set = 3, binding = 2) uniform usamplerBuffer paletteColors;
const int colorTexels = 3;

// The feature bits the pipeline was built for (the frame's, rebuilt when they change): what is off
// here is compiled out. The frame uniforms' copy is not read: a condition on a uniform alone makes
// the software driver build the program anew with its value, every frame.
layout(constant_id = 0) const uint builtFeatures = 31u;
// How the pixels share their ambient occlusion rays (see ambientOcclusion): not at all, across
// each 2 x 2 quad, or across each group of eight lanes of a subgroup.
layout(constant_id = 1) const uint occlusionSharing = 1u;
const uint fullRateOcclusion = 0u, quadOcclusion = 1u, subgroupOcclusion = 2u;
// Which of the pass's programs this is: the terrain, or the sky alone, drawn in the blocks whose
// rays all end without meeting anything, as their starts say (see terrain.vert).
layout(constant_id = 2) const uint variant = 0u;
const uint terrainVariant = 0u, skyVariant = 1u;

bool featureOn(uint bit) {
    return (builtFeatures & bit) != 0u;
}

// The block tints: records (x, y, z, colour) and the tables' slots, 256 a table.
layout(set = 4, binding = 0) uniform usamplerBuffer tints;
layout(set = 4, binding = 1) uniform usamplerBuffer tintSlots;

#include "voxelTree.glsl"

// A column's top (nothing in it is higher), and how far the rays of each block of pixels run
// through empty space first (two texels a block, see RayStart).
layout(set = 5, binding = 0) uniform samplerBuffer columnTops;
layout(set = 5, binding = 1) uniform usamplerBuffer rayStarts;

float columnTop(int i) {
    return texelFetch(columnTops, i).r;
}

float fineColumnTop(int i) {
    return texelFetch(columnTops, columnGrid * columnGrid + i).r;
}

#include "columns.glsl"

vec3 hsvToRgb(vec3 c) {
    vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
    vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);
    return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);
}

vec3 voxelRandom(uvec3 v) {
    uint h = hash32(v.x ^ 0x525AF2C0u) ^ hash32(v.y ^ 0xBD2B0122u) ^ hash32(v.z ^ 0xA71F6637u);
    return vec3(hashToSigned(hash32(h ^ 0x9EE52A1Cu)), hashToSigned(hash32(h ^ 0x10AAB71Du)),
                hashToSigned(hash32(h ^ 0xB99A2626u)));
}

// The alpha of a record's colour (that of every voxel of it) and its refraction index.
vec2 alphaAndIndex(int record) {
    return uintBitsToFloat(texelFetch(paletteColors, record * colorTexels + 2).xy);
}

// The record's colour moved in hue, saturation and value by its bias, by the voxel's random amount,
// with the record's alpha (read by the caller already: the software driver reads a texel again for
// every call).
vec4 voxelColor(int record, vec3 random, float alpha) {
    uvec4 texel = texelFetch(paletteColors, record * colorTexels + 1);
    vec3 bias = unpackWord(texel.w).rgb;
    vec3 hsv = uintBitsToFloat(texel.xyz) + bias * random;
    return vec4(hsvToRgb(vec3(hsv.x, clamp(hsv.yz, 0.0, 1.0))), alpha);
}

// x to the 256th by eight squarings: much cheaper than pow on the software driver.
float pow256(float x) {
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    return x * x;
}

// x to the 64th by six squarings.
float pow64(float x) {
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    return x * x;
}

// The tint of a block as a packed RGBA8 word, or zero; the walk through the tables is bounded.
uint tintOf(uvec3 voxel) {
    uvec3 b = (voxel & 0xFFFFu) >> 3u;
    uint tables = uint(textureSize(tintSlots)) / 256u;
    uint entries = uint(textureSize(tints));
    uint table = 0u;
    uint found = 0u;
    // Breaks, no returns from the loop (see findLeaf).
    for (uint depth = 0u; depth < 8u && table < tables; ++depth) {
        uint slot = (hash32(b.x * 73856093u + depth) ^ hash32(b.y * 19349663u + depth) ^
                     hash32(b.z * 83492791u + depth)) & 255u;
        uint value = texelFetch(tintSlots, int(table * 256u + slot)).r;
        if ((value & 0x80000000u) != 0u) {
            uint index = value & 0x7FFFFFFFu;
            uvec4 t = texelFetch(tints, int(min(index, max(entries, 1u) - 1u))); // never past the buffer
            found = index < entries && t.xyz == b ? t.w : 0u;
            break;
        }
        if (value <= table) break; // none, or deeper tables come later
        table = value;
    }
    return found;
}

struct Hit {
    bool hit;
    int record;
    uvec3 voxel;     // tree coordinates
    vec3 position;   // relative to the camera voxel's corner, in voxels
    vec3 normal;
    vec3 absorption;
    float distance;
    vec4 tint;
    vec3 direction; // where the ray went last, after any bending
    vec4 color;     // the hit voxel's, when wanted
    vec3 random;    // the hit voxel's random amount, when its colour is wanted
};

// The refraction index of empty space: that of palette record 0.
float emptyIndex;

// Marches from start (relative to the camera voxel's corner, startDistance
// voxels and skippedSteps cells along the ray already) along dir until an
// opaque voxel, maxDistance voxels or maxSteps cells. Entering a cell of another
// refraction index bends the ray by Snell's law, or reflects it back into
// the cell it left when the angle allows no way through.
Hit march(vec3 start, float startDistance, int skippedSteps, vec3 dir, float maxDistance, bool wantTint,
         bool wantAbsorption, bool wantColumns, bool wantFineColumns, bool wantColor, inout TreePath path) {
    // The loop carries as little as it can: the software driver keeps each value of eight pixels
    // in one of sixteen registers, and what does not fit goes to memory and back every step.
    Hit result;
    result.hit = false;
    result.record = -1;
    result.absorption = vec3(0.0);
    result.distance = startDistance;
    result.color = vec4(0.0);
    result.random = vec3(0.0);
    vec3 p = start;
    ivec3 cur = ivec3(floor(p));
    vec3 inv = inverseDirection(dir);
    uint tint = 0u; // packed, once found
    // The last block whose tint was read, x, y and z in 10 bits each: consecutive reads lie much
    // closer together than the 1024 blocks at which two blocks share a value.
    uint untinted = 0xFFFFFFFFu;
    float index = -1.0; // of the cell the ray is in, taken from the first cell
    float reach = wantColumns ? columnReachOf(maxDistance, startDistance, p, dir, terrain.contentTop)
                              : reachOf(maxDistance, startDistance, p, dir, terrain.contentTop);
    if (wantFineColumns) reach = fineColumnReachOf(reach, startDistance, p, dir, terrain.fineHalfGrid);
    int axis = -1;      // the axis of the last boundary crossed; none yet
    for (int i = skippedSteps; i < maxSteps;) {
        uvec3 u;
        int level;
        uint leaf;
        // Plain steps first: empty space of the index the ray is in. Every other cell's work comes
        // after this loop, done once for all the group's pixels that met one: the software driver
        // runs each branch's body for all of them, so inside the loop it would cost every step.
        bool ended = false;
        for (;;) {
            u = uvec3(frame.cameraVoxel + cur) & 0x7FFFu;
            leaf = findLeaf(u, path, level);
            if (leaf != emptyLeaf || (index >= 0.0 && index != emptyIndex)) break;
            index = emptyIndex;
            result.distance += crossCell(p, cur, axis, u, level, dir, inv);
            ended = ++i >= maxSteps || result.distance >= reach;
            if (ended) break;
        }
        if (ended) break;
        ++i;
        int record = recordOf(leaf);
        vec2 cell = record >= 0 ? alphaAndIndex(record) : vec2(0.0, emptyIndex);
        float alpha = cell.x;
        // The colour itself only for what a ray passes through; the hit's is the caller's.
        // The software driver works out the colour here for every pixel of the group anyway, so the
        // hit's is kept rather than worked out again after the march.
        vec3 absorbed = vec3(0.0);
        bool passed = wantAbsorption && alpha > 0.0 && alpha < 1.0;
        vec3 random = vec3(0.0);
        vec4 color = vec4(0.0);
        if (passed || wantColor) {
            random = voxelRandom(u);
            // Only a hit's alpha is kept, and a hit's record is one of the palette.
            color = voxelColor(max(record, 0), random, alpha);
        }
        if (passed) absorbed = (1.0 - color.rgb) * alpha;
        if (wantTint && alpha > 0.0 && tint == 0u) { // alpha > 0: a record of the palette
            // A block's tint once: it is the same for all its voxels.
            uvec3 block = (uvec3(frame.cameraVoxel + cur) & 0xFFFFu) >> 3u;
            uint packedBlock = (block.x & 1023u) | ((block.y & 1023u) << 10u) | ((block.z & 1023u) << 20u);
            if (packedBlock != untinted) {
                uint found = tintOf(uvec3(frame.cameraVoxel + cur));
                if ((found >> 24u) != 0u) tint = found;
                untinted = packedBlock;
            }
        }
        if (alpha >= 1.0) {
            result.hit = true;
            result.record = record;
            result.voxel = u;
            result.position = p;
            result.color = color;
            result.random = random;
            break;
        }
        // Under feature bit 16 the display's second level × 10 is that of every visible voxel.
        float cellIndex = alpha > 0.0 && featureOn(featureLevel2) ? frame.displayLevel2 * 10.0 : cell.y;
        bool reflected = false;
        if (index < 0.0) {
            index = cellIndex;
        } else if (cellIndex != index) {
            vec3 face = mix(vec3(0.0), -sign(dir), axisMask(axis));
            vec3 bent = refract(dir, face, index / cellIndex);
            reflected = bent == vec3(0.0);
            if (reflected) {
                // Total internal reflection: back into the cell the ray came from (its voxel
                // beside the face crossed), its index kept.
                cur += ivec3(face);
                dir = reflect(dir, face);
            } else {
                dir = normalize(bent);
                index = cellIndex;
            }
            inv = inverseDirection(dir);
            reach = reachOf(maxDistance, result.distance, p, dir, terrain.contentTop);
        }
        // A reflected ray stays where it is, heading back into the cell it came from. A condition,
        // not a continue: the software driver would merge every later value under one more mask.
        if (!reflected) {
            float step = crossCell(p, cur, axis, u, level, dir, inv);
            result.absorption += absorbed * step * 0.333;
            result.distance += step;
            if (result.distance >= reach) break;
        }
    }
    // The face the ray last entered through, or straight back before any.
    result.normal = axis < 0 ? -dir : mix(vec3(0.0), -sign(dir), axisMask(axis));
    result.tint = unpackUnorm4x8(tint);
    result.direction = dir;
    return result;
}

// The distance along an occlusion ray from p along dir to the first opaque voxel within 4 voxels,
// or -1 when there is none. The ray goes straight through what lets light through: over its 4
// voxels bending at a change of refraction index moves the result little, and the loop then
// carries no direction, reach or index of its own and works out no bending (the software driver
// works out every part of a loop for the whole group of pixels in it, whether any bends or not).
float occlusionDistance(vec3 p, vec3 dir, TreePath path) {
    ivec3 cur = ivec3(floor(p));
    vec3 inv = inverseDirection(dir);
    float reach = reachOf(4.0, 0.0, p, dir, terrain.contentTop);
    float distance = 0.0;
    int axis;
    // The last leaf met that stops nothing, crossed like empty space once its record is known; 0 is no leaf.
    uint through = 0u;
    float stopped = -1.0;
    // A break, no return from the loop (see findLeaf).
    for (int i = 0; i < maxSteps;) {
        // Empty cells first; the record of any other only once this loop has met it.
        uint leaf;
        bool ended = false;
        for (;;) {
            uvec3 u = uvec3(frame.cameraVoxel + cur) & 0x7FFFu;
            int level;
            leaf = findLeaf(u, path, level);
            if (leaf != emptyLeaf && leaf != through) break;
            distance += crossCell(p, cur, axis, u, level, dir, inv);
            ended = ++i >= maxSteps || distance >= reach;
            if (ended) break;
        }
        if (ended) break;
        int record = recordOf(leaf);
        if (record >= 0 && alphaAndIndex(record).x >= 1.0) {
            stopped = distance;
            break;
        }
        through = leaf;
    }
    return stopped;
}

// One of the eight ambient occlusion rays from a surface with the normal: 1 when it leaves the
// surface's 4 voxels free, less the closer it is stopped.
float occlusionRay(int i, vec3 normal, vec3 surface, TreePath path) {
    // (1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (-1, -1), (1, -1), (-1, 1), chosen without an array
    // the software driver would index through memory.
    float s = float(1 - 2 * (i & 1));
    vec2 spread = i < 2 ? vec2(s, 0.0) : (i < 4 ? vec2(0.0, s) : (i < 6 ? vec2(s) : vec2(s, -s)));
    vec3 d = normal + normal.zxy * spread.x + normal.yzx * spread.y;
    float distance = occlusionDistance(surface, normalize(d), path);
    return distance >= 0.0 ? min(distance * 0.25, 1.0) : 1.0;
}

// A neighbour's hit shares its rays when it lies on the same face plane, less than reach voxels away.
bool sharesRays(vec4 at, vec4 facing, vec3 surface, vec3 normal, float reach) {
    vec3 apart = at.xyz - surface;
    return facing.w > 0.5 && dot(facing.xyz, normal) > 0.99 && abs(dot(apart, normal)) < 0.01 &&
           dot(apart, apart) < reach * reach;
}

// The ambient occlusion shared across each window of eight lanes of the subgroup (of eight lanes or
// more): each lane traces one of the eight rays and takes the mean of the rays of the window's lanes
// whose hits lie close by on its face; a lane whose face holds fewer than minSharedRays of them
// traces a second ray, which all of them take too. On the software driver a window is the group of
// 4 x 2 pixels it runs together, which pays for the ray loop's second pass only when one of its
// lanes needs it (instead of two passes for every group with the quad's pairs). The lanes of a
// window lie farther apart than a quad's pixels: their hits share within a voxel (half a voxel in
// the quad), which in scene 1 of the render bench leaves 26 % of the groups a second pass instead of
// 29 %, with the picture as close to that of every pixel tracing all eight rays.
const uint minSharedRays = 2u;
const float laneReach = 1.0;
float laneSharedOcclusion(bool valid, vec3 normal, vec3 surface, TreePath path) {
    uint lane = gl_SubgroupInvocationID;
    uint window = lane & ~7u;
    uvec4 running = subgroupBallot(true);
    // The window's lanes that share this one's face (itself included when valid); a lane that is
    // not running gives no value.
    uint sharing = 0u;
    for (uint j = 0u; j < 8u; ++j) {
        uint other = window + j;
        vec4 at = subgroupShuffle(vec4(surface, valid ? 1.0 : 0.0), other);
        vec3 facing = subgroupShuffle(normal, other);
        bool shares = other < gl_SubgroupSize && subgroupBallotBitExtract(running, other) &&
                      sharesRays(vec4(at.xyz, 0.0), vec4(facing, at.w), surface, normal, laneReach);
        sharing |= shares ? 1u << j : 0u;
    }
    // Neighbours in a row of a quad trace opposite rays, the two quads of a window the two halves
    // of the eight; a second ray is the first's opposite, or for a lane whose row neighbour shares
    // (which traced that) one of the other half.
    uint at = lane & 7u;
    int ray = int((at & 1u) | ((at & 2u) << 1u) | ((at & 4u) >> 1u));
    bool pairShares = (sharing & (1u << (at ^ 1u))) != 0u;
    int passes = valid ? (bitCount(sharing) < minSharedRays ? 2 : 1) : 0;
    float ownSum = 0.0;
    for (int pass = 0; pass < passes; ++pass)
        ownSum += occlusionRay(pass == 0 ? ray : ray ^ (pairShares ? 2 : 1), normal, surface, path);
    float sum = 0.0, rays = 0.0;
    for (uint j = 0u; j < 8u; ++j) {
        vec2 given = subgroupShuffle(vec2(ownSum, float(passes)), window + j);
        bool shares = (sharing & (1u << j)) != 0u;
        sum += shares ? given.x : 0.0;
        rays += shares ? given.y : 0.0;
    }
    return valid && rays > 0.0 ? sum / rays : 1.0;
}

// The ambient occlusion of a hit (valid) at the surface point: the mean of eight short rays. Shared
// across a quad, each pixel of a 2 x 2 quad traces two of them (pixel k rays 2k and 2k + 1) and takes
// the pairs of the quad's pixels whose hits lie close by on the same face: the mean of the rays it
// has, all eight on a face's inside, fewer at its edges. (Tracing a missing pair instead costs the
// whole group of pixels the software driver runs together as much as tracing all eight.) The values
// cross the quad through fine derivatives, so every pixel, a miss too, comes here in uniform
// control flow.
float ambientOcclusion(bool valid, vec3 normal, vec3 surface, TreePath path) {
    if (occlusionSharing == subgroupOcclusion) return laneSharedOcclusion(valid, normal, surface, path);
    if (occlusionSharing == fullRateOcclusion) {
        float sum = 0.0;
        for (int i = 0; i < 8 && valid; ++i) sum += occlusionRay(i, normal, surface, path);
        return sum / 8.0;
    }
    ivec2 at = ivec2(gl_FragCoord.xy) & 1;
    int own = at.x | (at.y << 1);
    float ownSum = 0.0;
    for (int i = 2 * own; i < 2 * own + 2 && valid; ++i) ownSum += occlusionRay(i, normal, surface, path);
    vec4 a = vec4(surface, ownSum);
    vec4 b = vec4(normal, valid ? 1.0 : 0.0);
    // The left pixel of a pair adds the difference, the right one subtracts it (likewise rows).
    float sx = at.x == 0 ? 1.0 : -1.0, sy = at.y == 0 ? 1.0 : -1.0;
    vec4 aH = a + sx * dFdxFine(a), bH = b + sx * dFdxFine(b);
    vec4 aV = a + sy * dFdyFine(a), bV = b + sy * dFdyFine(b);
    vec4 aD = aH + sy * dFdyFine(aH), bD = bH + sy * dFdyFine(bH);
    // The quad's pixels whose hits lie close on the same face give their pairs; a pixel alone on its
    // face keeps the mean of its own pair. A miss's value is selected at the end, not returned early
    // (see findLeaf).
    bvec3 sharing = bvec3(sharesRays(aH, bH, surface, normal, 0.5), sharesRays(aV, bV, surface, normal, 0.5),
                         sharesRays(aD, bD, surface, normal, 0.5));
    float sum = ownSum + (sharing.x ? aH.w : 0.0) + (sharing.y ? aV.w : 0.0) + (sharing.z ? aD.w : 0.0);
    float rays = 2.0 + 2.0 * (float(sharing.x) + float(sharing.y) + float(sharing.z));
    return valid ? sum / rays : 1.0;
}

void main() {
    emptyIndex = paletteLength() >= 1u ? alphaAndIndex(0).y : 1.0;
    // The pixel's middle on the render target, from -1 to 1 (the squares of terrain.vert carry none).
    vec2 clipPosition = gl_FragCoord.xy / vec2(frame.renderSize) * 2.0 - 1.0;
    vec4 far = frame.inverseViewProjection * vec4(clipPosition, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w);
    vec3 start = frame.cameraFraction;
    float viewVoxels = frame.viewDistance * 8.0;
    vec3 sunDir = normalize((frame.skyTransform * vec4(0.0, 1.0, 0.0, 0.0)).xyz);

    uvec2 pixel = uvec2(gl_FragCoord.xy);
    uint side = uint(rayBlockPixels);
    uint block = (pixel.y / side) * ((frame.renderSize.x + side - 1u) / side) + pixel.x / side;
    bool started = block * 2u + 1u < uint(textureSize(rayStarts));
    float skipped = 0.0;
    int skippedSteps = 0;
    TreePath path = newTreePath();
    Hit hit;
    if (variant == skyVariant) {
        // What the march gives a ray that meets nothing.
        hit.hit = false;
        hit.absorption = vec3(0.0);
        hit.direction = dir;
    } else {
        if (started) {
            RayStart blockStart = RayStart(texelFetch(rayStarts, int(block * 2u)), texelFetch(rayStarts, int(block * 2u + 1u)));
            path = unpackRayStart(blockStart, skipped, skippedSteps);
        }
        hit = march(start + dir * skipped, skipped, skippedSteps, dir, viewVoxels, true, true, true, false, true, path);
    }
    // Leave the surface a little before the secondary rays, which all start in the leaf before it:
    // found once here.
    vec3 surface = vec3(0.0);
    if (hit.hit) {
        surface = hit.position + hit.normal * 0.001;
        int frontLevel;
        findLeaf(uvec3(frame.cameraVoxel + ivec3(floor(surface))) & 0x7FFFu, path, frontLevel);
    }
    // Before any pixel of the quad leaves for the sky: the quad's pixels trace it together.
    float occlusion = 1.0;
    if (featureOn(featureAmbientOcclusion) && variant == terrainVariant)
        occlusion = ambientOcclusion(hit.hit, hit.hit ? hit.normal : vec3(0.0), surface, path);
    // What the ray passed through lets through, for the sky and the hit alike: worked out once, where
    // the software driver would work it out in both branches.
    vec3 fade = exp(-hit.absorption);
    if (!hit.hit) {
        dir = hit.direction; // the sky where the bent ray leaves
        vec3 skyDir = (frame.inverseSkyTransform * vec4(dir, 0.0)).xyz;
        float day = clamp(sunDir.z * 4.0 + 0.5, 0.0, 1.0);
        float horizon = 1.0 - clamp(dir.z, 0.0, 1.0);
        vec3 sky = terrain.skyColor * (0.6 + 0.6 * horizon * horizon);
        // The maps have one level: the level read is given, which spares working out derivatives.
        sky += textureLod(sunMap, skyDir, 0.0).rgb * 4.0;
        sky += textureLod(starNoise, skyDir, 0.0).rgb * 0.05 * (1.0 - day);
        float glow = pow64(max(dot(dir, sunDir), 0.0));
        vec3 g = vec3(7.0, 1.4, 0.0) * glow;
        outColor = vec4(1.0);
        outNormal = vec4(0.0);
        outPosition = vec4(0.0);
        outLight = vec4(sky * fade, 1.0);
        outExtra = vec4(g / (1.0 + g) * fade, 1.0);
        gl_FragDepth = 1.0;
    } else {
        // The light-and-specular and the refraction words.
        uvec2 words = texelFetch(paletteColors, hit.record * colorTexels + 2).zw;
        // The voxel's random amount both moves its colour and tilts its normal.
        vec3 random = hit.random;
        vec4 color = hit.color;
        color.rgb *= fade;
        if (hit.tint.a > 0.00001) {
            float l = dot(color.rgb, vec3(0.299, 0.587, 0.114));
            color.rgb = clamp(color.rgb * mix(0.88, 0.1, l) + hit.tint.rgb * mix(1.0, 3.0, smoothstep(0.2, 0.85, l)),
                              0.0, 1.0);
        }

        vec4 refraction = unpackWord(words.y);
        vec3 n = hit.normal;
        float waveTime = float(frame.ticks) * 0.005;
        vec3 fracPos = vec3(hit.voxel & 4095u) + fract(hit.position);
        float a = fracPos.x * 0.25 + waveTime;
        n = n + n.yzx * refraction.r * vec3(sin(a), cos(a), sin(a));
        float b = fracPos.y * 0.25 + waveTime;
        n = n + n.zxy * refraction.r * vec3(sin(b), cos(b), sin(b));
        n = normalize(n + random * refraction.b);

        vec4 lightWord = unpackWord(words.x);
        float p = lightWord.a;
        if (featureOn(featureLevel1) && p != 0.0) p = frame.displayLevel1;
        vec3 relative = hit.position - frame.cameraFraction; // voxels from the camera
        vec3 blocks = relative / 8.0;
        float height = blocks.z + frame.altitude;
        float k = clamp(1.0 - max(0.0, -height) * 0.03125, 0.0, 1.0);
        float q = k * occlusion;
        vec3 v = normalize(-relative);
        float f = max(0.0, max(0.0, dot(n, sunDir)) + p * pow256(max(0.0, dot(v, reflect(-sunDir, n)))));

        // The sun's light through what lies towards it; a surface it cannot light (facing away, or
        // deep underground) sends no ray, which leaves the rays of its group of pixels fewer steps.
        vec3 sunLight = vec3(6.0);
        if (featureOn(featureShadows)) {
            TreePath near = path;
            Hit s = march(surface, 0.0, 0, sunDir, f * q > 0.0 ? viewVoxels : 0.0, false, true, true, true, false, near);
            vec3 through = exp(-s.absorption);
            sunLight = s.hit ? vec3(min(sqrt(s.distance / 512.0), 0.3)) * through : 6.0 * through;
        }
        vec3 light = max(frame.ambientColor * (f * sunLight * q + 0.5 * q), vec3(0.002, 0.002, 0.01));
        light += lightWord.rgb * 30.0;
        if (featureOn(featureSpecular) && p > 0.0) {
            vec3 r = reflect(-v, n);
            light += terrain.skyColor * p * max(r.z, 0.0);
        }

        outColor = color;
        outNormal = vec4(n, 1.0);
        outPosition = vec4(blocks, p);
        outLight = vec4(light, 1.0);
        outExtra = vec4(0.0, 0.0, 0.0, 1.0);
        vec4 clip = frame.projection * (frame.view * vec4(blocks, 1.0));
        gl_FragDepth = clamp(clip.z / clip.w, 0.0, 1.0);
    }
}
