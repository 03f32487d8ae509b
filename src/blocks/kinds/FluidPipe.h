/*
 * Declares the pipe block, which chooses its own connections and finds its chunk's fluid wiring.
 */
#pragma once
// The fluid connector.
#include "blocks/kinds/PipelineBlock.h"

class FluidPipe : public PipelineBlock {
public:
    explicit FluidPipe(std::string name);

    bool shouldConnectOnSide(World& world, Position position, Side side) override;
    Wiring* getWiringFor(Chunk& chunk) override;
};
