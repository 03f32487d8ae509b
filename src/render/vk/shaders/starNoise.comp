#version 450
// The star noise of the night sky: for every texel of the six cube faces, the
// star of 10,000 pseudo-random ones whose direction lies closest to the
// texel's (largest dot product; of equal ones the first), stored as (that
// dot product, cosine of the star's angular size, its signed twinkle value,
// 0).
//
// The stars come sorted into cells by height and azimuth (binding 1). A
// texel looks only at the stars of the cells that meet a cap around its
// direction, widening the cap until the nearest star found lies inside it:
// every star nearer than that one lies in the cap too, so the result is that
// of looking at every star.
//
// A work group of 8 × 8 invocations covers a tile of 32 × 32 texels of one
// face, each invocation the 4 × 4 texels 8 apart from its own place in the
// tile's first 8 × 8: fewer, longer invocations cost a software driver less
// per texel, and one gathering serves sixteen times the texels. One
// invocation first gathers, into shared memory, the stars of the cells that
// meet the first cap widened by the tile's own angular radius: that list
// holds every star within the first cap of any texel of the tile. All
// invocations then sort the list by angle from the tile's centre, each
// ranking its own share of the entries (a single one sorting a long list
// would also run past the loop iterations a software driver allows a shader).
// Each texel scans the list from the centre outwards, every invocation
// reading the same entry at a time, and stops at the first star farther from
// the centre than its best star so far plus its own angle from the centre and
// a slack: by the triangle inequality no later star comes nearer to the
// texel, so it finds the star a scan of the whole list finds, ties included
// (the stop is strict, the slack far above the rounding of the angles). Only
// a texel whose nearest star lies outside the first cap (rare), or a tile
// whose list overflows (near the poles), searches the cells on its own.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
// Texels per invocation along each side; the tile's side is 8 times as many.
const uint span = 4u;
const uint tileSide = 8u * span;

layout(set = 0, binding = 0, rgba32f) uniform writeonly imageCube target;

// The cell starts (rows × columns + 1 words), then the stars cell by cell, then
// their directions in the same order (three float words each).
layout(std430, set = 0, binding = 1) readonly buffer StarCells {
    uint cellWords[];
};

const uint starCount = 10000u;
const uint seed1 = 0xDF3455EAu;
const uint seed4 = 0x5D1FB4C7u;
const uint seed5 = 0x3FA68ABCu;
const float turn = 6.283;
const uint rows = 32u;    // of z from -1 to 1
const uint columns = 64u; // of theta from 0 to turn
const uint firstStarWord = rows * columns + 1u;
const uint firstDirectionWord = firstStarWord + starCount;

const float pi = 3.14159265;
const float firstCap = 0.0523599; // 3 degrees
// Rounding slack of the cell bounds, far above the error of the float maths.
const float slack = 0.0001;
// Slack of the scan's stop: far above the error of acos near 1, and its
// square, the least gap in dot product between the best star and one past
// the stop, far above the rounding of the dot products.
const float stopSlack = 0.005;

// A number in [0, 1) from the star index and a seed.
float random(uint star, uint seed) {
    uint h = star ^ seed;
    h += h << 10u;
    h ^= h >> 6u;
    h += h << 3u;
    h ^= h >> 11u;
    h += h << 15u;
    return uintBitsToFloat(0x3F800000u | (h & 0x7FFFFFu)) - 1.0;
}

vec3 texelDirection(uint face, vec2 uv) {
    float u = uv.x, v = uv.y;
    vec3 d;
    if (face == 0u) d = vec3(1.0, -v, -u);
    else if (face == 1u) d = vec3(-1.0, -v, u);
    else if (face == 2u) d = vec3(u, 1.0, v);
    else if (face == 3u) d = vec3(u, -1.0, -v);
    else if (face == 4u) d = vec3(u, -v, 1.0);
    else d = vec3(-u, -v, -1.0);
    return normalize(d);
}

uint rowOf(float z) { return uint(clamp((z + 1.0) * 0.5 * float(rows), 0.0, float(rows - 1u))); }
uint columnOf(float azimuth) { return uint(clamp(azimuth / turn * float(columns), 0.0, float(columns - 1u))); }

const uint listCapacity = 512u;
shared uint listCount;
shared bool listOverflow;
shared uint listStars[listCapacity];
// Each listed star's direction and its angle from the tile's centre; once
// sorted, by that angle ascending. One vec4, so that the scan reads an entry
// in one load: a software driver loads shared memory lane by lane.
shared vec4 listEntries[listCapacity];
// Entries an invocation sorts: its index, then every 64th after it.
const uint groupInvocations = 64u;
const uint sortShare = listCapacity / groupInvocations;

vec3 starDirection(uint k) {
    uint w = firstDirectionWord + 3u * k;
    return vec3(uintBitsToFloat(cellWords[w]), uintBitsToFloat(cellWords[w + 1u]), uintBitsToFloat(cellWords[w + 2u]));
}

// Calls visit(k) for every star k (its place in the table) of the cells that
// meet the cap of the given angle around a direction, or of every cell when
// the cap reaches around the sphere. Written as a macro: GLSL has no callbacks.
#define FOR_EACH_STAR_IN_CAP(DIRECTION, CAP, VISIT)                                                       \
    {                                                                                                     \
        vec3 capDirection = (DIRECTION);                                                                  \
        float capAngle = (CAP);                                                                           \
        float polar = acos(clamp(capDirection.y, -1.0, 1.0));                                            \
        float azimuth = atan(capDirection.z, capDirection.x);                                             \
        if (azimuth < 0.0) azimuth += 2.0 * pi;                                                           \
        bool everything = capAngle >= pi;                                                                 \
        /* A star's height differs from the direction's by at most their angle. */                        \
        uint firstRow = everything ? 0u : rowOf(capDirection.y - capAngle - slack);                       \
        uint lastRow = everything ? rows - 1u : rowOf(capDirection.y + capAngle + slack);                 \
        /* Away from the poles, the cap spans asin(sin(cap) / sin(polar)) either way in azimuth: */      \
        /* the columns [first, last], and [0, wrapped] when the span passes 0. */                         \
        bool aroundPole = everything || polar <= capAngle + slack || polar >= pi - capAngle - slack;      \
        float spread = aroundPole ? pi : asin(min(1.0, sin(capAngle) / sin(polar))) + slack;              \
        float low = azimuth - spread, high = azimuth + spread;                                            \
        uint firstColumn = 0u, lastColumn = columns - 1u;                                                 \
        int wrapped = -1;                                                                                 \
        if (spread < pi) {                                                                                \
            if (low < 0.0) {                                                                              \
                firstColumn = columnOf(low + 2.0 * pi);                                                   \
                wrapped = int(columnOf(high));                                                            \
            } else if (high >= 2.0 * pi) {                                                                \
                firstColumn = columnOf(low);                                                              \
                wrapped = int(columnOf(high - 2.0 * pi));                                                 \
            } else {                                                                                      \
                firstColumn = columnOf(low);                                                              \
                lastColumn = columnOf(high);                                                              \
            }                                                                                             \
        }                                                                                                 \
        for (uint row = firstRow; row <= lastRow; ++row) {                                                \
            for (int part = 0; part < 2; ++part) {                                                        \
                uint from = part == 0 ? row * columns + firstColumn : row * columns;                      \
                uint to = part == 0 ? row * columns + lastColumn : row * columns + uint(max(wrapped, 0)); \
                if (part == 1 && wrapped < 0) break;                                                      \
                /* The stars of cells from to to, one after another in the table. */                      \
                uint end = min(cellWords[to + 1u], starCount);                                            \
                for (uint k = cellWords[from]; k < end; ++k) {                                            \
                    VISIT                                                                                 \
                }                                                                                         \
            }                                                                                             \
        }                                                                                                 \
    }

void consider(vec3 direction, uint star, vec3 position, inout float best, inout uint bestStar) {
    float d = dot(direction, position);
    if (d > best || (d == best && star < bestStar)) {
        best = d;
        bestStar = star;
    }
}

void main() {
    ivec2 size = imageSize(target);
    uint face = gl_WorkGroupID.z;
    uvec2 tileFirst = gl_WorkGroupID.xy * tileSide;
    uvec2 tileLast = min(tileFirst + (tileSide - 1u), uvec2(size) - 1u);
    vec2 lowUv = (vec2(tileFirst) + 0.5) / vec2(size) * 2.0 - 1.0;
    vec2 highUv = (vec2(tileLast) + 0.5) / vec2(size) * 2.0 - 1.0;
    vec3 centre = texelDirection(face, (lowUv + highUv) * 0.5);

    if (gl_LocalInvocationIndex == 0u) {
        // On a face, the tile's texels lie within the cone of its corners.
        float radius = 0.0;
        radius = max(radius, acos(clamp(dot(centre, texelDirection(face, lowUv)), -1.0, 1.0)));
        radius = max(radius, acos(clamp(dot(centre, texelDirection(face, highUv)), -1.0, 1.0)));
        radius = max(radius, acos(clamp(dot(centre, texelDirection(face, vec2(lowUv.x, highUv.y))), -1.0, 1.0)));
        radius = max(radius, acos(clamp(dot(centre, texelDirection(face, vec2(highUv.x, lowUv.y))), -1.0, 1.0)));
        uint count = 0u;
        FOR_EACH_STAR_IN_CAP(centre, firstCap + radius + slack, {
            if (count < listCapacity) {
                listStars[count] = cellWords[firstStarWord + k];
                listEntries[count] = vec4(starDirection(k), 0.0);
            }
            ++count;
        })
        listCount = min(count, listCapacity);
        listOverflow = count > listCapacity;
    }
    barrier();

    if (!listOverflow) {
        uint count = listCount;
        uint self = gl_LocalInvocationIndex;
        for (uint e = self; e < count; e += groupInvocations)
            listEntries[e].w = acos(clamp(dot(centre, listEntries[e].xyz), -1.0, 1.0));
        barrier();
        // An entry's place: the entries of a smaller angle, or of the same one and listed before it.
        uint places[sortShare];
        uint stars[sortShare];
        vec4 entries[sortShare];
        uint held = 0u;
        for (uint e = self; e < count; e += groupInvocations) {
            float angle = listEntries[e].w;
            uint place = 0u;
            for (uint j = 0u; j < count; ++j) {
                float other = listEntries[j].w;
                if (other < angle || (other == angle && j < e)) ++place;
            }
            places[held] = place;
            stars[held] = listStars[e];
            entries[held] = listEntries[e];
            ++held;
        }
        barrier();
        for (uint h = 0u; h < held; ++h) {
            listStars[places[h]] = stars[h];
            listEntries[places[h]] = entries[h];
        }
        barrier();
    }

    for (uint down = 0u; down < span; ++down) {
        for (uint across = 0u; across < span; ++across) {
            uvec2 texel = tileFirst + gl_LocalInvocationID.xy + uvec2(across, down) * 8u;
            // Texels past the image's edge (the last tiles reach past it) store nothing.
            if (any(greaterThanEqual(texel, uvec2(size)))) continue;
            vec3 direction = texelDirection(face, (vec2(texel) + 0.5) / vec2(size) * 2.0 - 1.0);

            float best = -1.0;
            uint bestStar = 0u;
            bool found = false;
            if (!listOverflow) {
                uint count = listCount;
                float fromCentre = acos(clamp(dot(centre, direction), -1.0, 1.0));
                // Past this angle from the centre no star comes as near as the best.
                float stop = 2.0 * pi;
                uint bestPlace = 0u;
                for (uint i = 0u; i < count; ++i) {
                    vec4 entry = listEntries[i];
                    if (entry.w > stop) break;
                    float d = dot(direction, entry.xyz);
                    if (d > best) {
                        best = d;
                        bestPlace = i;
                        stop = acos(min(best, 1.0)) + fromCentre + stopSlack;
                    } else if (d == best && listStars[i] < listStars[bestPlace]) {
                        bestPlace = i;
                    }
                }
                if (count > 0u) bestStar = listStars[bestPlace];
                // The list holds every star within the first cap of this texel.
                found = best >= cos(firstCap);
            }
            if (!found) {
                for (float cap = firstCap;; cap *= 2.0) {
                    best = -1.0;
                    bestStar = 0u;
                    FOR_EACH_STAR_IN_CAP(direction, cap, {
                        consider(direction, cellWords[firstStarWord + k], starDirection(k), best, bestStar);
                    })
                    if (cap >= pi || best >= cos(cap)) break;
                }
            }

            float r1 = random(bestStar, seed1);
            float r1to15 = r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1;
            float angularSize = mix(0.2, 0.4, r1to15); // degrees
            float w = random(bestStar, seed4) < 0.5 ? 2.0 * random(bestStar, seed5) - 1.0 : 0.0;
            imageStore(target, ivec3(texel, face), vec4(best, cos(radians(angularSize)), w, 0.0));
        }
    }
}
