/*
 * Sets up a full cube with its own front texture on side 2 and in the icon, lit white at any meta.
 */
#include "blocks/kinds/Blob.h"

Blob::Blob(std::string name)
    : BasicBlock(std::move(name), "Blob", 60,
                 std::array<std::string, 6>{"blob", "blob", "blobFront", "blob", "blob", "blob"}, fullBox, "blobFront") {
    withGlassSounds();
}

bool Blob::canManuallyDig() {
    return true;
}

glm::vec3 Blob::getLightColor(uint8_t) {
    return glm::vec3(1, 1, 1);
}
