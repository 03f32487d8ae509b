// Reading the voxel tree and the voxel palette. The includer declares the
// buffers `nodes` (eight child values per node) and `palette` (five words
// per record) first; include after world.glsl.

const uint leafBit = 0x80000000u;
const uint emptyLeaf = 0x80000000u;
const int maxSteps = 256;

// The leaf holding voxel u and the level of its cell; a child value that
// names no node of the buffer, or a node below the voxel level, reads as empty.
uint findLeaf(uvec3 u, out int level) {
    uint nodeCount = uint(nodes.length()) / 8u;
    uint node = 0u;
    for (level = 15; level > 0; --level) {
        uint shift = uint(level - 1);
        uint child = ((u.x >> shift) & 1u) | (((u.y >> shift) & 1u) << 1u) | (((u.z >> shift) & 1u) << 2u);
        uint value = nodes[node * 8u + child];
        if ((value & leafBit) != 0u) {
            level -= 1;
            return value;
        }
        if (value >= nodeCount || level == 1) {
            level -= 1;
            return emptyLeaf;
        }
        node = value;
    }
    level = 0;
    return emptyLeaf;
}

// The palette record of a leaf at the current time; none (-1) for empty
// space or a record past the palette.
int recordOf(uint leaf) {
    if (leaf == emptyLeaf) return -1;
    uint records = uint(palette.length()) / 5u;
    uint first = leaf & 0x00FFFFFFu;
    if (first >= records) return -1;
    uint frames = (leaf >> 28u) & 7u;
    uint duration = max(palette[first * 5u + 4u], 1u);
    uint record = first + ((frame.ticks / duration) & ((1u << frames) - 1u));
    return record < records ? int(record) : -1;
}

vec3 srgbToLinear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), greaterThan(c, vec3(0.04045)));
}
