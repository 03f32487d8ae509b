#pragma once
// Small worlds of blocks for the entity tests and benchmark: a local world
// whose chunks exist only where a test makes them (elsewhere blocks are not
// known), a few block kinds with their collision shapes, and a record of
// the messages, sounds and broken blocks the world sees.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "World/LocalWorld.h"
#include "blocks/AirBlock.h"
#include "blocks/Block.h"
#include "entities/Player.h"
#include "entities/SwimPhysics.h"

namespace testutil {

inline fixed3 at(double x, double y, double z) {
    return {fixed(x), fixed(y), fixed(z)};
}

// A player's state update (code 3) as a client or host writes it.
inline std::vector<uint8_t> stateUpdate(fixed3 position, fixed3 velocity, uint32_t flags, float yaw = 0,
                                        float pitch = 0, uint8_t noclip = 0) {
    Player::StateUpdateMessage m;
    for (int a = 0; a < 3; ++a) {
        m.position[a] = static_cast<long long>(position[a].getRaw());
        m.velocity[a] = static_cast<long long>(velocity[a].getRaw());
    }
    m.flags = flags;
    m.yaw = yaw;
    m.pitch = pitch;
    m.noclip = noclip;
    std::vector<uint8_t> out(sizeof m);
    std::memcpy(out.data(), &m, sizeof m);
    return out;
}

// A block with the collision boxes given in cell units (a full cube by default).
class ShapeBlock : public Block {
public:
    ShapeBlock(std::string name, float hardness, std::vector<BoundingBox<double>> shape = {})
        : Block(std::move(name), "", hardness), shape(std::move(shape)) {}

    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return shape.empty(); }
    bool canManuallyDig() override { return diggable; }
    void getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out) override {
        if (shape.empty()) return Block::getCollisionBoxes(world, position, out);
        for (const BoundingBox<double>& b : shape)
            out.emplace_back(fixed(position.x) + fixed(b.minX), fixed(position.y) + fixed(b.minY),
                             fixed(position.z) + fixed(b.minZ), fixed(position.x) + fixed(b.maxX),
                             fixed(position.y) + fixed(b.maxY), fixed(position.z) + fixed(b.maxZ));
    }
    void getHarvestedStacks(LocalWorld&, Position, std::vector<ItemStack>&) override {}
    void onInteract(LocalWorld&, Player&, Position position, Side side, const RGBABytes&) override {
        interactions.push_back({position, side.asNumber()});
    }

    std::vector<BoundingBox<double>> shape;
    bool diggable = true;
    std::vector<std::pair<Position, int>> interactions;
};

// Nothing to collide with, and swimming inside.
class FluidTestBlock : public Block {
public:
    FluidTestBlock(std::string name, float friction) : Block(std::move(name), "", 1), physics(friction) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return false; }
    void getCollisionBoxes(World&, Position, std::vector<BoundingBox<fixed>>&) override {}
    MovementPhysics& getMovementPhysicsInside() override { return physics; }

    SwimPhysics physics;
};

struct TestBlocks {
    AirBlock air{"main:air"};
    ShapeBlock stone{"test:stone", 3.0f};
    ShapeBlock slab{"test:slab", 1.0f, {{0, 0, 0, 1, 1, 0.5}}};
    FluidTestBlock water{"test:water", 0.012f};
};

inline TestBlocks& testBlocks() {
    static TestBlocks blocks;
    return blocks;
}

// A world (of the kind Base) of hand-placed blocks. A chunk is known once
// `addChunk` (or a block placed in it) made it; its cells start as air.
template <typename Base>
class BlockCellWorld : public Base {
public:
    using Position = World::Position;
    using Base::Base;

    uint64_t getWorldTime() const override { return 0; }
    // The grid's chunks (a player's view retains some) never load: the
    // blocks are the hand-made ones below.
    void onChunkRequested(std::shared_ptr<Chunk>) override {}
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode>) override {}

    Block* getBlockAt(const Position& p) override {
        auto found = chunks.find(keyOf(p));
        if (found == chunks.end()) return nullptr;
        return (*found->second)[(int(p.x) & 15) | (int(p.y) & 15) << 4 | (int(p.z) & 15) << 8];
    }

    bool areChunksHeldAround(const Position&) override { return false; }
    // Every cell of a known chunk, as getBlockAt answers it.
    uint64_t readHeldBlocks(const Position& low, const int size[3], Block** out) override {
        uint64_t known = 0;
        int i = 0;
        for (int k = 0; k < size[2]; ++k)
            for (int j = 0; j < size[1]; ++j)
                for (int h = 0; h < size[0] && i < 64; ++h, ++i)
                    if (Block* block = BlockCellWorld::getBlockAt({low.x + h, low.y + j, low.z + k})) {
                        out[i] = block;
                        known |= uint64_t{1} << i;
                    }
        return known;
    }

    void addChunk(const Position& p) {
        auto& cells = chunks[keyOf(p)];
        if (!cells) {
            cells = std::make_unique<std::array<Block*, 4096>>();
            cells->fill(&testBlocks().air);
        }
    }
    // Every chunk that meets the box of cells [min, max].
    void addChunks(const Position& min, const Position& max) {
        for (int x = int(min.x) & ~15; x <= int(max.x); x += 16)
            for (int y = int(min.y) & ~15; y <= int(max.y); y += 16)
                for (int z = int(min.z) & ~15; z <= int(max.z); z += 16) addChunk({x, y, z});
    }
    void removeChunk(const Position& p) { chunks.erase(keyOf(p)); }
    void set(const Position& p, Block& block) {
        addChunk(p);
        (*chunks[keyOf(p)])[(int(p.x) & 15) | (int(p.y) & 15) << 4 | (int(p.z) & 15) << 8] = &block;
    }
    // The cells [min, max] inclusive.
    void fill(const Position& min, const Position& max, Block& block) {
        for (int x = min.x; x <= int(max.x); ++x)
            for (int y = min.y; y <= int(max.y); ++y)
                for (int z = min.z; z <= int(max.z); ++z) set({x, y, z}, block);
    }

    // Files an entity made outside the world in its entity table.
    template <typename T>
    void addEntity(std::shared_ptr<T> entity) {
        this->entities[entity->getId()] = entity;
    }

private:
    static uint64_t keyOf(const Position& p) {
        auto part = [](cint<int> v) { return uint64_t(uint32_t(int(v) >> 4) & 0x1FFFFF); };
        return part(p.x) | part(p.y) << 21 | part(p.z) << 42;
    }
    std::unordered_map<uint64_t, std::unique_ptr<std::array<Block*, 4096>>> chunks;
};

// The same for a local world (of the kind Base), which also breaks blocks
// and plays sounds: both are recorded.
template <typename Base>
class LocalBlockWorld : public BlockCellWorld<Base> {
public:
    using Position = World::Position;

    // No machine watches these chunks: a known block may go.
    bool canBreak(const Position& p) override { return this->getBlockAt(p) != nullptr; }
    void breakBlock(const Position& p, bool drop) override {
        if (!this->getBlockAt(p)) return;
        broken.push_back({p, drop});
        this->set(p, testBlocks().air);
    }
    void playSound(Sound& sound, const Position& p, glm::vec3) override { sounds.push_back({&sound, p}); }

    std::vector<std::pair<Position, bool>> broken;
    std::vector<std::pair<Sound*, Position>> sounds;
};

// A local world of hand-placed blocks that records the messages its
// entities send and the player messages it is handed.
class EntityWorld : public LocalBlockWorld<LocalWorld> {
public:
    struct SentMessage {
        uint64_t id;
        std::vector<uint8_t> bytes;
    };

    // With a peer the message is only recorded, as a host sends it to its
    // client; without one it comes back at once, as in single player.
    void sendMessageToEntity(uint64_t id, const void* data, uint64_t size) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
        if (!hasPeer) World::sendMessageToEntity(id, data, size);
    }
    // Unhandled player messages are recorded and then handled as a local world does.
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        toWorld.push_back(std::vector<uint8_t>(bytes, bytes + size));
        LocalWorld::onPlayerMessage(player, data, size);
    }

    std::shared_ptr<Player> addPlayer(const std::string& name = "tester") {
        auto player = std::make_shared<Player>(*this, "main:player", allocEntityId(), name);
        entities[player->getId()] = player;
        return player;
    }

    bool hasPeer = false;
    std::vector<SentMessage> sent;
    std::vector<std::vector<uint8_t>> toWorld;
};

// An entity that does nothing but give off light and leave the world.
class Lamp : public Entity {
public:
    Lamp(World& world, uint64_t id) : Entity(world, "test:lamp", id) {}
    void update() override {}
    void onMessage(const void*, uint64_t) override {}
    void serializeState(std::vector<uint8_t>&) const override {}
    uint64_t deserializeState(const uint8_t*, uint64_t) override { return 0; }
    using Entity::despawn;
    using Entity::setEntityLight;
};

} // namespace testutil
