#version 450
#extension GL_GOOGLE_include_directive : require
// Composes the world images into the window picture: the colour lit by the
// light image, fogged into the sky colour, tone-mapped, with god rays from
// the sun's glow and the particles over everything.
layout(location = 0) out vec4 outColor;

#include "combine.glsl"

layout(set = 1, binding = 0) uniform sampler2D colorImage;
layout(set = 1, binding = 1) uniform sampler2D lightImage;
layout(set = 1, binding = 2) uniform sampler2D particleImage;
layout(set = 1, binding = 3) uniform sampler2D imageA;
layout(set = 1, binding = 4) uniform sampler2D imageB;
layout(set = 1, binding = 5) uniform sampler2D extraImage;
layout(set = 1, binding = 6) uniform sampler2D godRayImage;
// The box round the glow's texels that are not black (glowBox.comp): its third word 0 for a black glow.
layout(set = 1, binding = 7) uniform usamplerBuffer glowBox;
// Whether the particle target is read: not in a frame that draws no particles (the target is clear).
layout(constant_id = 3) const bool particles = true;
// Whether the glow may be lit: a pipeline drawn only where the whole glow is black (its box empty)
// takes no god-ray sample at all, each of which would add exactly nothing.
layout(constant_id = 4) const bool glowMayBeLit = true;

float filmic(float x) {
    return (x * (0.15 * x + 0.05) + 0.004) / (x * (0.15 * x + 0.5) + 0.06) - 0.0666667;
}

vec3 toneMap(vec3 c) {
    return vec3(filmic(c.r), filmic(c.g), filmic(c.b)) * 1.3790643;
}

void main() {
    vec2 uv = gl_FragCoord.xy / combine.windowSize;
    vec4 color = texture(colorImage, uv);
    vec4 light = texture(lightImage, uv);
    vec4 rgb;
    if (viewMode == 0) {
        vec3 p = texture(imageB, uv).xyz;
        float h = length(p) - (combine.horizontalDistance - 16.0);
        float v = abs(p.z) - (combine.verticalDistance - 16.0);
        float fog = max(clamp(exp(0.2 * h) - 1.0, 0.0, 1.0), clamp(exp(0.2 * v) - 1.0, 0.0, 1.0));
        vec4 c = color * light;
        c.rgb = mix(c.rgb, combine.skyColor, fog);
        rgb = vec4(toneMap(max(c.rgb, vec3(0.0))) * color.a, c.a);

        const int samples = glowMayBeLit ? clamp(godRaySamples, 0, 100) : 0;
        if (samples > 0) {
            const int direct = clamp(godRayDirect, 0, samples);
            vec3 sum = godRaySum(extraImage, uv, sunOnScreen(), samples, 0, direct);
            // The god-ray target is black with the glow (its sample left out where no pixel of the
            // group needs it).
            if (direct < samples && texelFetch(glowBox, 0).z != 0u) sum += texture(godRayImage, uv).rgb;
            rgb.rgb += sum * 0.1;
        }
        if (particles) {
            vec4 particle = texture(particleImage, uv);
            rgb.rgb = particle.rgb * particle.a + rgb.rgb * (1.0 - particle.a);
        }
    } else if (viewMode == 1) {
        rgb = vec4(color.rgb * color.a, 1.0);
    } else if (viewMode == 2) {
        rgb = vec4((texture(imageA, uv).xyz + 1.0) * 0.5 * color.a, 1.0);
    } else if (viewMode == 3) {
        rgb = vec4(vec3(texture(imageB, uv).a * color.a), 1.0);
    } else if (viewMode == 4) {
        rgb = vec4(toneMap(max(light.rgb, vec3(0.0))) * color.a, 1.0);
    } else {
        rgb = vec4(0.0);
    }
    // Within the bytes' range also where the target holds floats (the anti-alias pass's input).
    outColor = vec4(clamp(rgb.rgb, 0.0, 1.0), 1.0);
}
