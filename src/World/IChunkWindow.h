#pragma once
// What chunks and their load jobs ask of the client's chunk window, which
// shows a world through the renderer. The renderer implements it; a world
// without a window holds none.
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
    // The box of blocks (chunk-aligned, maximum exclusive) whose chunks the
    // window shows. A window that shows nothing ignores it.
    virtual void setVisibleBox(const BoundingBox<cint<int>>&) {}
};
