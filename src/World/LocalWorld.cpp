#include "World/LocalWorld.h"

#include "World/Chunk.h"
#include "World/ChunkLoadTask.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "core/Async.h"
#include "entities/EntityRayCast.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "items/Item.h"

#include <cstring>

LocalWorld::LocalWorld() = default;

LocalWorld::~LocalWorld() = default;

void LocalWorld::onChunkRequested(std::shared_ptr<Chunk> chunk) {
    dispatchTask<ChunkLoadTask>(*this, std::move(chunk), getChunkWindow());
}

void LocalWorld::onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) {
    // A node has nothing of its own to load yet.
    dispatchTask<GenericAsyncTask>([node] { node->markLoaded(); }, 0.0f, AsyncTask::PriorityClass::Secondary);
}

void LocalWorld::onChunkLoaded(std::shared_ptr<Chunk>) {}

// ---- Entities and player actions ----

void LocalWorld::dropItem(Player& player) {
    ItemStack& selected = player.selectedStack();
    if (selected.isEmpty()) return;
    glm::vec3 forward = player.getForwardVector();
    ItemStack one = selected.extractOne();
    fixed3 eye = player.getEyePos();
    const fixed3& speed = player.getVelocity();
    fixed3 at = eye, velocity = speed;
    for (int a = 0; a < 3; ++a) {
        velocity[a] = speed[a] + fixed(0.4f * forward[a]);
        at[a] = eye[a] + fixed(1.2f * forward[a]);
    }
    spawn<ItemEntity>(at, velocity, one);
}

void LocalWorld::onPlayerMessage(Player& player, const void* data, uint64_t size) {
    if (size < 4) return;
    int32_t type;
    std::memcpy(&type, data, 4);
    if (type == 7) {
        dropItem(player);
        return;
    }
    if (type != 0) return;
    Player::RightClickMessage message;
    if (size != sizeof(message)) return;
    std::memcpy(&message, data, sizeof(message));
    // The ray starts at the host's own eye of the player: a client names
    // only the direction, which the cast normalises (a zero one hits nothing).
    glm::dvec3 direction(double(fixed::fromRaw(message.direction[0])), double(fixed::fromRaw(message.direction[1])),
                         double(fixed::fromRaw(message.direction[2])));
    EntityRayCast::Hit hit = EntityRayCast::cast(*this, player.getEyePos(), direction, Player::reach);
    if (!hit.hit) return;
    if (player.isUsingItemDirectly()) {
        ItemStack& stack = player.selectedStack();
        if (!stack.isEmpty()) stack.getItem()->onUse(*this, player, stack, hit.block, hit.side);
        return;
    }
    if (Block* block = getBlockAt(hit.block)) block->onInteract(*this, player, hit.block, hit.side, hit.color);
}

void LocalWorld::onPlayerUpdateBegins(Player& player) {
    World::onPlayerUpdateBegins(player);
    player.updateDiggingState(*this);
    // Below z = -128.
    if (player.getPosition().z.getRaw() + (1LL << 39) < 0) player.achieve("main:DiggingDeeper", 4);
}

bool LocalWorld::canBreak(const BlockPosition& position) {
    return getBlockAt(position) != nullptr;
}

bool LocalWorld::breakBlock(const BlockPosition&, bool) {
    return false;
}

void LocalWorld::registerChunkInterestedEntity(std::shared_ptr<IChunkInterestedEntity> entity) {
    chunkInterestedEntities.push_back(entity);
    interestsChanged = true;
}
