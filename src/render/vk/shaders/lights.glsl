// What the lighting programs share: the light record, the scope record, the
// cluster buffer's layout and the depth slices of the 16 x 16-pixel tiles.
// Include after world.glsl.

struct Light {
    ivec3 position; // voxels
    int reach;      // blocks
    vec3 color;
    float variance;
};

// (first tile x, first tile y, first slice, slot) and
// (last tile x, last tile y, last slice, 1 when the light is at the camera's voxel).
struct Scope {
    uvec4 first;
    uvec4 last;
};

// The records as their readers fetch them from texel buffers: a light as
// two RGBA32UI texels, a scope as two.
Light lightAt(usamplerBuffer records, uint slot) {
    uvec4 a = texelFetch(records, int(slot * 2u));
    uvec4 b = texelFetch(records, int(slot * 2u + 1u));
    return Light(ivec3(a.xyz), int(a.w), uintBitsToFloat(b.xyz), uintBitsToFloat(b.w));
}

uint recordCount(usamplerBuffer records) {
    return uint(textureSize(records)) / 2u;
}

Scope scopeAt(usamplerBuffer records, uint i) {
    return Scope(texelFetch(records, int(i * 2u)), texelFetch(records, int(i * 2u + 1u)));
}

const uint depthSlices = 48u;
// Entries of the per-cluster light lists that are ever written or read.
const uint maxListEntries = 64000000u;

// The linear index of an invocation of a dispatch of one-row groups that
// may be spread over a second dimension.
uint linearInvocation() {
    return gl_GlobalInvocationID.x + gl_GlobalInvocationID.y * gl_NumWorkGroups.x * gl_WorkGroupSize.x;
}

uint clusterCount() {
    return frame.lightTiles.x * frame.lightTiles.y * depthSlices;
}

// The depth slice of a view depth z (blocks): logarithmic from 0.1 to the
// view distance.
uint depthSlice(float z) {
    float far = max(frame.viewDistance, 0.2);
    float s = floor((log(max(z, 0.1)) - log(0.1)) / (log(far) - log(0.1)) * float(depthSlices));
    return uint(clamp(s, 0.0, float(depthSlices - 1u)));
}

uint clusterIndex(uvec2 tile, uint slice) {
    return (tile.x * frame.lightTiles.y + tile.y) * depthSlices + slice;
}

// A light's centre relative to the camera, in blocks.
vec3 lightCentre(Light light) {
    return (vec3(light.position - frame.cameraVoxel) + 0.5 - frame.cameraFraction) * 0.125;
}

bool isAtCamera(Light light) {
    return light.position == frame.cameraVoxel;
}
