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

// The samples from `first` to `last` - 1 that may read the box [first, first + span] (texel
// coordinates), widened by two texels more than mayReadBox's: along each axis sample i's texel
// coordinate, t0 - i * ts, lies within it over a range of i. All of them where the way leaves the
// image or runs close to its edge, where reads wrap round it.
ivec2 samplesNearBox(vec2 uv, vec2 step, vec2 size, vec2 first, vec2 span, int from, int to) {
    vec2 t0 = uv * size - 0.5;
    vec2 ts = step * size;
    vec2 tFrom = t0 - ts * float(from), tTo = t0 - ts * float(to - 1);
    bool within = all(greaterThanEqual(min(tFrom, tTo), vec2(1.0))) && all(lessThanEqual(max(tFrom, tTo), size - 3.0));
    if (!within) return ivec2(from, to);
    vec2 lo = first - 4.0, hi = first + span + 4.0;
    // Along an axis the way hardly moves on: all samples or none.
    bvec2 still = lessThan(abs(ts), vec2(1e-4));
    vec2 safe = mix(ts, vec2(1.0), still);
    vec2 a = (t0 - hi) / safe, b = (t0 - lo) / safe;
    bvec2 inside = bvec2(t0.x >= lo.x && t0.x <= hi.x, t0.y >= lo.y && t0.y <= hi.y);
    vec2 stillLow = mix(vec2(1e9), vec2(-1e9), inside);
    vec2 low = mix(min(a, b), stillLow, still), high = mix(max(a, b), -stillLow, still);
    float start = clamp(floor(max(low.x, low.y)), float(from), float(to));
    float end = clamp(ceil(min(high.x, high.y)) + 1.0, start, float(to));
    return ivec2(start, end);
}

// godRaySum's samples `first` to `last` - 1, leaving out those that can read only black texels: each
// of those would add exactly nothing.
vec3 godRaySumWithin(uvec4 box, vec2 uv, vec2 sunScreen, int samples, int first, int last) {
    vec2 size = vec2(textureSize(extraImage, 0));
    vec2 boxFirst = size - vec2(box.xy);
    vec2 boxSpan = vec2(box.zw) - 1.0 - boxFirst;
    vec2 step = (uv - sunScreen) / float(samples);
    // No lit texel at all: no sample to take (the same for every pixel).
    ivec2 range = box.z == 0u ? ivec2(first) : samplesNearBox(uv, step, size, boxFirst, boxSpan, first, last);
    float decay = pow(0.0750606, 1.0 / float(samples));
    float weight = range.x == 0 ? 1.0 : pow(decay, float(range.x));
    vec2 position = range.x == 0 ? uv : uv - step * float(range.x);
    vec3 sum = vec3(0.0);
    for (int i = range.x; i < range.y; ++i) {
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
