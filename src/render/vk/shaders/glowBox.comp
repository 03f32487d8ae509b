#version 450
// The box round the texels of the sun's glow that are not black, for the
// god-ray pass: a sample whose texels all lie outside it reads nothing, so
// that pass leaves such samples out (all of them when the glow is black, as
// when the sun is far from the view). Each invocation walks a column of 16
// texels; neighbouring invocations take neighbouring columns.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D glow;
// Zeroed before the pass; (width - first x, height - first y, last x + 1, last y + 1) after it.
// Then two draws' indirect commands, (0, 1, 0, 0) and (6, 1, 0, 0) before the pass: a lit texel
// swaps their vertex counts.
layout(std430, set = 0, binding = 1) buffer Box {
    uint box[4];
    uint draws[8];
};

const int rowsPerInvocation = 16;

void main() {
    ivec2 size = textureSize(glow, 0);
    uint index = gl_GlobalInvocationID.x + gl_GlobalInvocationID.y * gl_NumWorkGroups.x * gl_WorkGroupSize.x;
    int x = int(index % uint(size.x));
    int firstY = int(index / uint(size.x)) * rowsPerInvocation;
    int endY = min(firstY + rowsPerInvocation, size.y);
    int first = size.y, last = -1;
    for (int y = firstY; y < endY; ++y) {
        bool lit = texelFetch(glow, ivec2(x, y), 0).rgb != vec3(0.0);
        first = lit ? min(first, y) : first;
        last = lit ? y : last;
    }
    if (last < 0) return;
    atomicMax(box[0], uint(size.x - x));
    atomicMax(box[1], uint(size.y - first));
    atomicMax(box[2], uint(x + 1));
    atomicMax(box[3], uint(last + 1));
    draws[0] = 6u;
    draws[4] = 0u;
}
