#pragma once
// One fluid kind (water, crude oil, ...), shared by its blocks, containers
// and machines; found by its content identifier in the fluid registry.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

class Material;
class Sound;

class Fluid {
public:
    // The lowest barrel tier (0 wooden, 1 steel, 2 lead) and capsule tier
    // (0 tin, 1 lead) that may hold the fluid.
    using BarrelTier = uint8_t;
    using CapsuleTier = uint32_t;

    Fluid(std::string name, std::string displayName, std::string texture, float friction, BarrelTier barrelTier,
          CapsuleTier capsuleTier, Sound& enterSound, Sound& leaveSound);
    Fluid(const Fluid&) = delete;
    Fluid& operator=(const Fluid&) = delete;
    virtual ~Fluid();

    Fluid& withMapColor(glm::vec4 color);
    Fluid& withFlowRate(int rate);

    const std::string& getName() const { return name; }
    const std::string& getDisplayName() const { return displayName; }
    // Below "blocktex/", without ".png".
    const std::string& getTexture() const { return texture; }
    float getFriction() const { return friction; }
    BarrelTier getBarrelTier() const { return barrelTier; }
    CapsuleTier getCapsuleTier() const { return capsuleTier; }
    Sound& getEnterSound() const { return *enterSound; }
    Sound& getLeaveSound() const { return *leaveSound; }
    const glm::vec4& getMapColor() const { return mapColor; }
    // Units a fluid block moves per block signal.
    int getFlowRate() const { return flowRate; }
    // The texture on the graphics device, made by the client's loading; null
    // before it and on a server.
    const std::shared_ptr<Material>& getMaterial() const { return material; }

private:
    friend class BlockLoadingTasks; // the client's loading sets the material

    std::string name;
    std::string displayName;
    std::string texture;
    float friction;
    BarrelTier barrelTier;
    CapsuleTier capsuleTier;
    Sound* enterSound;
    Sound* leaveSound;
    glm::vec4 mapColor{1, 0, 1, 1};
    int flowRate = 1;
    std::shared_ptr<Material> material;
};
