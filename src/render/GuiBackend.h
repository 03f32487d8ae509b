#pragma once
// What GUI drawing hands to the device: viewport and scissor changes,
// material binds and one six-vertex rectangle per primitive. The graphics
// context records these into the frame's command buffer with the GUI
// pipeline; tests and benchmarks record them into lists.
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

class Material;

// One rectangle of the GUI pipeline (column-major matrices); the graphics
// context pushes the columns that act on a corner (x, y, 0, 1).
struct GuiRectInfo {
    glm::mat4 rectMatrix; // unit square to clip space
    glm::mat4 texMatrix;  // unit square to texture coordinates
    glm::vec4 color;
};
static_assert(sizeof(GuiRectInfo) == 144);

// A Vulkan viewport (depth 0 to 1) and scissor, in window pixels.
struct GuiViewportState {
    float x = 0, y = 0, width = 0, height = 0;
    int32_t scissorX = 0, scissorY = 0;
    uint32_t scissorWidth = 0, scissorHeight = 0;
    bool operator==(const GuiViewportState&) const = default;
};

class GuiBackend {
public:
    virtual ~GuiBackend() = default;
    virtual void setViewport(const GuiViewportState& state) = 0;
    virtual void bindMaterial(const Material& material) = 0;
    virtual void drawGuiRect(const GuiRectInfo& info) = 0;
};
