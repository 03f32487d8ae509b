#pragma once
// A glowing red block with a fountain of sparks above it.
#include "blocks/BasicBlock.h"

class Ruzu : public BasicBlock {
public:
    explicit Ruzu(std::string name);

    bool canManuallyDig() override;
    glm::vec3 getLightColor(uint8_t meta) override;
    void getEffects(uint8_t meta, glm::vec3 position, std::vector<std::shared_ptr<BlockEffect>>& out) override;
};
