#pragma once
// The worker-pool job that fills a new chunk: reads its "blocks.dat" from the
// world's store, or has the world's generator make it, prepares the client
// encoder's grid when the world is shown in a window, and reports the chunk
// loaded. Dropped unrun once the chunk was purged or the world is closing.
#include <memory>

#include "core/AsyncTask.h"

class Chunk;
class IChunkWindow;
class LocalWorld;

class ChunkLoadTask : public AsyncTask {
public:
    // With a window, the chunk gets its encoder at once, so that the window
    // sees it before the load has finished.
    ChunkLoadTask(LocalWorld& world, std::shared_ptr<Chunk> chunk, IChunkWindow* window);
    // A chunk dropped before it loaded lets its encoder go: the window
    // waits for every encoder before it closes.
    ~ChunkLoadTask() override;

    // Empty once unwanted, else the most urgent deadline that the context
    // gives the chunk's position, at most 1.
    std::optional<float> getRelativeDeadline(const PriorityContext& context) override;
    void execute() override;

private:
    bool isUnwanted() const;

    // First, so that it goes last: the world waits until it is gone.
    std::shared_ptr<const void> hold;
    LocalWorld& world;
    std::shared_ptr<Chunk> chunk;
    IChunkWindow* window;
    bool loaded = false;
};
