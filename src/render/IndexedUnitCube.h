#pragma once
// The 36 16-bit indices of a cube's six faces, two triangles each, over the
// eight corners the particle vertex shader numbers, in a device-local index buffer.
#include <cstdint>
#include <memory>

namespace Vk {
class Buffer;
class CommandBuffer;
class Device;
} // namespace Vk

class IndexedUnitCube {
public:
    static constexpr uint16_t indices[36] = {0, 1, 2, 2, 3, 0, 4, 1, 0, 0, 5, 4, 2, 6, 7, 7, 3, 2,
                                             4, 5, 7, 7, 6, 4, 0, 3, 7, 7, 5, 0, 1, 4, 2, 2, 4, 6};

    // Creates both buffers, fills the staging buffer and records the copy.
    static void init(const std::shared_ptr<Vk::Device>& device, Vk::CommandBuffer& commands);
    // Releases the staging buffer once the copy has run.
    static void finalize();
    // Binds the index buffer and draws the cube that many times.
    static void draw(Vk::CommandBuffer& commands, uint32_t instances);
    // Releases the index buffer before the device goes away.
    static void destroy();

    static std::shared_ptr<Vk::Buffer> m_stagingBuffer;
    static std::shared_ptr<Vk::Buffer> m_indexBuffer;
};
