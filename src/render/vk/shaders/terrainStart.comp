#version 450
#extension GL_GOOGLE_include_directive : require
// How far the terrain's rays of each block of pixels run through empty
// space: a cone holding all the block's rays marched through the voxel tree,
// each stretch of it checked empty by the leaves at the corners of a box
// round it. The terrain program starts its rays there; anything not empty
// (water and glass too) stops the cone, so no ray skips what it would meet.
// With the distance goes the number of cells the block's middle ray crosses
// on the way, which the rays' step budget counts as spent, and the tree path
// of the voxel the middle ray starts in.
#include "world.glsl"

// A group of eight blocks of a row: many small groups share out among the driver's threads more
// evenly than few large ones, whose blocks of sky and of terrain differ much in cost.
layout(local_size_x = 8, local_size_y = 1, local_size_z = 1) in;

layout(set = 1, binding = 0) uniform usamplerBuffer treeNodes;
layout(set = 2, binding = 0) uniform usamplerBuffer paletteWords;
// No start lies farther than this (0: every ray starts at the camera); nothing in the tree lies
// higher than contentTop voxels above the camera voxel's corner.
layout(push_constant) uniform Limit {
    float farthestStart;
    float contentTop;
};

#include "voxelTree.glsl"

layout(std430, set = 3, binding = 0) buffer RayStarts {
    readonly float columnTops[columnGrid * columnGrid];
    readonly float fineColumnTops[fineGrid * fineGrid]; // the sun's rays' alone
    writeonly RayStart rayStarts[];
};

float columnTop(int i) {
    return columnTops[i];
}

float fineColumnTop(int i) {
    return fineColumnTops[i];
}

#include "columns.glsl"

// The direction of the terrain program's ray through a point of the render target.
vec3 pixelDirection(vec2 at) {
    vec4 far = frame.inverseViewProjection * vec4(at / vec2(frame.renderSize) * 2.0 - 1.0, 1.0, 1.0);
    return normalize(far.xyz / far.w);
}

// Whether every voxel of the box lo..hi (relative to the camera voxel) is
// empty: the leaves at its eight corners are, and none is narrower than the
// box, so that together they cover it.
bool emptyBox(ivec3 lo, ivec3 hi, inout TreePath path) {
    ivec3 size = hi - lo + 1;
    int widest = max(size.x, max(size.y, size.z));
    for (int k = 0; k < 8; ++k) {
        // The corners in an order where each is across one face of the box from the last (0, 1, 3,
        // 2, 6, 7, 5, 4): its descent resumes from the deeper node the two share.
        int corner = k ^ (k >> 1);
        ivec3 at = mix(lo, hi, bvec3((corner & 1) != 0, (corner & 2) != 0, (corner & 4) != 0));
        int level;
        uint leaf = findLeaf(uvec3(frame.cameraVoxel + at) & 0x7FFFu, path, level);
        if (leaf != emptyLeaf || (1 << level) < widest) return false;
    }
    return true;
}

// The highest top of the columns a stretch of the cone touches: the axis from `from` to `to` (from
// the camera column's corner), r round it; whole when that is at most 3 x 3 columns.
float footprintTop(vec2 from, vec2 to, float r, out bool whole) {
    ivec2 lo = ivec2(floor((min(from, to) - r) / 128.0)), hi = ivec2(floor((max(from, to) + r) / 128.0));
    whole = all(lessThanEqual(hi - lo, ivec2(2)));
    float top = -1e30;
    for (int y = lo.y; y <= hi.y && whole; ++y) {
        for (int x = lo.x; x <= hi.x; ++x) top = max(top, columnTopAt(ivec2(x, y), contentTop));
    }
    return top;
}

// The farthest distance along the rays (all within spread * s of the axis at distance s, climbing
// at least climb > 0 a voxel) where the cone round them may still be in a column below its top,
// walking the columns the axis crosses and those the cone reaches beside them; at most reach. A walk
// cut short, or a cone wider than a column, gains nothing.
float coneColumnReach(float reach, vec3 axis, float spread, float climb) {
    vec2 local = vec2(frame.cameraVoxel.xy & 127) + frame.cameraFraction.xy; // from the camera column's corner
    ivec2 column = ivec2(floor(local / 128.0));
    vec2 inv = 1.0 / mix(axis.xy, vec2(1e-30), equal(axis.xy, vec2(0.0)));
    vec2 ahead = step(vec2(0.0), axis.xy);
    ivec2 next = ivec2(sign(axis.xy));
    float s = 0.0, safe = 0.0;
    bool whole = true;
    for (int k = 0; k < 40 && s < reach && whole; ++k) {
        vec2 exits = ((vec2(column) + ahead) * 128.0 - local) * inv;
        float leave = min(min(exits.x, exits.y), reach);
        // The cone's stretch in this column of the axis, a voxel wider (a ray's voxel lies up to one
        // behind its point).
        float top = footprintTop(local + axis.xy * s, local + axis.xy * leave, spread * leave + 1.0, whole);
        // The cone's lowest ray is below the top until it has climbed over it.
        float over = (top - frame.cameraFraction.z) / climb;
        safe = mix(safe, max(safe, min(leave, over)), over > s);
        column += exits.x < exits.y ? ivec2(next.x, 0) : ivec2(0, next.y);
        s = leave;
    }
    return whole && s >= reach ? safe : reach;
}

// One step of the cone march from t towards end: 1 when t moved on, or 0 when the box of the
// smallest stride (down to minStride) met something. The leaf at the axis first: if empty, as far
// on as the box round the stretch stays inside it; else boxes of growing or shrinking stride over
// the leaves at their corners. Boxes keep room voxels round the cone against rounding.
int coneStep(inout float t, inout float stride, float end, float room, float minStride, vec3 axis, float spread,
             inout TreePath path) {
    vec3 a = frame.cameraFraction + axis * t;
    ivec3 at = ivec3(floor(a));
    uvec3 u = uvec3(frame.cameraVoxel + at) & 0x7FFFu;
    int level;
    if (findLeaf(u, path, level) == emptyLeaf) {
        vec3 cellMin = vec3(at - ivec3(u & uint((1 << level) - 1)));
        vec3 cellMax = cellMin + float(1 << level);
        // The box's reach grows as spread * end + room; its ends are a and the axis point at end.
        // (A side the box's far end moves away from bounds nothing there.)
        vec3 up = mix(vec3(1e30), (cellMax - room - frame.cameraFraction) / (axis + spread),
                      greaterThan(axis + spread, vec3(0.0)));
        vec3 down = mix(vec3(1e30), (frame.cameraFraction - room - cellMin) / (spread - axis),
                        greaterThan(spread - axis, vec3(0.0)));
        vec3 fromA = min(cellMax - room - a, a - room - cellMin) / spread;
        float far = min(min(min(up.x, up.y), min(up.z, down.x)), min(min(down.y, down.z), min(fromA.x, min(fromA.y, fromA.z))));
        far = min(far * 0.999, end);
        if (far >= t + 1.0) {
            t = far;
            return 1;
        }
    }
    float next = min(t + stride, end);
    vec3 b = frame.cameraFraction + axis * next;
    float reach = spread * next + room;
    ivec3 lo = ivec3(floor(min(a, b) - reach)), hi = ivec3(floor(max(a, b) + reach));
    if (emptyBox(lo, hi, path)) {
        t = next;
        stride *= 2.0;
    } else if (stride > minStride) {
        stride *= 0.5;
    } else {
        return 0;
    }
    return 1;
}

// The room a box keeps round the rays when it proves the sky, in voxels. The voxel a ray is in
// holds a point of the ray (one it enters, at a face, holds those just past it); what the terrain
// program's rays are off from the exact rays, through rounding along their steps and their
// direction's, is hundredths of a voxel at the view distance, the direction's own part bounded
// again by the spread's margin.
const float sharpRoom = 0.25;

void main() {
    ivec2 block = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = ivec2(frame.renderSize);
    ivec2 blocks = (size + rayBlockPixels - 1) / rayBlockPixels;
    if (block.x >= blocks.x || block.y >= blocks.y) return;
    // The rays through the centres of the block's corner pixels bound all its rays.
    vec2 first = vec2(block * rayBlockPixels) + 0.5;
    vec2 last = vec2(min((block + 1) * rayBlockPixels, size)) - 0.5;
    vec3 d0 = pixelDirection(first), d1 = pixelDirection(vec2(last.x, first.y));
    vec3 d2 = pixelDirection(vec2(first.x, last.y)), d3 = pixelDirection(last);
    vec3 axis = normalize(d0 + d1 + d2 + d3);
    // At distance t every ray of the block is within spread * t of the axis.
    float spread = max(max(distance(d0, axis), distance(d1, axis)), max(distance(d2, axis), distance(d3, axis)));
    spread = spread * 1.01 + 1e-4;
    float viewVoxels = frame.viewDistance * 8.0;
    float limit = min(farthestStart, viewVoxels);
    // Rays that all go up are past everything once the lowest of them is over the content top; a
    // cone stopped sooner is still empty, and where the middle ray meets nothing more the rays end
    // on their own soon after.
    float climb = axis.z - spread;
    float rise = max(contentTop - frame.cameraFraction.z, 0.0) / climb;
    if (climb > 0.0) limit = min(limit, rise);
    limit = columnReachOf(limit, 0.0, frame.cameraFraction, axis, contentTop);

    TreePath path = newTreePath();
    float t = 0.0;
    float stride = 4.0;
    int moved = 1;
    for (int i = 0; i < 48 && t < limit && moved > 0; ++i) moved = coneStep(t, stride, limit, 1.0, 1.0, axis, spread, path);
    float skipped = max(t - 1.0, 0.0);

    // No ray goes on past the view distance, nor past where the cone is over everything: the cone
    // found empty that far (a box at least, round the camera voxel) is sky alone. Unless the start
    // met something, the march goes on from there for that alone, up to 24 steps more. Without
    // skipping no block is sky.
    float skyEnd = viewVoxels;
    if (climb > 0.0 && moved > 0) skyEnd = coneColumnReach(min(skyEnd, rise), axis, spread, climb);
    skyEnd = farthestStart > 0.0 && moved > 0 ? max(skyEnd, 1.0) : 0.0;
    vec2 local = vec2(frame.cameraVoxel.xy & 127) + frame.cameraFraction.xy;
    vec2 invXY = 1.0 / mix(axis.xy, vec2(1e-30), equal(axis.xy, vec2(0.0)));
    for (int i = 0; i < 24 && t < skyEnd && moved > 0; ++i) {
        // A cone over the tops of the columns it is in (its lowest ray at either end of the
        // stretch) goes on to where the axis leaves its column (that of a point a little ahead, so
        // that it moves on).
        ivec2 column = ivec2(floor((local + axis.xy * (t + 0.5)) / 128.0));
        vec2 exits = ((vec2(column) + step(vec2(0.0), axis.xy)) * 128.0 - local) * invXY;
        float leave = min(min(exits.x, exits.y), skyEnd);
        bool whole;
        float top = footprintTop(local + axis.xy * t, local + axis.xy * leave, spread * leave + 1.0, whole);
        if (whole && leave > t && frame.cameraFraction.z + min(climb * t, climb * leave) >= top) {
            t = leave;
            continue;
        }
        moved = coneStep(t, stride, skyEnd, sharpRoom, 0.25, axis, spread, path);
    }
    bool sky = moved > 0 && t >= skyEnd && skyEnd > 0.0;
    int steps = 0;
    vec3 p = frame.cameraFraction;
    ivec3 cur = ivec3(floor(p));
    vec3 inv = inverseDirection(axis);
    for (float travelled = 0.0; skipped > 0.0 && steps < maxSteps; ++steps) {
        uvec3 u = uvec3(frame.cameraVoxel + cur) & 0x7FFFu;
        int level;
        findLeaf(u, path, level);
        int face;
        travelled += crossCell(p, cur, face, u, level, axis, inv);
        if (travelled > skipped) break;
    }
    uvec3 from = uvec3(frame.cameraVoxel + ivec3(floor(frame.cameraFraction + axis * skipped))) & 0x7FFFu;
    int level;
    findLeaf(from, path, level);
    RayStart packed = packRayStart(skipped, steps, path);
    if (sky) packed.head.y |= skyBlock;
    rayStarts[block.y * blocks.x + block.x] = packed;
}
