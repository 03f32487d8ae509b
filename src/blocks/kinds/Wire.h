/*
 * Specialises the pipeline block for electricity by choosing the neighbours to join and the wiring
 * to use.
 */
#pragma once
// The electric connector.
#include "blocks/kinds/PipelineBlock.h"

class Wire : public PipelineBlock {
public:
    Wire(std::string name, std::string displayName, const std::string& pattern);

    bool shouldConnectOnSide(World& world, Position position, Side side) override;
    Wiring* getWiringFor(Chunk& chunk) override;
};
