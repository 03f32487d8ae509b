#version 450
#extension GL_GOOGLE_include_directive : require
// Adds the point lights of the pool to the light image of every surface
// pixel: colour × 30 / distance² (in voxels) within the light's reach,
// weighted by how squarely the surface faces the light.
#include "world.glsl"

layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;

layout(push_constant) uniform Count {
    uint lightCount;
} pushed;

struct Light {
    ivec3 position;
    int reach;
    vec3 color;
    float variance;
};
layout(std430, set = 1, binding = 0) readonly buffer Lights {
    Light lights[];
};
layout(set = 2, binding = 0, rgba32f) uniform readonly image2D imageA;
layout(set = 2, binding = 1, rgba32f) uniform readonly image2D imageB;
layout(set = 3, binding = 0, rgba32f) uniform image2D lightImage;

void main() {
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    if (pixel.x >= int(frame.renderSize.x) || pixel.y >= int(frame.renderSize.y)) return;
    vec4 a = imageLoad(imageA, pixel);
    if (a.w == 0.0) return; // the sky
    vec3 normal = a.xyz;
    vec3 surface = imageLoad(imageB, pixel).xyz * 8.0 + frame.cameraFraction;
    uint count = min(pushed.lightCount, uint(lights.length()));
    vec3 sum = vec3(0.0);
    for (uint i = 0u; i < count; ++i) {
        Light light = lights[i];
        if (light.reach <= 0) continue;
        vec3 toLight = vec3(light.position - frame.cameraVoxel) + 0.5 - surface;
        float distance2 = dot(toLight, toLight);
        if (distance2 > float(light.reach) * float(light.reach)) continue;
        float facing = max(dot(normal, toLight * inversesqrt(max(distance2, 1e-6))), 0.0);
        sum += light.color * 30.0 / max(distance2, 1.0) * facing;
    }
    if (sum == vec3(0.0)) return;
    vec4 light = imageLoad(lightImage, pixel);
    imageStore(lightImage, pixel, vec4(light.rgb + sum, light.a));
}
