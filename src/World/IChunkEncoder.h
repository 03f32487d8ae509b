#pragma once
// What a chunk asks of the client's encoder, which turns its cells into the
// voxel tree the renderer draws. The renderer implements it; a world without a
// chunk window (a server, a scripted world) never has one.
#include <memory>

#include <glm/vec3.hpp>

#include "core/cint.h"

class DenseArray;
class IChunkWindow;

class IChunkEncoder {
public:
    virtual ~IChunkEncoder() = default;

    // The relative deadline of the chunk's grid jobs.
    virtual float getEncodingRelativeDeadline() const = 0;
    // Builds the encoder's grid from copies of a chunk's palette and cells; on
    // a worker thread.
    virtual void generateGrid(const DenseArray& palette, const DenseArray& cells) = 0;
    // Encodes the generated grid into the voxel tree.
    virtual void encode() = 0;
    // Re-encodes one block position.
    virtual void refreshBlock(const glm::vec<3, cint<int>>& position) = 0;
    // Lets go of the chunk's voxels.
    virtual void detach() = 0;
    virtual bool hasBlockEffects() const = 0;
    virtual void updateEffects(IChunkWindow& window) = 0;
};
