#version 450
// A voxel model, marched voxel by voxel from the box face the fragment lies
// on until a voxel with alpha is hit; fragments whose ray leaves the box are
// discarded. Writes the colour, the normal, the hit position relative to the
// eye and the light of the sun and the ambient.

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

layout(location = 0) in vec3 inCorner;
layout(location = 1) in vec4 inClip;
layout(location = 2) flat in vec3 inNormal;
layout(location = 3) flat in uint inInstance;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec4 outPosition;
layout(location = 3) out vec4 outLight;

vec3 srgbToLinear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), greaterThan(c, vec3(0.04045)));
}

void main() {
    mat4 modelMatrix = placed.instances[inInstance].modelMatrix;
    vec3 size = vec3(model.size);
    vec4 far = placed.instances[inInstance].inverseProjectionViewModel * vec4(inClip.xy / inClip.w, 1.0, 1.0);
    vec3 d = normalize(far.xyz);
    vec3 p = inCorner + d * 0.0001;
    vec3 n = inNormal;
    // A ray crosses at most every voxel layer of the three axes once.
    int steps = model.size.x + model.size.y + model.size.z + 3;
    uint hit = 0u;
    bool found = false;
    for (int i = 0; i < steps; ++i) {
        if (any(lessThan(p, vec3(0.0))) || any(greaterThanEqual(p, size))) break;
        ivec3 v = ivec3(min(floor(max(p, vec3(0.0))), size - 1.0));
        uint voxel = model.voxels[(v.z * model.size.y + v.y) * model.size.x + v.x];
        if ((voxel & 0xFFu) != 0u) {
            hit = voxel;
            found = true;
            break;
        }
        vec3 f = fract(p);
        vec3 ad = abs(d);
        vec3 t = vec3(d.x > 0.0 ? (1.0 - f.x) / ad.x : f.x / ad.x, d.y > 0.0 ? (1.0 - f.y) / ad.y : f.y / ad.y,
                      d.z > 0.0 ? (1.0 - f.z) / ad.z : f.z / ad.z);
        float step = t.x;
        n = vec3(-sign(d.x), 0.0, 0.0);
        if (t.y < step) {
            step = t.y;
            n = vec3(0.0, -sign(d.y), 0.0);
        }
        if (t.z < step) {
            step = t.z;
            n = vec3(0.0, 0.0, -sign(d.z));
        }
        p += d * (step + 0.0001);
    }
    if (!found) discard;

    vec4 q = modelMatrix * vec4(p / 8.0, 1.0);
    vec4 clip = frame.projection * frame.view * q;
    gl_FragDepth = clip.z / clip.w;

    vec4 bytes = vec4((hit >> 24) & 0xFFu, (hit >> 16) & 0xFFu, (hit >> 8) & 0xFFu, hit & 0xFFu) / 255.0;
    outColor = vec4(srgbToLinear(bytes.rgb), bytes.a);
    vec3 normal = normalize(mat3(modelMatrix) * n);
    outNormal = vec4(normal, 1.0);
    outPosition = vec4(q.xyz, 0.0);
    vec3 sun = normalize((frame.skyTransform * vec4(0.0, 1.0, 0.0, 0.0)).xyz);
    float k = clamp(1.0 - max(0.0, -(q.z + frame.altitude)) * 0.03125, 0.0, 1.0);
    vec3 light = frame.ambientColor * (max(0.0, dot(normal, sun)) * k + 0.5 * k);
    outLight = vec4(max(light, vec3(0.002, 0.002, 0.01)), 1.0);
}
