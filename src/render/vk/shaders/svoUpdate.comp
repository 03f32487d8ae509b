#version 450
// Applies queued node writes to the voxel tree: invocation k of a dispatch
// writes update record first + k, when it is below the record count and its
// node lies inside the bound window of the node buffer, which starts at node
// base.

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant) uniform Range {
    uint first;
    uint count;
    uint base;
} range;

layout(std430, set = 0, binding = 0) buffer Tree {
    uint nodes[]; // eight child values per node
};

struct Update {
    uint index;
    uint children[8];
};

layout(std430, set = 1, binding = 0) readonly buffer Updates {
    Update updates[];
};

void main() {
    uint k = range.first + gl_GlobalInvocationID.x;
    if (k >= range.count) return;
    uint node = updates[k].index - range.base; // nodes below the window wrap past its end
    if (node >= uint(nodes.length()) / 8u) return;
    uint base = node * 8u;
    for (uint i = 0u; i < 8u; ++i) nodes[base + i] = updates[k].children[i];
}
