#version 450
// The compact FXAA filter over the combined picture.
layout(location = 0) out vec4 outColor;

layout(set = 0, binding = 0) uniform sampler2D picture;

void main() {
    vec2 texel = 1.0 / vec2(textureSize(picture, 0));
    vec2 uv = gl_FragCoord.xy * texel;
    const vec3 weights = vec3(0.299, 0.587, 0.114);
    float nw = dot(texture(picture, uv + vec2(-1.0, -1.0) * texel).rgb, weights);
    float ne = dot(texture(picture, uv + vec2(1.0, -1.0) * texel).rgb, weights);
    float sw = dot(texture(picture, uv + vec2(-1.0, 1.0) * texel).rgb, weights);
    float se = dot(texture(picture, uv + vec2(1.0, 1.0) * texel).rgb, weights);
    float m = dot(texture(picture, uv).rgb, weights);
    float lumaMin = min(m, min(min(nw, ne), min(sw, se)));
    float lumaMax = max(m, max(max(nw, ne), max(sw, se)));
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 0.0078125);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * texel;
    vec3 a = 0.5 * (texture(picture, uv + dir * (-1.0 / 6.0)).rgb + texture(picture, uv + dir * (1.0 / 6.0)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(picture, uv + dir * -0.5).rgb + texture(picture, uv + dir * 0.5).rgb);
    float lb = dot(b, weights);
    outColor = vec4((lb < lumaMin || lb > lumaMax) ? a : b, 1.0);
}
