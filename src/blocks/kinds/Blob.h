/*
 * Declares a full-cube block that emits the same light whatever its meta.
 */
#pragma once
// A glowing white block.
#include "blocks/BasicBlock.h"

class Blob : public BasicBlock {
public:
    explicit Blob(std::string name);

    bool canManuallyDig() override;
    glm::vec3 getLightColor(uint8_t meta) override;
};
