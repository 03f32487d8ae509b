/*
 * Copies a constant index list to device-local memory through a staging buffer and draws from it.
 * init only records the copy, so its commands must finish on the GPU before finalize frees the
 * source.
 */
#include "render/IndexedUnitCube.h"

#include <cstring>

#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"

std::shared_ptr<Vk::Buffer> IndexedUnitCube::m_stagingBuffer;
std::shared_ptr<Vk::Buffer> IndexedUnitCube::m_indexBuffer;

void IndexedUnitCube::init(const std::shared_ptr<Vk::Device>& device, Vk::CommandBuffer& commands) {
    m_stagingBuffer = std::make_shared<Vk::Buffer>(
        device, sizeof indices, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    m_indexBuffer = std::make_shared<Vk::Buffer>(device, sizeof indices,
                                                 VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // The memory is host-coherent, so the write needs no explicit flush.
    std::memcpy(m_stagingBuffer->hostdata(), indices, sizeof indices);
    commands.transitionBufferToTransferDst(*m_indexBuffer);
    commands.copyBuffer(*m_stagingBuffer, 0, *m_indexBuffer, 0, sizeof indices);
    // Index reads by later draws have to wait for the copy.
    commands.transitionBufferToDraw(*m_indexBuffer);
}

void IndexedUnitCube::finalize() { m_stagingBuffer.reset(); }

void IndexedUnitCube::draw(Vk::CommandBuffer& commands, uint32_t instances) {
    commands.bindIndexBuffer(*m_indexBuffer, 0, VK_INDEX_TYPE_UINT16);
    commands.drawIndexed(36, instances, 0, 0, 0);
}

void IndexedUnitCube::destroy() {
    // Also covers a shutdown in which finalize never ran.
    m_stagingBuffer.reset();
    m_indexBuffer.reset();
}
