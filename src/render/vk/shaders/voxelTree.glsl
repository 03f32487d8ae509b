// Reading the voxel tree and the voxel palette. The includer declares the
// texel buffers `treeNodes` (eight child values per node) and
// `paletteWords` (a texel of two words per record, see recordOf) first;
// include after world.glsl.

// The palette's records.
uint paletteLength() {
    return uint(textureSize(paletteWords));
}

const uint leafBit = 0x80000000u;
const uint emptyLeaf = 0x80000000u;
const int maxSteps = 256;

// The nodes the last descent passed at levels 10, 7, 5 and 3, the voxel it
// was for and the leaf it found: the next descent, for a voxel nearby,
// resumes from the deepest of them whose cell holds its voxel instead of
// from the root, or takes the leaf again when its cell holds the voxel.
struct TreePath {
    uvec3 voxel; // no voxel of the tree before any descent: the first one starts at the root
    uint n10, n7, n5, n3;
    uint leaf;
    int leafLevel; // -1 before any descent
};

TreePath newTreePath() {
    return TreePath(uvec3(0xFFFFFFFFu), 0u, 0u, 0u, 0u, emptyLeaf, -1);
}

// The leaf holding voxel u and the level of its cell; a child value that
// names no node of the buffer, or a node below the voxel level, reads as empty.
// A voxel outside the last leaf's cell differs from the last voxel at a level
// not below that leaf's, so the last descent passed the node of each level
// above that: the path needs no record of how deep it went.
uint findLeaf(uvec3 u, inout TreePath path, out int level) {
    uint nodeCount = uint(textureSize(treeNodes)) / 8u;
    uvec3 diff = u ^ path.voxel;
    int high = findMSB(diff.x | diff.y | diff.z); // -1 for the same voxel
    // No early return: the software driver runs the rest for the group's pixels anyway, and merges
    // every value a return would leave behind under one more mask.
    if (high >= path.leafLevel) {
        uint node = high < 3 ? path.n3 : (high < 5 ? path.n5 : (high < 7 ? path.n7 : (high < 10 ? path.n10 : 0u)));
        int at = high < 3 ? 3 : (high < 5 ? 5 : (high < 7 ? 7 : (high < 10 ? 10 : 15)));
        path.voxel = u;
        // Down from a level above 0 a descent ends at level 1 at the latest.
        uint value = emptyLeaf;
        for (; at > 0;) {
            path.n10 = at == 10 ? node : path.n10;
            path.n7 = at == 7 ? node : path.n7;
            path.n5 = at == 5 ? node : path.n5;
            path.n3 = at == 3 ? node : path.n3;
            uint shift = uint(at - 1);
            uint child = ((u.x >> shift) & 1u) | (((u.y >> shift) & 1u) << 1u) | (((u.z >> shift) & 1u) << 2u);
            value = texelFetch(treeNodes, int(node * 8u + child)).r;
            bool empty = (value & leafBit) == 0u && (value >= nodeCount || at == 1);
            --at;
            if ((value & leafBit) != 0u || empty) {
                value = empty ? emptyLeaf : value;
                break;
            }
            node = value;
        }
        path.leaf = value;
        path.leafLevel = at;
    }
    level = path.leafLevel;
    return path.leaf;
}

// Which of x, y and z an axis number names.
bvec3 axisMask(int axis) {
    return equal(ivec3(axis), ivec3(0, 1, 2));
}

// The reciprocal of a direction for crossCell, its zero components replaced by a tiny value first.
vec3 inverseDirection(vec3 dir) {
    return 1.0 / mix(dir, vec3(1e-20), equal(dir, vec3(0.0)));
}

// Crosses the cell of the given level that holds voxel cur (u in tree
// coordinates) from p along dir (inv its reciprocal, dir's zeros replaced):
// the distance to the exit; p becomes the exit point on the face crossed,
// cur the voxel beyond it, axis the face's axis.
float crossCell(inout vec3 p, inout ivec3 cur, out int axis, uvec3 u, int level, vec3 dir, vec3 inv) {
    int size = 1 << level;
    ivec3 cellMin = cur - ivec3(u & uint(size - 1));
    ivec3 cellMax = cellMin + size;
    bvec3 forward = greaterThan(dir, vec3(0.0));
    vec3 bound = mix(vec3(cellMin), vec3(cellMax), forward);
    vec3 t = (bound - p) * inv;
    t = mix(t, vec3(1e30), equal(dir, vec3(0.0)));
    axis = t.x <= t.y && t.x <= t.z ? 0 : (t.y <= t.z ? 1 : 2);
    // Per-axis selects instead of indexing by axis: the software driver indexes a vector by a
    // varying number through memory, one pixel at a time.
    bvec3 crossed = axisMask(axis);
    float step = max(min(t.x, min(t.y, t.z)), 0.0);
    p += dir * step;
    ivec3 next = clamp(ivec3(floor(p)), cellMin, cellMax - 1);
    cur = mix(next, mix(cellMin - 1, cellMax, forward), crossed);
    p = mix(p, bound, crossed);
    return step;
}

// Where a terrain ray starts: the voxels and the cells of empty space it
// skips, one for each block of pixels.
#include "rayBlocks.glsl"
// A block's start in two texels: the distance, the steps it counts as spent and the tree path of
// the voxel where the block's middle ray starts. The block's rays start close by, so their first
// descents resume from that path instead of from the root (the leaves found are the same).
struct RayStart {
    uvec4 head; // distance, steps | leafLevel + 1 << 13 | voxel.z << 17, voxel.x | voxel.y << 15, leaf
    uvec4 nodes; // n10, n7, n5, n3
};

RayStart packRayStart(float distance, int steps, TreePath path) {
    uint levels = uint(steps) | (uint(path.leafLevel + 1) << 13u) | (path.voxel.z << 17u);
    return RayStart(uvec4(floatBitsToUint(distance), levels, path.voxel.x | (path.voxel.y << 15u), path.leaf),
                    uvec4(path.n10, path.n7, path.n5, path.n3));
}

TreePath unpackRayStart(RayStart start, out float distance, out int steps) {
    distance = uintBitsToFloat(start.head.x);
    steps = int(start.head.y & 511u);
    TreePath path;
    path.leafLevel = int((start.head.y >> 13u) & 15u) - 1;
    // A start with no descent (none written yet) names no voxel: its rays start at the root.
    path.voxel = path.leafLevel < 0 ? uvec3(0xFFFFFFFFu)
                                    : uvec3(start.head.z & 0x7FFFu, start.head.z >> 15u, start.head.y >> 17u);
    path.leaf = start.head.w;
    path.n10 = start.nodes.x;
    path.n7 = start.nodes.y;
    path.n5 = start.nodes.z;
    path.n3 = start.nodes.w;
    return path;
}

// The side of the grid of columns of 128 x 128 voxels round the camera's column (the middle one)
// whose content tops, heights from the camera voxel's corner, lie ahead of the starts.
const int columnGrid = 64;
// The same at a finer grain for the sun's rays: a grid of columns of fineColumn x fineColumn voxels
// round the camera's cell of 128 voxels, heights from that cell's corner, after the coarse grid.
const int fineColumn = 16, fineGrid = 256;

// The palette record of a leaf at the current time; none (-1) for empty
// space or a record past the palette.
int recordOf(uint leaf) {
    // Selects, no early returns (see findLeaf).
    uint records = paletteLength();
    uint first = leaf & 0x00FFFFFFu;
    uint frames = (leaf >> 28u) & 7u;
    // The ticks over the first record's frame duration (at least 1), by the multiplier and the two
    // shifts its texel holds: exact for every tick count, where the software driver divides one
    // pixel at a time. (A record past the palette reads the last one's, never past the buffer.)
    uvec2 divisor = texelFetch(paletteWords, int(min(first, max(records, 1u) - 1u))).xy;
    uint high, low;
    umulExtended(frame.ticks, divisor.x, high, low);
    uint elapsed = (high + ((frame.ticks - high) >> (divisor.y & 255u))) >> (divisor.y >> 8u);
    uint record = frames == 0u ? first : first + (elapsed & ((1u << frames) - 1u));
    return leaf == emptyLeaf || first >= records || record >= records ? -1 : int(record);
}
