#version 450
// A voxel model's box: 36 vertices, the two triangles of each face in the
// order -z, -x, +x, +z, +y, -y, wound counter-clockwise seen from outside.
// The box spans the model's size in voxels, 1/8 block each; one instance
// per placement of the model.

layout(std140, set = 0, binding = 0) uniform Frame {
    mat4 projection;
    mat4 view;
    mat4 inverseProjectionView;
    mat4 skyTransform;
    mat4 inverseSkyTransform;
    mat4 displayMatrix;
    vec3 ambientColor;
    ivec3 cameraVoxel;
    vec3 cameraFraction;
    uvec2 lightTiles;
    uvec2 renderSize;
    float solarAngle;
    float viewDistanceInner;
    float altitude;
    float viewDistance;
    float cloudCover;
    uint ticks;
    uint features;
    float displayLevel1;
    float displayLevel2;
} frame;

layout(std430, set = 1, binding = 0) readonly buffer Voxels {
    ivec3 size;
    int reserved;
    uint voxels[];
} model;

// One record per model drawn; the draw's first instance is its model's first record.
struct Instance {
    mat4 modelMatrix;
    mat4 inverseProjectionViewModel;
};

layout(std430, set = 2, binding = 0) readonly buffer Instances {
    Instance instances[];
} placed;

layout(location = 0) out vec3 outCorner; // in voxels
layout(location = 1) out vec4 outClip;
layout(location = 2) flat out vec3 outNormal;
layout(location = 3) flat out uint outInstance;

const uint corners[36] = uint[](2u, 3u, 1u, 2u, 1u, 0u, 4u, 6u, 2u, 4u, 2u, 0u, 1u, 3u, 7u, 1u, 7u, 5u,
                                4u, 5u, 7u, 4u, 7u, 6u, 2u, 6u, 7u, 2u, 7u, 3u, 1u, 5u, 4u, 1u, 4u, 0u);
const vec3 normals[6] = vec3[](vec3(0, 0, -1), vec3(-1, 0, 0), vec3(1, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0),
                               vec3(0, -1, 0));

void main() {
    uint corner = corners[gl_VertexIndex];
    vec3 unit = vec3(corner & 1u, (corner >> 1) & 1u, (corner >> 2) & 1u);
    vec3 voxels = unit * vec3(model.size);
    outCorner = voxels;
    outClip = frame.projection * frame.view * placed.instances[gl_InstanceIndex].modelMatrix * vec4(voxels / 8.0, 1.0);
    outNormal = normals[gl_VertexIndex / 6];
    outInstance = uint(gl_InstanceIndex);
    gl_Position = outClip;
}
