#version 450
// One quad over the whole window.
const vec2 corners[6] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));

void main() {
    gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}
