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

layout(local_size_x = 4, local_size_y = 4, local_size_z = 6) in;

layout(set = 0, binding = 0, rgba32f) uniform writeonly imageCube target;

// The cell starts (rows × columns + 1 words), then the stars cell by cell.
layout(std430, set = 0, binding = 1) readonly buffer StarCells {
    uint cellWords[];
};

const uint starCount = 10000u;
const uint seed1 = 0xDF3455EAu;
const uint seed2 = 0x4DF312DDu;
const uint seed3 = 0x3DA1F6D3u;
const uint seed4 = 0x5D1FB4C7u;
const uint seed5 = 0x3FA68ABCu;
const float turn = 6.283;
const uint rows = 32u;    // of z from -1 to 1
const uint columns = 64u; // of theta from 0 to turn
const uint firstStarWord = rows * columns + 1u;

const float pi = 3.14159265;
const float firstCap = 0.0523599; // 3 degrees
// Rounding slack of the cell bounds, far above the error of the float maths.
const float slack = 0.0001;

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

vec3 starDirection(uint star) {
    float theta = random(star, seed2) * turn;
    float z = 2.0 * random(star, seed3) - 1.0;
    float rho = sqrt(max(0.0, 1.0 - z * z));
    return vec3(rho * cos(theta), z, rho * sin(theta));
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

void main() {
    ivec2 size = imageSize(target);
    uvec3 id = gl_GlobalInvocationID;
    if (id.x >= uint(size.x) || id.y >= uint(size.y) || id.z >= 6u) return;
    vec3 direction = texelDirection(id.z, (vec2(id.xy) + 0.5) / vec2(size) * 2.0 - 1.0);
    float polar = acos(clamp(direction.y, -1.0, 1.0));
    float azimuth = atan(direction.z, direction.x);
    if (azimuth < 0.0) azimuth += 2.0 * pi;

    float best = -1.0;
    uint bestStar = 0u;
    for (float cap = firstCap;; cap *= 2.0) {
        best = -1.0;
        bestStar = 0u;
        bool everything = cap >= pi;
        // A star's height differs from the direction's by at most their angle.
        uint firstRow = everything ? 0u : rowOf(direction.y - cap - slack);
        uint lastRow = everything ? rows - 1u : rowOf(direction.y + cap + slack);
        // Away from the poles, the cap spans asin(sin(cap) / sin(polar)) either way in azimuth:
        // the columns [first, last], and [0, wrapped] when the span passes 0.
        bool aroundPole = everything || polar <= cap + slack || polar >= pi - cap - slack;
        float spread = aroundPole ? pi : asin(min(1.0, sin(cap) / sin(polar))) + slack;
        float low = azimuth - spread, high = azimuth + spread;
        uint firstColumn = 0u, lastColumn = columns - 1u;
        int wrapped = -1;
        if (spread < pi) {
            if (low < 0.0) {
                firstColumn = columnOf(low + 2.0 * pi);
                wrapped = int(columnOf(high));
            } else if (high >= 2.0 * pi) {
                firstColumn = columnOf(low);
                wrapped = int(columnOf(high - 2.0 * pi));
            } else {
                firstColumn = columnOf(low);
                lastColumn = columnOf(high);
            }
        }
        for (uint row = firstRow; row <= lastRow; ++row) {
            for (int part = 0; part < 2; ++part) {
                uint from = part == 0 ? row * columns + firstColumn : row * columns;
                uint to = part == 0 ? row * columns + lastColumn : row * columns + uint(max(wrapped, 0));
                if (part == 1 && wrapped < 0) break;
                // The stars of cells from to to, one after another in the table.
                uint end = min(cellWords[to + 1u], starCount);
                for (uint k = cellWords[from]; k < end; ++k) {
                    uint star = cellWords[firstStarWord + k];
                    float d = dot(direction, starDirection(star));
                    if (d > best || (d == best && star < bestStar)) {
                        best = d;
                        bestStar = star;
                    }
                }
            }
        }
        if (everything || best >= cos(cap)) break;
    }

    float r1 = random(bestStar, seed1);
    float r1to15 = r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1 * r1;
    float angularSize = mix(0.2, 0.4, r1to15); // degrees
    float w = random(bestStar, seed4) < 0.5 ? 2.0 * random(bestStar, seed5) - 1.0 : 0.0;
    imageStore(target, ivec3(id), vec4(best, cos(radians(angularSize)), w, 0.0));
}
