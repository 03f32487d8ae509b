#version 450
// The material's texel times the colour; a material with a fixed colour
// (bit 0 of its flags) keeps its own colour and takes only the alpha.

layout(set = 0, binding = 0) uniform sampler2D image;
layout(set = 0, binding = 5) uniform Metadata {
    int width;
    int height;
    uint flags;
} metadata;

layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 outColor;

void main() {
    vec4 tint = (metadata.flags & 1u) != 0u ? vec4(1.0, 1.0, 1.0, color.a) : color;
    outColor = texture(image, texCoord) * tint;
}
