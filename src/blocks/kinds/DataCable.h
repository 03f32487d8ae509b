/*
 * Declares the pipeline block that decides where data lines join and which wiring of a chunk
 * carries them.
 */
#pragma once
// The data connector.
#include "blocks/kinds/PipelineBlock.h"

class DataCable : public PipelineBlock {
public:
    DataCable(std::string name, std::string displayName);

    bool shouldConnectOnSide(World& world, Position position, Side side) override;
    Wiring* getWiringFor(Chunk& chunk) override;
};
