#version 450
// One quad over the whole framebuffer.
layout(location = 0) out vec2 clipPosition;

const vec2 corners[6] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));

void main() {
    clipPosition = corners[gl_VertexIndex];
    gl_Position = vec4(clipPosition, 0.0, 1.0);
}
