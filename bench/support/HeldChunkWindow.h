#pragma once
// Keeps the chunks of the box the server announced, as a client's chunk
// window does, and shows nothing.
#include <memory>

#include "World/IChunkWindow.h"
#include "World/WorldView.h"

namespace benchutil {

class HeldChunkWindow : public IChunkWindow {
public:
    explicit HeldChunkWindow(World& world) : view(world) {}
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk>) override { return nullptr; }
    void submitGeneratedChunk(std::shared_ptr<Chunk>) override {}
    void submitReceivedChunk(std::shared_ptr<Chunk>) override {}
    void setVisibleBox(const BoundingBox<cint<int>>& box) override {
        static const World::ChunkCallback nothing = [](Chunk&) {};
        view.setRetainBox(box, nothing, nothing);
    }

private:
    WorldView view;
};

} // namespace benchutil
