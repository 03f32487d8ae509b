#version 450
#extension GL_GOOGLE_include_directive : require
// One instance per particle pool slot, the 36 indices of the unit cube. A
// slot whose end time has passed (or a free one) collapses to one point.
// The centre moves from the emission point with its velocity (blocks per
// 100 ms) and acceleration; size and colour go from start to end over the
// particle's life.
#include "world.glsl"

struct Particle {
    vec4 position;
    vec4 velocity;
    vec4 acceleration;
    vec4 startSize;
    vec4 endSize;
    vec4 startColor;
    vec4 endColor;
    ivec3 origin;
    uint startTime;
    uint endTime;
    uint reserved[3];
};

layout(std430, set = 1, binding = 0) readonly buffer Pool {
    Particle particles[];
} pool;

layout(location = 0) out vec4 outColor;

const vec3 corners[8] = vec3[](vec3(-1, 1, -1), vec3(-1, -1, -1), vec3(1, -1, -1), vec3(1, 1, -1), vec3(-1, -1, 1),
                               vec3(-1, 1, 1), vec3(1, -1, 1), vec3(1, 1, 1));

void main() {
    Particle p = pool.particles[gl_InstanceIndex];
    // Signed: the tick may lie a little before a particle stamped later in the same frame.
    int sinceStart = int(frame.ticks - p.startTime);
    int untilEnd = int(p.endTime - frame.ticks);
    if (untilEnd <= 0 || p.endTime == p.startTime) {
        outColor = vec4(0.0);
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
        return;
    }
    float t = float(max(sinceStart, 0));
    float f = t / float(p.endTime - p.startTime);
    outColor = mix(p.startColor, p.endColor, f);
    vec3 halfSize = mix(p.startSize.xyz, p.endSize.xyz, f);
    float tau = t * 0.01;
    vec3 centre = (vec3(p.origin - frame.cameraVoxel) + (p.position.xyz * 8.0 - frame.cameraFraction)) * 0.125 +
                  p.velocity.xyz * tau + p.acceleration.xyz * (tau * t * 0.005);
    vec3 vertex = corners[gl_VertexIndex] * halfSize + centre;
    gl_Position = frame.projection * frame.view * vec4(vertex, 1.0);
}
