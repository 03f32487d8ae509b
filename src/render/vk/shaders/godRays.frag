#version 450
#extension GL_GOOGLE_include_directive : require
// The god rays' samples past the combine pass's own, at a fraction of the
// window's resolution: away from the pixel the radial blur varies slowly.
layout(location = 0) out vec4 outRays;

#include "combine.glsl"

layout(set = 1, binding = 0) uniform sampler2D extraImage;
// The box round the glow's texels that are not black (glowBox.comp): (width - first x,
// height - first y, last x + 1, last y + 1), all 0 for a black glow.
layout(set = 1, binding = 1) uniform usamplerBuffer glowBox;

// Whether a filtered, repeating sample of the glow at `position` may read a texel of the box
// [first, last]: whether the first of its two texels along each axis lies within the box widened
// by a texel either side (against rounding in the driver's texel coordinates), wrapped round the
// image. Far outside the image the answer is yes.
bool mayReadBox(vec2 position, vec2 size, vec2 first, vec2 span) {
    vec2 texel = floor(position * size - 0.5);
    vec2 offset = texel - (first - 2.0);
    offset -= size * floor(offset / size); // within [0, size) up to rounding
    bvec2 inside = lessThanEqual(offset, span + 3.0);
    return all(inside) || any(greaterThan(abs(texel), vec2(1e6)));
}

// godRaySum's samples `first` to `last` - 1, leaving out those that can read only black texels: each
// of those would add exactly nothing.
vec3 godRaySumWithin(uvec4 box, vec2 uv, vec2 sunScreen, int samples, int first, int last) {
    vec2 size = vec2(textureSize(extraImage, 0));
    vec2 boxFirst = size - vec2(box.xy);
    vec2 boxSpan = vec2(box.zw) - 1.0 - boxFirst;
    // No lit texel at all: no sample to take (the same for every pixel).
    int end = box.z == 0u ? first : last;
    vec2 step = (uv - sunScreen) / float(samples);
    float decay = pow(0.0750606, 1.0 / float(samples));
    float weight = first == 0 ? 1.0 : pow(decay, float(first));
    vec2 position = first == 0 ? uv : uv - step * float(first);
    vec3 sum = vec3(0.0);
    for (int i = first; i < end; ++i) {
        if (mayReadBox(position, size, boxFirst, boxSpan)) sum += texture(extraImage, position).rgb * 0.4 * weight;
        weight *= decay;
        position -= step;
    }
    return sum;
}

void main() {
    vec2 uv = gl_FragCoord.xy / combine.godRaySize;
    const int samples = clamp(godRaySamples, 0, 100);
    const int first = clamp(godRayDirect, 0, samples);
    vec3 sum = samples > first
                   ? godRaySumWithin(texelFetch(glowBox, 0), uv, sunOnScreen(), samples, first, samples)
                   : vec3(0.0);
    outRays = vec4(sum, 1.0);
}
