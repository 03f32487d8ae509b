#version 450
#extension GL_GOOGLE_include_directive : require
// The god rays' samples past the combine pass's own, at a fraction of the
// window's resolution: away from the pixel the radial blur varies slowly.
layout(location = 0) out vec4 outRays;

#include "combine.glsl"

layout(set = 1, binding = 0) uniform sampler2D extraImage;

void main() {
    vec2 uv = gl_FragCoord.xy / combine.godRaySize;
    const int samples = clamp(godRaySamples, 0, 100);
    const int first = clamp(godRayDirect, 0, samples);
    vec3 sum = samples > first ? godRaySum(extraImage, uv, sunOnScreen(), samples, first, samples) : vec3(0.0);
    outRays = vec4(sum, 1.0);
}
