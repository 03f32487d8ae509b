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

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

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
    writeonly RayStart rayStarts[];
};

float columnTop(int i) {
    return columnTops[i];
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
    for (int corner = 0; corner < 8; ++corner) {
        ivec3 at = mix(lo, hi, bvec3((corner & 1) != 0, (corner & 2) != 0, (corner & 4) != 0));
        int level;
        uint leaf = findLeaf(uvec3(frame.cameraVoxel + at) & 0x7FFFu, path, level);
        if (leaf != emptyLeaf || (1 << level) < widest) return false;
    }
    return true;
}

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
    float limit = min(farthestStart, frame.viewDistance * 8.0);
    // Rays that all go up are past everything once the lowest of them is over the content top; a
    // cone stopped sooner is still empty, and where the middle ray meets nothing more the rays end
    // on their own soon after.
    float climb = axis.z - spread;
    if (climb > 0.0) limit = min(limit, max(contentTop - frame.cameraFraction.z, 0.0) / climb);
    limit = columnReachOf(limit, 0.0, frame.cameraFraction, axis, contentTop);

    TreePath path = newTreePath();
    float t = 0.0;
    float stride = 4.0;
    for (int i = 0; i < 48 && t < limit; ++i) {
        vec3 a = frame.cameraFraction + axis * t;
        // First the leaf at the axis: if empty, as far on as the box round the stretch stays inside it.
        ivec3 at = ivec3(floor(a));
        uvec3 u = uvec3(frame.cameraVoxel + at) & 0x7FFFu;
        int level;
        if (findLeaf(u, path, level) == emptyLeaf) {
            vec3 cellMin = vec3(at - ivec3(u & uint((1 << level) - 1)));
            vec3 cellMax = cellMin + float(1 << level);
            // The box's reach grows as spread * end + 1; its ends are a and the axis point at end.
            // (A side the box's far end moves away from bounds nothing there.)
            vec3 up = mix(vec3(1e30), (cellMax - 1.0 - frame.cameraFraction) / (axis + spread),
                          greaterThan(axis + spread, vec3(0.0)));
            vec3 down = mix(vec3(1e30), (frame.cameraFraction - 1.0 - cellMin) / (spread - axis),
                            greaterThan(spread - axis, vec3(0.0)));
            vec3 fromA = min(cellMax - 1.0 - a, a - 1.0 - cellMin) / spread;
            float far = min(min(min(up.x, up.y), min(up.z, down.x)), min(min(down.y, down.z), min(fromA.x, min(fromA.y, fromA.z))));
            far = min(far * 0.999, limit);
            if (far >= t + 1.0) {
                t = far;
                continue;
            }
        }
        // Else boxes of growing or shrinking stride over the leaves at their corners.
        float end = min(t + stride, limit);
        vec3 b = frame.cameraFraction + axis * end;
        float reach = spread * end + 1.0; // a voxel more against rounding
        ivec3 lo = ivec3(floor(min(a, b) - reach)), hi = ivec3(floor(max(a, b) + reach));
        if (emptyBox(lo, hi, path)) {
            t = end;
            stride *= 2.0;
        } else if (stride > 1.0) {
            stride *= 0.5;
        } else {
            break;
        }
    }
    float skipped = max(t - 1.0, 0.0);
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
    rayStarts[block.y * blocks.x + block.x] = packRayStart(skipped, steps, path);
}
