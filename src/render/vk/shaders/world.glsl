// The frame uniforms shared by the world programs (496 bytes).
layout(std140, set = 0, binding = 0) uniform Frame {
    mat4 projection;
    mat4 view;
    mat4 inverseViewProjection;
    mat4 skyTransform;
    mat4 inverseSkyTransform;
    mat4 displayMatrix;
    vec3 ambientColor;
    ivec3 cameraVoxel;
    vec3 cameraFraction;
    uvec2 lightTiles;
    uvec2 renderSize;
    float solarAngle;
    float fogStart;
    float altitude;
    float viewDistance;
    float cloudCover;
    uint ticks;
    uint featureBits;
    float displayLevel1;
    float displayLevel2;
} frame;

const uint featureAmbientOcclusion = 1u;
const uint featureShadows = 2u;
const uint featureSpecular = 4u;
const uint featureLevel1 = 8u;
const uint featureLevel2 = 16u;

uint hash32(uint x) {
    x += x << 10u;
    x ^= x >> 6u;
    x += x << 3u;
    x ^= x >> 11u;
    x += x << 15u;
    return x;
}

// A value in [-1, 1) from a hash.
float hashToSigned(uint h) {
    return 2.0 * (uintBitsToFloat((h & 0x007FFFFFu) | 0x3F800000u) - 1.0) - 1.0;
}

// A colour word R << 24 | G << 16 | B << 8 | A as four values in [0, 1].
vec4 unpackWord(uint word) {
    return vec4(float((word >> 24u) & 255u), float((word >> 16u) & 255u), float((word >> 8u) & 255u),
                float(word & 255u)) / 255.0;
}
