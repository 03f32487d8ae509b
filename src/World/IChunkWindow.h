#pragma once
// What chunks and their load jobs ask of the client's chunk window, which
// shows a world through the renderer. The renderer implements it; a world
// without a window holds none.
#include <cstdint>
#include <memory>

#include "core/BoundingBox.h"
#include "core/cint.h"

class Chunk;
class IChunkEncoder;

class IChunkWindow {
public:
    virtual ~IChunkWindow() = default;

    // A new encoder of the chunk for this window.
    virtual std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk> chunk) = 0;
    // A chunk loaded or generated on a worker, its encoder grid ready.
    virtual void submitGeneratedChunk(std::shared_ptr<Chunk> chunk) = 0;
    // A chunk whose first network payload arrived; the window starts its grid.
    virtual void submitReceivedChunk(std::shared_ptr<Chunk> chunk) = 0;
    // A block change gave the chunk its first block effects; the window
    // starts running them. A window that shows no effects ignores it.
    virtual void addChunkWithEffects(std::shared_ptr<Chunk>) {}
    // Shows the chunks overlapping the box (block coordinates, maximum
    // exclusive), keeping them retained; a remote world passes on the box
    // its server announced.
    virtual void setVisibleBox(const BoundingBox<cint<int>>&) {}
    // A node of the window's voxel tree whose eight children hold `fill`
    // (a belt's shared sprite), and its release; 0 and nothing without a tree.
    virtual uint32_t createTreeNode(uint32_t) { return 0; }
    virtual void releaseTreeNode(uint32_t) {}
};
