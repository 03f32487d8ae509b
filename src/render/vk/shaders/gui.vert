#version 450
// One GUI rectangle: the unit square's six corners from the vertex index,
// placed by the rectangle's matrix and textured by its texture matrix. The
// matrices come as the columns that act on a corner (x, y, 0, 1), so the
// block fits the 128 bytes of push constants every device offers.

layout(push_constant) uniform GuiRect {
    vec4 rectX;         // clip-space matrix, column 0
    vec4 rectY;         // column 1
    vec4 rectOrigin;    // column 3
    vec4 textureXY;     // texture matrix: column 0 (xy), column 1 (zw)
    vec4 textureOrigin; // column 3 (xy)
    vec4 color;
} info;

layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec4 color;

const vec2 corners[6] = vec2[](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                               vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));

void main() {
    vec2 corner = corners[gl_VertexIndex];
    gl_Position = corner.x * info.rectX + corner.y * info.rectY + info.rectOrigin;
    texCoord = corner.x * info.textureXY.xy + corner.y * info.textureXY.zw + info.textureOrigin.xy;
    color = info.color;
}
