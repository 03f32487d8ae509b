#pragma once
// Base of every block type. There is one object per type ("main:stone"),
// owned by the block registry and shared by every world and thread; a world
// cell holds only the type's numeric id and an 8-bit meta value, so all a
// type does is a virtual operation given the world, the position and, where
// needed, the meta. The object holds only per-type configuration, set by the
// chained setters right after construction and read-only afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/BoundingBox.h"
#include "core/RGBABytes.h"
#include "core/Side.h"
#include "core/cint.h"
#include "core/fixed.h"

class Bitmap;
class BlockAtlas;
class BlockEffect;
class BlockRegistry;
class Chunk;
class IWorldActor;
class ItemStack;
class LocalWorld;
class Material;
class Model;
class MovementPhysics;
class PhysicsEntity;
class Player;
class Sound;
class VoxelSprite;
class World;

class Block {
public:
    using Position = glm::vec<3, cint<int>>;

    // A key and value line of the debug overlay.
    struct Detail {
        std::string key;
        std::string value;
    };

    // Applies the stone-sound rule: a pure name starting with "stone" or
    // ending with "Ore", "OreX" or "OreMantle" gets the stone sounds.
    Block(std::string name, std::string displayName, float hardness);
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    virtual ~Block();

    // Adds the block's state sprites to the atlas and draws its icon into the
    // 8 × 8 image and the 8 × 8 × 8 sprite; derives its collision boxes.
    virtual void loadBlockSprites(BlockAtlas& atlas, Bitmap& icon, VoxelSprite& iconSprite) = 0;
    // The atlas reference drawn at the position.
    virtual uint32_t getBlockSprite(Position position, uint8_t meta, World& world) = 0;
    // Tries the collision boxes in list order; the first one the ray meets
    // gives the side. The colour is not written.
    virtual bool isIntersectedByRay(World& world, Position position, glm::vec<3, fixed> origin,
                                    glm::vec<3, fixed> direction, Side& side, RGBABytes& color);
    // Whether a collision box overlaps the box (faces that only touch do not).
    virtual bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box);
    // Uses the player's selected stack on the block.
    virtual void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& color);
    // Appends what breaking the block yields: one block item of it.
    virtual void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out);
    virtual bool canManuallyDig();
    virtual bool isFullyOpaque() = 0;
    // The light a placed block gives off; the offset is the light's position
    // inside the block in eighths.
    virtual glm::vec3 getLightColor(uint8_t meta);
    virtual float getLightVariance(uint8_t meta);
    virtual glm::ivec3 getLightOffset(uint8_t meta);
    virtual bool concealsFluidBelow();
    virtual bool isFluidInteractable();
    virtual bool isFluid();
    // The neighbour on that side changed.
    virtual void onNeighborUpdated(LocalWorld& world, Position position, Side side);
    virtual ItemStack getGrindingOutput();
    virtual void onPlaced(LocalWorld& world, Chunk& chunk, Position position);
    // A signal delivered to the block at the position. The default turns the
    // neighbour-updated codes into onNeighborUpdated and ignores every other
    // code; kinds with codes of their own pass the rest on to it.
    virtual void onSignal(LocalWorld& world, Position position, uint32_t code);
    virtual void getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out);
    // Whether a block being placed may overwrite this one.
    virtual bool canReplaceWithPlacedBlock();
    // Placement by an actor; side is the new cell's face that touches the
    // block it was placed against; meta arrives as 0 and may be set.
    virtual bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta);
    virtual MovementPhysics& getMovementPhysicsInside();
    virtual Sound& getBackgroundSound(uint8_t meta);
    virtual Sound& getManualDiggingSound();
    virtual std::vector<Detail> getDetails();
    virtual void onRemoved(LocalWorld& world, Chunk& chunk, Position position, uint8_t oldMeta);
    virtual void onWalkingOver(World& world, Position position, PhysicsEntity& entity);
    virtual void onEntering(World& world, PhysicsEntity& entity);
    virtual void onLeaving(World& world, PhysicsEntity& entity);
    // Client-side particle effects of a cell at that position inside its chunk.
    virtual void getEffects(uint8_t meta, glm::vec3 position, std::vector<std::shared_ptr<BlockEffect>>& out);
    // Whether a flowing fluid may wash the block away.
    virtual bool canSweepAway();
    // A block that handles harvesting itself fills the list and answers true.
    virtual bool tryHarvestAt(LocalWorld& world, Position position, std::vector<ItemStack>& out);

    const std::string& getName() const { return name; }
    const std::string& getDisplayName() const { return displayName; }
    float getHardness() const { return hardness; }
    const glm::vec4& getMapColor() const { return mapColor; }
    // The icon's GPU image and drawable model, made by the client's loading
    // task; empty on a server.
    const std::shared_ptr<Material>& getIcon() const { return icon; }
    const std::shared_ptr<Model>& getIconModel() const { return iconModel; }

    // The name after its first ':' (the whole name without one).
    std::string getPureName() const;
    bool isPrefixed(const std::string& prefix) const;
    bool isSuffixed(const std::string& suffix) const;
    // The pure name starts with a dye colour name.
    bool isDyedBlock() const;
    // A stack of the block item "main:block" whose state names this block.
    ItemStack toItemStack(int count);

    Sound& getRandomFootstepSound() const;
    Sound& getBreakingSound() const { return *breakingSound; }
    Sound& getPlacingSound() const { return *placingSound; }
    Sound& getFallingSound() const { return *fallingSound; }

    static constexpr uint32_t neighborUpdatedSignalCode = 0xF0000010;
    static uint32_t createNeighborUpdatedSignalCode(Side side) {
        return neighborUpdatedSignalCode | static_cast<uint32_t>(side.asNumber());
    }

    Block& grindsTo(std::string itemName);
    Block& withBreakingSound(Sound& sound);
    Block& withPlacingSound(Sound& sound);
    Block& withFallingSound(Sound& sound);
    // Sound sets append their footsteps to those already there.
    Block& withFootstepSound(Sound& sound);
    Block& withSoundsFrom(const Block& other);
    Block& withStoneSounds();
    Block& withWoodSounds();
    Block& withMetalSounds();
    Block& withGlassSounds();
    Block& withDustSounds();

protected:
    std::string grindingOutputName;
    Sound* breakingSound;
    Sound* placingSound;
    std::vector<Sound*> footstepSounds;
    Sound* fallingSound;
    std::shared_ptr<Material> icon;
    std::shared_ptr<Model> iconModel;
    // sRGB; the client's map draws the block in it.
    glm::vec4 mapColor{1, 0, 1, 1};
    std::string name;
    std::string displayName;
    float hardness;

    friend class BlockRegistry;
    friend class BlockLoadingTasks; // the client's loading sets the icon and the map colour
};
