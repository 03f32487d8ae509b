#pragma once
// A client-side visual effect of one placed block: it emits particles into
// the chunk window that shows the block's chunk. Made by Block::getEffects
// when the chunk is encoded; it never reads or changes the world.
class IChunkWindow;

class BlockEffect {
public:
    virtual ~BlockEffect() = default;
    virtual void update(IChunkWindow& window) = 0;
};
