/*
 * Supplies the defaults a kind inherits: no change to report, nothing stored or dumped.
 */
#include "World/WorldComponent.h"

WorldComponent::~WorldComponent() = default;

bool WorldComponent::update(LocalWorld&, std::shared_ptr<WorldGridNode>) { return false; }

void WorldComponent::serializeState(std::vector<uint8_t>&) {}

void WorldComponent::dump(std::shared_ptr<WorldGridNode>) {}
