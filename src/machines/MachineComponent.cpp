#include "machines/MachineComponent.h"

uint64_t MachineComponent::nextCompId = 1;

MachineComponent::~MachineComponent() = default;

bool MachineComponent::isReady() {
    return true;
}

void MachineComponent::onRemoving() {}

void MachineComponent::onPreUpdate() {}

void MachineComponent::onPostUpdate() {}

void MachineComponent::saveConfig(std::vector<ItemStack>&, std::vector<uint8_t>&) {}

void MachineComponent::loadConfig(const std::vector<uint8_t>&, bool) {}
