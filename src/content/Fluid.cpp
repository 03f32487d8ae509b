/*
 * Sets up one fluid kind; map colour and flow rate keep the header's defaults unless the chained
 * setters replace them.
 */
#include "content/Fluid.h"

// Only the addresses of the sounds are kept, so both must outlive the fluid.
Fluid::Fluid(std::string name, std::string displayName, std::string texture, float friction, BarrelTier barrelTier,
             CapsuleTier capsuleTier, Sound& enterSound, Sound& leaveSound)
    : name(std::move(name)), displayName(std::move(displayName)), texture(std::move(texture)), friction(friction),
      barrelTier(barrelTier), capsuleTier(capsuleTier), enterSound(&enterSound), leaveSound(&leaveSound) {}

Fluid::~Fluid() = default;

Fluid& Fluid::withMapColor(glm::vec4 color) {
    mapColor = color;
    return *this;
}

Fluid& Fluid::withFlowRate(int rate) {
    flowRate = rate;
    return *this;
}
