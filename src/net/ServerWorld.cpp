#include "net/ServerWorld.h"

#include <algorithm>
#include <cstring>
#include <shared_mutex>

#include "World/Chunk.h"
#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "entities/PhysicsEntity.h"
#include "entities/Player.h"
#include "net/Frame.h"
#include "net/Messenger.h"
#include "net/Server.h"
#include "net/UserDB.h"
#include "platform/Clock.h"

namespace {

// Whether the block position lies in the box (maximum exclusive), compared
// as the wrapping coordinates compare.
bool boxHolds(const BoundingBox<cint<int>>& box, cint<int> x, cint<int> y, cint<int> z) {
    auto within = [](cint<int> v, cint<int> low, cint<int> high) { return int(v - low) >= 0 && int(v - high) < 0; };
    return within(x, box.minX, box.maxX) && within(y, box.minY, box.maxY) && within(z, box.minZ, box.maxZ);
}

cint<int> cellOfFixed(fixed v) {
    return static_cast<int>(static_cast<long long>(static_cast<cint<long long>>(v)));
}

// Where a client is shown another player who is out of its view: a corner of
// its own box far off, which tells nothing of where he is.
fixed3 awayFrom(const BoundingBox<cint<int>>& box) {
    return {fixed(int(box.minX - 4096)), fixed(int(box.minY)), fixed(int(box.minZ))};
}

// A player's state as a client that no longer sees him is sent it: placed
// away from its view, still.
Player::StateUpdateMessage placedAway(Player::StateUpdateMessage state, const BoundingBox<cint<int>>& box) {
    const fixed3 away = awayFrom(box);
    for (int a = 0; a < 3; ++a) {
        state.position[a] = static_cast<long long>(away[a].getRaw());
        state.velocity[a] = 0;
    }
    return state;
}

// The box a view retains in this step, on the way to its whole view box
// `view` (whole chunks, holding the chunk `own`): what it held cut to the
// view at once, or `own` alone where nothing of it is left; then grown a
// face's slab at a time, the face nearest `own` first, while fewer than
// `budget` chunks have entered (the first slab always enters, unless the
// budget is nothing). `entered`: the chunks that came in.
World::Box retainedTowards(const World::Box& held, const World::Box& view, const World::Box& own, size_t budget,
                           size_t& entered) {
    // In chunks from the view's minimum, 0 to the view's size on each axis;
    // differences of wrapping coordinates, so that a view across the wrap
    // stays whole.
    const cint<int> viewMin[3] = {view.minX, view.minY, view.minZ};
    const cint<int> viewMax[3] = {view.maxX, view.maxY, view.maxZ};
    const cint<int> heldMin[3] = {held.minX, held.minY, held.minZ};
    const cint<int> heldMax[3] = {held.maxX, held.maxY, held.maxZ};
    const cint<int> ownMin[3] = {own.minX, own.minY, own.minZ};
    int size[3], low[3], high[3], centre[3];
    bool kept = held.getVolume() != 0;
    for (int a = 0; a < 3; ++a) {
        size[a] = int(viewMax[a] - viewMin[a]) / 16;
        centre[a] = int(ownMin[a] - viewMin[a]) / 16;
        low[a] = std::max(0, int(heldMin[a] - viewMin[a]) / 16);
        high[a] = std::min(size[a], int(heldMax[a] - viewMin[a]) / 16);
        kept = kept && low[a] < high[a];
    }
    if (!kept)
        for (int a = 0; a < 3; ++a) {
            low[a] = centre[a];
            high[a] = centre[a] + 1;
        }
    entered = 0;
    for (;;) {
        // The face nearest the player's chunk that can still grow.
        int axis = -1, distance = 0;
        bool up = false;
        for (int a = 0; a < 3; ++a) {
            if (low[a] > 0 && (axis < 0 || centre[a] - low[a] < distance)) {
                axis = a;
                up = false;
                distance = centre[a] - low[a];
            }
            if (high[a] < size[a] && (axis < 0 || high[a] - 1 - centre[a] < distance)) {
                axis = a;
                up = true;
                distance = high[a] - 1 - centre[a];
            }
        }
        if (axis < 0) break;
        size_t slab = 1;
        for (int a = 0; a < 3; ++a)
            if (a != axis) slab *= size_t(high[a] - low[a]);
        if ((entered != 0 || budget == 0) && entered + slab > budget) break;
        entered += slab;
        (up ? high[axis] : low[axis]) += up ? 1 : -1;
    }
    return {view.minX + 16 * low[0], view.minY + 16 * low[1], view.minZ + 16 * low[2],
            view.minX + 16 * high[0], view.minY + 16 * high[1], view.minZ + 16 * high[2]};
}

} // namespace

// What every step looks at of what a client was last sent of another
// player's state: small, so that a client's row stays in a few cache lines.
struct ServerWorld::SentMark {
    // The step it was sent in, and the last step that found the player in
    // the client's view: a player out of view costs nothing to look at.
    uint64_t step = 0, seen = 0;
    uint32_t flags = 0;
    // Each axis of the position sent in 1/1024 blocks, its low 16 bits: two
    // positions within a thousandth of a block are at most one apart.
    uint16_t cells[3] = {0, 0, 0};
    uint8_t noclip = 0;
    // Whether the client was sent a state of the slot's player at all.
    bool held = false;
    // Whether the state sent shows as the one the step `seen` looked at.
    bool same = false;
    // Whether the state sent put the player inside the client's view: once
    // he is out of it, the client is sent where he went, once.
    bool shown = false;

    static uint16_t cellOf(int64_t position) { return static_cast<uint16_t>(static_cast<uint64_t>(position) >> 22); }
    static SentMark sentAt(uint64_t step, const Player::StateUpdateMessage& state, bool same, bool shown) {
        return {step, step, state.flags, {cellOf(state.position[0]), cellOf(state.position[1]), cellOf(state.position[2])},
                state.noclip, true, same, shown};
    }
    // False when the position is surely more than a thousandth of a block
    // from the one sent on some axis.
    bool mayBeNear(const Player::StateUpdateMessage& state) const {
        for (int i = 0; i < 3; ++i)
            if (static_cast<uint16_t>(cellOf(state.position[i]) - cells[i] + 1) > 2) return false;
        return true;
    }
};

// The rest of what the client was sent, read only when the marks leave it
// open; one cache line each.
struct alignas(64) ServerWorld::SentShape {
    int64_t position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
    float yaw = 0, pitch = 0;

    static SentShape of(const Player::StateUpdateMessage& state) {
        SentShape shape;
        std::memcpy(shape.position, state.position, sizeof shape.position);
        std::memcpy(shape.velocity, state.velocity, sizeof shape.velocity);
        shape.yaw = state.yaw;
        shape.pitch = state.pitch;
        return shape;
    }

    // Whether a client holding this state of another player, with the same
    // flags and noclip, would show nothing different with `b`: the same
    // angles, the position within a thousandth of a block on each axis (what
    // friction leaves of a stop creeps by far less) and the velocity within
    // a sixteenth of a block per step (a client takes another player's
    // velocity only when it is a block per step off; on the ground, gravity
    // and the floor keep changing it by a few hundredths).
    bool showsAs(const Player::StateUpdateMessage& b) const {
        auto near = [](int64_t x, int64_t y, uint64_t within) {
            const uint64_t d = static_cast<uint64_t>(x) - static_cast<uint64_t>(y);
            return std::min(d, ~d + 1) <= within;
        };
        constexpr uint64_t blockThousandth = uint64_t{1} << 22, sixteenthPerStep = uint64_t{1} << 28;
        for (int i = 0; i < 3; ++i)
            if (!near(position[i], b.position[i], blockThousandth) ||
                !near(velocity[i], b.velocity[i], sixteenthPerStep))
                return false;
        return std::memcmp(&yaw, &b.yaw, sizeof yaw) == 0 && std::memcmp(&pitch, &b.pitch, sizeof pitch) == 0;
    }
    // Whether `b` holds the very same position, velocity and angles.
    bool sameBits(const Player::StateUpdateMessage& b) const {
        return std::memcmp(position, b.position, sizeof position) == 0 &&
               std::memcmp(velocity, b.velocity, sizeof velocity) == 0 &&
               std::memcmp(&yaw, &b.yaw, sizeof yaw) == 0 && std::memcmp(&pitch, &b.pitch, sizeof pitch) == 0;
    }
};

ServerWorld::ServerWorld(const std::string& path, Poster poster) : LocalWorld(path), poster(std::move(poster)) {
    registerAdministrationCommands(*this);
}

ServerWorld::ServerWorld() { registerAdministrationCommands(*this); }

ServerWorld::~ServerWorld() {
    players.clear();
    pendingUpdates.clear();
}

void ServerWorld::broadcast(const std::function<void(Player&, Messenger&)>& send) {
    if (corkedForStep) {
        for (const auto& [player, messenger] : stepRecipients) send(*player, *messenger);
        return;
    }
    std::vector<std::shared_ptr<Messenger>> reached;
    reached.reserve(players.size());
    for (const auto& [name, player] : players)
        if (const auto& messenger = player->getMessenger()) {
            messenger->cork();
            reached.push_back(messenger);
            send(*player, *messenger);
        }
    Messenger::uncorkAll(reached, waker);
}

void ServerWorld::fastUpdate() {
    if (!prioritiesStale) return;
    prioritiesStale = false;
    LocalWorld::fastUpdate();
}

void ServerWorld::post(std::function<void(ServerWorld&)> work) {
    if (poster)
        poster(std::move(work));
    else
        serverCommandQueue.add(std::move(work));
}

std::string ServerWorld::recordName(const std::string& playerName) { return formatString("players/$+.dat", playerName); }

void ServerWorld::stageRecord(const Player& player) {
    std::vector<uint8_t>& bytes = planner.newFile(recordName(player.getName()));
    bytes.clear();
    player.serializeState(bytes);
}

std::shared_ptr<Player> ServerWorld::addPlayer(const std::string& name, UserPermissions permissions) {
    if (players.count(name)) return nullptr;
    auto player = std::make_shared<Player>(*this, "main:player", allocEntityId(), name);
    player->setPermissions(permissions);
    // A record that does not read costs the player its state, never the
    // server: the player starts anew, as without one, and the next save
    // writes the record whole again.
    std::vector<uint8_t> record;
    const char* damage = nullptr;
    AtomicDataStore::Entry stored = planner.readEntry(recordName(name), store, record, damage);
    if (stored == AtomicDataStore::Entry::Damaged)
        Log::error(formatString("The stored record of '$+' is damaged ($+); the player starts anew.", name, damage));
    else if (stored == AtomicDataStore::Entry::Found && player->deserializeState(record.data(), record.size()) == 0)
        Log::error(formatString("The stored record of '$+' did not read; the player starts anew.", name));
    player->setName(name);
    player->markInterestMoved();
    sendChatToAllPlayers(formatString("'$+' joined the game.", name), ChatColor::success);
    entities[player->getId()] = player;
    players[name] = player;
    takeStateSlot(player->getId());
    prioritiesStale = true;
    registerChunkInterestedEntity(player);
    player->onLoaded(*this);
    return player;
}

void ServerWorld::takeStateSlot(uint64_t id) {
    size_t slot = stateSlotCount;
    if (!freeStateSlots.empty()) {
        slot = freeStateSlots.back();
        freeStateSlots.pop_back();
    } else if (++stateSlotCount > stateStride) {
        // Room for half as many slots again, each row copied to its new
        // place: a few copies as players join, and little room unused.
        const size_t stride = std::max<size_t>(16, (stateStride + stateStride / 2 + 15) / 16 * 16);
        std::vector<SentMark> marks(stride * stride);
        std::vector<SentShape> shapes(stride * stride);
        std::vector<uint8_t> held(stride * stride);
        for (size_t row = 0; row < stateStride; ++row) {
            std::copy_n(sentMarks.begin() + row * stateStride, stateStride, marks.begin() + row * stride);
            std::copy_n(sentShapes.begin() + row * stateStride, stateStride, shapes.begin() + row * stride);
            std::copy_n(heldBack.begin() + row * stateStride, stateStride, held.begin() + row * stride);
        }
        sentMarks.swap(marks);
        sentShapes.swap(shapes);
        heldBack.swap(held);
        stateStride = stride;
    }
    // What the slot's last holder was sent, and what others were sent of
    // it, is not the new holder's.
    std::fill_n(sentMarks.begin() + slot * stateStride, stateStride, SentMark{});
    std::fill_n(heldBack.begin() + slot * stateStride, stateStride, uint8_t(0));
    for (size_t row = 0; row < stateSlotCount; ++row) {
        sentMarks[row * stateStride + slot] = SentMark{};
        heldBack[row * stateStride + slot] = 0;
    }
    if (slot < stepShapeSteps.size()) stepShapeSteps[slot] = 0;
    stateSlots[id] = slot;
}

void ServerWorld::freeStateSlot(uint64_t id) {
    auto found = stateSlots.find(id);
    if (found == stateSlots.end()) return;
    freeStateSlots.push_back(found->second);
    stateSlots.erase(found);
}

std::shared_ptr<Player> ServerWorld::getPlayer(const std::string& name) const {
    auto found = players.find(name);
    return found == players.end() ? nullptr : found->second;
}

void ServerWorld::removePlayer(const std::string& name) {
    auto found = players.find(name);
    if (found == players.end()) return;
    std::shared_ptr<Player> player = found->second;
    player->detachAllControllers();
    if (!isClosing()) stageRecord(*player);
    players.erase(found);
    refusalRates.erase(name);
    // A rate that still holds back lines outlives the connection: logging in
    // again does not make the burst whole.
    const uint64_t now = platform::steadyMillis();
    std::erase_if(chatRates, [&](const auto& entry) { return !players.count(entry.first) && entry.second.isFull(now); });
    entities.erase(player->getId());
    backlogs.erase(player->getId());
    if (auto from = withheld.find(player->getId()); from != withheld.end()) {
        for (auto it = from->second.ids.begin(); it != from->second.ids.end();) forgetWithheld(from->second, *it++);
        withheld.erase(from);
    }
    freeStateSlot(player->getId());
    prioritiesStale = true;
    sendDeleteEntityMessageToClients(player->getId());
    sendChatToAllPlayers(formatString("'$+' left the game.", name), ChatColor::success);
    if (const std::shared_ptr<Messenger>& messenger = player->getMessenger()) messenger->disconnect();
}

std::vector<std::string> ServerWorld::getPlayerNames() const {
    std::vector<std::string> names;
    for (const auto& [name, player] : players) names.push_back(name);
    return names;
}

std::vector<std::string> ServerWorld::getTypingPlayerNames(const std::string& leaveOut) const {
    std::vector<std::string> names;
    for (const auto& [name, player] : players)
        if (name != leaveOut && player->isTyping()) names.push_back(name);
    return names;
}

void ServerWorld::sendCreateEntityMessageToClients(std::shared_ptr<Entity> entity) {
    broadcast([&](Player& to, Messenger& messenger) { sendCreateEntity(to, messenger, *entity); });
}

void ServerWorld::sendCreateEntity(const Player& to, Messenger& messenger, const Entity& entity) {
    const auto* other = dynamic_cast<const Player*>(&entity);
    if (!other || other == &to) {
        messenger.sendCreateEntityMessage(entity);
        return;
    }
    // Out of view he is placed out of it.
    const Box& box = messenger.getVisibleBox();
    const fixed3& at = other->getPosition();
    const bool inView = boxHolds(box, cellOfFixed(at.x), cellOfFixed(at.y), cellOfFixed(at.z));
    std::vector<uint8_t> state;
    other->serializeStateForOthers(state, inView ? at : awayFrom(box));
    messenger.sendCreateEntityMessage(entity, state);
    // What the client was sent of him before it knew him did not count.
    auto row = stateSlots.find(to.getId()), column = stateSlots.find(other->getId());
    if (row != stateSlots.end() && column != stateSlots.end()) {
        sentMarks[row->second * stateStride + column->second] = SentMark{};
        heldBack[row->second * stateStride + column->second] = 0;
    }
}

void ServerWorld::sendDeleteEntityMessageToClients(uint64_t id) {
    if (withheldEntities.count(id)) forgetWithheldEverywhere(id);
    broadcast([&](Player&, Messenger& messenger) { messenger.sendPlain(Protocol::MessageType::DeleteEntity, id); });
}

void ServerWorld::serializeBeltViews(std::vector<uint8_t>& out) const {
    std::shared_lock<std::shared_mutex> guard(beltViewLock);
    serializeInto(out, static_cast<uint32_t>(beltViews.size()));
    for (const auto& [id, view] : beltViews) serializeInto(out, id, view);
}

void ServerWorld::sendChatToAllPlayers(const std::string& text, glm::vec3 colour) {
    // One payload for every recipient.
    const std::vector<uint8_t> payload = Messenger::chatPayload(text, colour);
    broadcast([&](Player&, Messenger& messenger) {
        if (payload.empty())
            messenger.sendChat(text, colour);
        else
            messenger.sendShared(Protocol::MessageType::Chat, payload);
    });
}

void ServerWorld::setChatRate(double burst, double linesPerSecond) {
    newChatBurst = burst;
    newChatLinesPerSecond = linesPerSecond;
}

void ServerWorld::setRefusalRate(double burst, double perSecond) {
    newRefusalBurst = burst;
    newRefusalsPerSecond = perSecond;
}

void ServerWorld::sendMessageToEntity(uint64_t id, const void* data, uint64_t size) {
    sendToViewers(id, data, size, true);
}

void ServerWorld::sendMessageToOthers(uint64_t id, const void* data, uint64_t size) {
    sendToViewers(id, data, size, false);
}

namespace {

// An entity message's payload: the entity's id, then the message; none (logged) past the payload bound.
std::optional<std::vector<uint8_t>> entityPayload(uint64_t id, const void* data, uint64_t size) {
    if (size > Protocol::maxPayloadLength - 8) {
        Log::error(formatString("sendRaw: message too big ($+ bytes)", size + 8));
        return std::nullopt;
    }
    std::vector<uint8_t> payload(8 + size);
    std::memcpy(payload.data(), &id, 8);
    if (size) std::memcpy(payload.data() + 8, data, size);
    return payload;
}

} // namespace

void ServerWorld::sendMessageToOwner(uint64_t id, const void* data, uint64_t size) {
    const auto* player = dynamic_cast<const Player*>(getEntity(id).get());
    if (!player || !player->getMessenger()) return;
    if (const auto payload = entityPayload(id, data, size))
        player->getMessenger()->sendRaw(Protocol::MessageType::EntityMessage, payload->data(), payload->size());
}

void ServerWorld::sendToViewers(uint64_t id, const void* data, uint64_t size, bool toOwner) {
    // Where the entity stands, when it has a place: players whose view box
    // does not hold it are not told.
    std::optional<glm::vec<3, cint<int>>> cell;
    if (auto* physical = dynamic_cast<PhysicsEntity*>(getEntity(id).get())) {
        const fixed3& p = physical->getPosition();
        cell.emplace(cellOfFixed(p.x), cellOfFixed(p.y),
                     cellOfFixed(p.z));
    }
    // One payload for every recipient; framed once when it travels uncompressed.
    std::optional<std::vector<uint8_t>> made = entityPayload(id, data, size);
    if (!made) return;
    const std::vector<uint8_t>& payload = *made;
    std::vector<uint8_t> frame;
    const bool framedOnce = payload.size() <= Protocol::compressionThreshold;
    if (framedOnce)
        Frame::append(frame, static_cast<uint8_t>(Protocol::MessageType::EntityMessage), payload.data(),
                      static_cast<uint16_t>(payload.size()));
    // A player's state sent outside the step's own (a teleport, noclip, a
    // refused move) is what its clients hold now.
    std::optional<Player::StateUpdateMessage> state;
    auto slot = stateSlots.find(id);
    if (slot != stateSlots.end() && size == sizeof(Player::StateUpdateMessage)) {
        state.emplace();
        std::memcpy(&*state, data, size);
        if (state->type != static_cast<uint32_t>(Player::MessageType::StateUpdate)) state.reset();
    }
    broadcast([&](Player& player, Messenger& messenger) {
        if (!toOwner && player.getId() == id) return;
        const bool inView =
            !cell || player.getId() == id || boxHolds(messenger.getVisibleBox(), cell->x, cell->y, cell->z);
        SentMark* mark = nullptr;
        if (state && player.getId() != id)
            if (auto to = stateSlots.find(player.getId()); to != stateSlots.end())
                mark = &sentMarks[to->second * stateStride + slot->second];
        // Out of the client's view, any other entity, and a player's messages
        // other than his state, wait until he is in view again; he then goes whole.
        if (!inView && (slot == stateSlots.end() || !state)) {
            withhold(player.getId(), id);
            return;
        }
        // Out of the client's view, only the state that takes a player the
        // client still shows out of it.
        if (!inView && (!mark || !mark->held || !mark->shown)) return;
        if (mark) {
            // Not what the step looked at: the next one compares.
            *mark = SentMark::sentAt(stepNumber, *state, false, inView);
            sentShapes[mark - sentMarks.data()] = SentShape::of(*state);
            if (!inView) {
                // Placed away, not where he went.
                const Player::StateUpdateMessage away = placedAway(*state, messenger.getVisibleBox());
                std::vector<uint8_t> placed(payload.begin(), payload.begin() + 8);
                placed.insert(placed.end(), reinterpret_cast<const uint8_t*>(&away),
                              reinterpret_cast<const uint8_t*>(&away) + sizeof away);
                messenger.sendRaw(Protocol::MessageType::EntityMessage, placed.data(), placed.size());
                return;
            }
        }
        if (framedOnce)
            messenger.sendFrames(frame.data(), frame.size());
        else
            messenger.sendShared(Protocol::MessageType::EntityMessage, payload);
    });
}

void ServerWorld::forEachPlayer(const std::function<void(Player&)>& function) {
    for (const auto& [name, player] : players) function(*player);
}

void ServerWorld::onPlayerUpdateBegins(Player& player) {
    const Box box = player.getViewBox();
    const std::shared_ptr<Messenger>& messenger = player.getMessenger();
    if (messenger) messenger->setVisibleChunkBox(box);
    const fixed3& at = player.getPosition();
    const glm::dvec3 from(double(at.x), double(at.y), double(at.z));
    Backlog& held = backlogs[player.getId()];
    Backlog* backlog = messenger ? &held : nullptr;
    ChunkStream* stream = backlog ? &backlog->chunks : nullptr;
    // The player's own chunk, amid the view box.
    auto middle = [](cint<int> low, cint<int> high) { return low + int(high - low - 16) / 2; };
    const Box own(middle(box.minX, box.maxX), middle(box.minY, box.maxY), middle(box.minZ, box.maxZ),
                  middle(box.minX, box.maxX) + 16, middle(box.minY, box.maxY) + 16, middle(box.minZ, box.maxZ) + 16);
    size_t entered = 0;
    held.retained = retainedTowards(held.retained, box, own, std::min(retainChunksPerStep, retainBudgetLeft), entered);
    retainBudgetLeft -= std::min(entered, retainBudgetLeft);
    const Box retained = held.retained;
    player.getView().setRetainBox(
        retained,
        [&](Chunk& chunk) {
            // Loaded is enough: a chunk that finished loading before it came into this view may wait
            // for its grid node, and no later load would bring it to this client.
            if (stream && !chunk.isLoading()) stream->add(chunk.shared_from_this(), from);
        },
        [&](Chunk& chunk) {
            if (stream) stream->remove(chunk);
        });
    // As much of what the view still needs as the connection takes in now;
    // the rest in later steps, as it drains.
    if (backlog) sendBacklog(player, *backlog, *messenger);
    player.updateDiggingState(*this);
    // Below z = -128.
    if (player.getPosition().z.getRaw() + (1LL << 39) < 0) player.achieve("main:DiggingDeeper", 4);
}

void ServerWorld::sendEntitiesOnLogin(const Player& player) {
    Backlog& backlog = backlogs[player.getId()];
    forEachEntity([&](std::shared_ptr<Entity> entity) {
        if (entity.get() != &player) backlog.entities.push_back(entity->getId());
    });
    if (const std::shared_ptr<Messenger>& messenger = player.getMessenger()) sendBacklog(player, backlog, *messenger);
}

void ServerWorld::sendBacklog(const Player& player, Backlog& backlog, Messenger& messenger) {
    if (backlog.nextEntity < backlog.entities.size()) {
        while (backlog.nextEntity < backlog.entities.size() && messenger.getQueuedBytes() < chunkWindow) {
            const std::shared_ptr<Entity> entity = getEntity(backlog.entities[backlog.nextEntity++]);
            if (entity && entity.get() != &player) {
                sendCreateEntity(player, messenger, *entity);
                unwithhold(player.getId(), entity->getId());
            }
        }
        if (backlog.nextEntity < backlog.entities.size()) return;
        std::vector<uint64_t>().swap(backlog.entities);
        backlog.nextEntity = 0;
    }
    backlog.chunks.pump(messenger, chunkWindow);
}

void ServerWorld::withhold(uint64_t playerId, uint64_t entityId) {
    if (auto column = stateSlots.find(entityId); column != stateSlots.end())
        if (auto row = stateSlots.find(playerId); row != stateSlots.end()) {
            heldBack[row->second * stateStride + column->second] = 1;
            return;
        }
    if (withheld[playerId].ids.insert(entityId).second) {
        // Looked at in this step's end whatever its cell was before: the
        // message may have found it where it no longer stands.
        WithheldEntity& entity = withheldEntities[entityId];
        ++entity.clients;
        entity.cell.reset();
    }
}

void ServerWorld::unwithhold(uint64_t playerId, uint64_t entityId) {
    if (auto column = stateSlots.find(entityId); column != stateSlots.end())
        if (auto row = stateSlots.find(playerId); row != stateSlots.end())
            heldBack[row->second * stateStride + column->second] = 0;
    auto found = withheld.find(playerId);
    if (found == withheld.end()) return;
    forgetWithheld(found->second, entityId);
    if (found->second.ids.empty()) withheld.erase(found);
}

bool ServerWorld::forgetWithheld(WithheldFrom& from, uint64_t entityId) {
    if (!from.ids.erase(entityId)) return false;
    auto entity = withheldEntities.find(entityId);
    if (entity != withheldEntities.end() && --entity->second.clients == 0) withheldEntities.erase(entity);
    return true;
}

void ServerWorld::forgetWithheldEverywhere(uint64_t entityId) {
    for (auto it = withheld.begin(); it != withheld.end();) {
        forgetWithheld(it->second, entityId);
        it = it->second.ids.empty() ? withheld.erase(it) : std::next(it);
    }
}

bool ServerWorld::loginEntitiesPending(uint64_t playerId) const {
    auto backlog = backlogs.find(playerId);
    return backlog != backlogs.end() && backlog->second.nextEntity < backlog->second.entities.size();
}

void ServerWorld::sendWithheldEntities() {
    sendWithheldPlayers();
    if (withheld.empty()) return;
    // Each withheld entity's cell, looked up once a step however many
    // clients it is withheld from; those that moved since the last step (or
    // were withheld anew) are looked at for every client, the others only
    // for a client whose view moved.
    std::vector<uint64_t> moved, gone;
    for (auto& [id, entry] : withheldEntities) {
        const auto* physical = dynamic_cast<const PhysicsEntity*>(getEntity(id).get());
        if (!physical || !physical->isAlive()) {
            gone.push_back(id);
            continue;
        }
        const fixed3& p = physical->getPosition();
        const glm::vec<3, cint<int>> cell(cellOfFixed(p.x), cellOfFixed(p.y), cellOfFixed(p.z));
        if (!entry.cell || *entry.cell != cell) moved.push_back(id);
        entry.cell = cell;
    }
    // Gone from the world or dead: nothing of it to send.
    for (uint64_t id : gone) forgetWithheldEverywhere(id);
    for (const auto& [player, messenger] : stepRecipients) {
        auto found = withheld.find(player->getId());
        if (found == withheld.end()) continue;
        WithheldFrom& from = found->second;
        // The login's entities still to go carry their state as it is then;
        // once they are through, everything is looked at again.
        if (loginEntitiesPending(player->getId())) {
            from.looked = false;
            continue;
        }
        const Box& box = messenger->getVisibleBox();
        // Whole, as it is now: a client that holds it takes the new copy in its place.
        auto sendIfInView = [&](uint64_t id) {
            const glm::vec<3, cint<int>>& cell = *withheldEntities.at(id).cell;
            if (!boxHolds(box, cell.x, cell.y, cell.z)) return false;
            sendCreateEntity(*player, *messenger, *getEntity(id));
            return true;
        };
        if (!from.looked || !(from.box == box)) {
            for (auto it = from.ids.begin(); it != from.ids.end();) {
                const uint64_t id = *it++;
                if (sendIfInView(id)) forgetWithheld(from, id);
            }
        } else {
            for (uint64_t id : moved)
                if (from.ids.count(id) && sendIfInView(id)) forgetWithheld(from, id);
        }
        from.box = box;
        from.looked = true;
        if (from.ids.empty()) withheld.erase(found);
    }
}

void ServerWorld::sendWithheldPlayers() {
    if (std::find(heldBack.begin(), heldBack.end(), uint8_t(1)) == heldBack.end()) return;
    // Each slot's player and cell, once a step.
    struct Holder {
        const Player* player = nullptr;
        std::optional<glm::vec<3, cint<int>>> cell;
    };
    std::vector<Holder> holders(stateSlotCount);
    for (const auto& [name, player] : players) {
        auto slot = stateSlots.find(player->getId());
        if (slot == stateSlots.end() || !player->isAlive()) continue;
        const fixed3& p = player->getPosition();
        holders[slot->second] = {player.get(), glm::vec<3, cint<int>>(cellOfFixed(p.x), cellOfFixed(p.y), cellOfFixed(p.z))};
    }
    for (const auto& [player, messenger] : stepRecipients) {
        auto row = stateSlots.find(player->getId());
        if (row == stateSlots.end()) continue;
        if (loginEntitiesPending(player->getId()))
            continue;
        uint8_t* held = heldBack.data() + row->second * stateStride;
        const Box& box = messenger->getVisibleBox();
        for (size_t slot = 0; slot < stateSlotCount; ++slot) {
            if (!held[slot]) continue;
            const Holder& holder = holders[slot];
            if (!holder.player) {
                held[slot] = 0;
                continue;
            }
            if (!boxHolds(box, holder.cell->x, holder.cell->y, holder.cell->z)) continue;
            sendCreateEntity(*player, *messenger, *holder.player);
            held[slot] = 0;
        }
    }
}

void ServerWorld::onPlayerUpdateOver(Player& player) {
    if (corkedForStep)
        stepMovers.emplace_back(player.getId(), &player);
    else
        player.sendStateUpdate();
}

void ServerWorld::sendStepStates() {
    if (stepMovers.empty()) return;
    // A state's frame: the entity message of the player's id and state.
    constexpr size_t payloadSize = 8 + sizeof(Player::StateUpdateMessage);
    constexpr size_t frameSize = Protocol::frameHeaderSize + payloadSize;
    static_assert(payloadSize <= Protocol::compressionThreshold, "sent uncompressed");
    stepStateFrames.clear();
    struct Mover {
        uint64_t id;
        size_t slot;
        glm::vec<3, cint<int>> cell;
        Player::StateUpdateMessage state;
        // Whether the position, velocity and angles are the previous step's.
        bool unchanged;
    };
    std::vector<Mover> movers;
    movers.reserve(stepMovers.size());
    uint8_t payload[payloadSize];
    for (const auto& [id, mover] : stepMovers) {
        // Only a player still in the world.
        if (getEntity(id).get() != mover) continue;
        auto slot = stateSlots.find(id);
        if (slot == stateSlots.end()) continue;
        const Player::StateUpdateMessage state = mover->getStateUpdate();
        std::memcpy(payload, &id, 8);
        std::memcpy(payload + 8, &state, sizeof state);
        Frame::append(stepStateFrames, static_cast<uint8_t>(Protocol::MessageType::EntityMessage), payload,
                      static_cast<uint16_t>(payloadSize));
        const fixed3& p = mover->getPosition();
        movers.push_back({id, slot->second,
                          {cellOfFixed(p.x), cellOfFixed(p.y),
                           cellOfFixed(p.z)},
                          state, false});
    }
    stepMovers.clear();
    if (stepShapes.size() < stateSlotCount) {
        stepShapes.resize(stateSlotCount);
        stepShapeSteps.resize(stateSlotCount);
    }
    for (Mover& mover : movers) {
        mover.unchanged = stepShapeSteps[mover.slot] != 0 && stepShapeSteps[mover.slot] + 1 == stepNumber &&
                          stepShapes[mover.slot].sameBits(mover.state);
        stepShapes[mover.slot] = SentShape::of(mover.state);
        stepShapeSteps[mover.slot] = stepNumber;
    }
    static_assert(movingStateSteps <= standingStateSteps);
    // Whether a client that was last sent `last` and `shape` of the mover
    // can go without its state now; if so, the mark is brought up to the step.
    auto canWait = [&](SentMark& last, const SentShape& shape, const Mover& mover) {
        // New to the client, or back in its view.
        if (!last.held || !last.shown || last.seen + 1 < stepNumber) return false;
        if (last.flags != mover.state.flags || last.noclip != mover.state.noclip) return false;
        // Standing (showing as what the client holds), a refresh; moving
        // (or coming to rest), every few steps. A player that shows as sent
        // in the step before and has not changed since still does.
        const bool steady = last.same && last.seen + 1 == stepNumber && mover.unchanged;
        const uint64_t since = stepNumber - last.step;
        if (since >= standingStateSteps) return false;
        if (since >= movingStateSteps) {
            if (!steady && (!last.mayBeNear(mover.state) || !shape.showsAs(mover.state))) return false;
            last.same = true;
        } else {
            last.same = steady;
        }
        last.seen = stepNumber;
        return true;
    };
    // The step's mover in each slot, so that a client's records are walked
    // in the order they lie; a player updated twice in the step keeps the
    // step's order instead.
    constexpr uint32_t noMover = UINT32_MAX;
    moverBySlot.assign(stateSlotCount, noMover);
    bool onceEach = true;
    for (size_t k = 0; k < movers.size(); ++k) {
        uint32_t& at = moverBySlot[movers[k].slot];
        if (at != noMover) onceEach = false;
        at = static_cast<uint32_t>(k);
    }
    clientTakes.resize(movers.size());
    // Each connection takes the states it gets in one piece: its own
    // player's always, another's only in its view box and when the client
    // needs it.
    for (const auto& [player, messenger] : stepRecipients) {
        const Box& box = messenger->getVisibleBox();
        const uint64_t own = player->getId();
        auto to = stateSlots.find(own);
        if (to == stateSlots.end()) {
            messenger->sendFrames(stepStateFrames.data(), stepStateFrames.size());
            continue;
        }
        SentMark* marks = sentMarks.data() + to->second * stateStride;
        SentShape* shapes = sentShapes.data() + to->second * stateStride;
        // What the client takes of a mover: nothing, the step's frame, or
        // the state placed away from its view.
        constexpr uint8_t takesNothing = 0, takesFrame = 1, takesPlacedAway = 2;
        auto takes = [&](size_t k) -> uint8_t {
            const Mover& mover = movers[k];
            if (mover.id == own) return takesFrame;
            SentMark& last = marks[mover.slot];
            const bool inView = boxHolds(box, mover.cell.x, mover.cell.y, mover.cell.z);
            if (inView ? canWait(last, shapes[mover.slot], mover) : !last.held || !last.shown) return takesNothing;
            // Out of view, the state goes once, placed away from the view as
            // the record of an unseen player is: it moves him out of what the
            // client shows without telling where he went.
            last = SentMark::sentAt(stepNumber, mover.state, true, inView);
            shapes[mover.slot] = SentShape::of(mover.state);
            return inView ? takesFrame : takesPlacedAway;
        };
        if (onceEach) {
            for (size_t slot = 0; slot < stateSlotCount; ++slot)
                if (const uint32_t k = moverBySlot[slot]; k != noMover) clientTakes[k] = takes(k);
        } else {
            for (size_t k = 0; k < movers.size(); ++k) clientTakes[k] = takes(k);
        }
        clientStateFrames.clear();
        for (size_t k = 0; k < movers.size(); ++k)
            if (clientTakes[k] == takesFrame) {
                const uint8_t* frame = stepStateFrames.data() + k * frameSize;
                clientStateFrames.insert(clientStateFrames.end(), frame, frame + frameSize);
            } else if (clientTakes[k] == takesPlacedAway) {
                const Player::StateUpdateMessage away = placedAway(movers[k].state, box);
                std::memcpy(payload, &movers[k].id, 8);
                std::memcpy(payload + 8, &away, sizeof away);
                Frame::append(clientStateFrames, static_cast<uint8_t>(Protocol::MessageType::EntityMessage), payload,
                              static_cast<uint16_t>(payloadSize));
            }
        if (!clientStateFrames.empty()) messenger->sendFrames(clientStateFrames.data(), clientStateFrames.size());
    }
}

void ServerWorld::stageHostState() {
    // Staged when a save begins rather than after every step of every
    // player: each commit still carries every record as it is then.
    for (const auto& [name, player] : players) stageRecord(*player);
}

void ServerWorld::onBlockGridUpdated(const Position& position, int blockId, uint8_t meta) {
    if (players.empty()) return;
    Protocol::BlockUpdate update;
    update.x = int(position.x);
    update.y = int(position.y);
    update.z = int(position.z);
    update.block = static_cast<uint32_t>(blockId);
    update.meta = meta;
    pendingUpdates.push_back(update);
}

void ServerWorld::update() {
    // The step's messages to each client leave together once it is over.
    std::vector<std::shared_ptr<Messenger>> corked;
    corked.reserve(players.size());
    stepRecipients.clear();
    for (const auto& [name, player] : players)
        if (const auto& messenger = player->getMessenger()) {
            messenger->cork();
            corked.push_back(messenger);
            stepRecipients.emplace_back(player, messenger);
        }
    corkedForStep = true;
    ++stepNumber;
    retainBudgetLeft = retainChunksPerStepForAll;
    LocalWorld::update();
    sendStepStates();
    sendWithheldEntities();
    sendBlockUpdates();
    corkedForStep = false;
    stepRecipients.clear();
    Messenger::uncorkAll(corked, waker);
    prioritiesStale = true;
    refusedRequests.flush();
}

void ServerWorld::sendBlockUpdates() {
    if (pendingUpdates.empty()) return;
    std::vector<Protocol::BlockUpdate> seen;
    for (const auto& [name, player] : players) {
        const auto& messenger = player->getMessenger();
        if (!messenger) continue;
        // Only what lies in the player's view box: the rest reaches the
        // client with the chunk when it comes into view.
        seen.clear();
        const Box& box = messenger->getVisibleBox();
        for (const Protocol::BlockUpdate& u : pendingUpdates)
            if (boxHolds(box, u.x, u.y, u.z)) seen.push_back(u);
        if (!seen.empty()) messenger->sendBlockUpdates(seen.data(), seen.size());
    }
    // Changes made while nobody could see them are not kept for later.
    pendingUpdates.clear();
}

void ServerWorld::playSound(Sound& sound, const Position& position, glm::vec3 velocity) {
    broadcast([&](Player&, Messenger& messenger) {
        if (!boxHolds(messenger.getVisibleBox(), position.x, position.y, position.z)) return;
        messenger.sendPlaySoundMessage(sound.getName(), glm::ivec3(int(position.x), int(position.y), int(position.z)),
                                       velocity);
    });
}

void ServerWorld::onBeltViewUpdated(const BeltView& view) {
    broadcast([&](Player&, Messenger& messenger) { messenger.sendBeltViewUpdatedMessage(view); });
}

void ServerWorld::onBeltViewRemoved(uint64_t id) {
    broadcast([&](Player&, Messenger& messenger) { messenger.sendBeltViewRemovedMessage(id); });
}

void ServerWorld::onChunkLoaded(std::shared_ptr<Chunk> chunk) {
    post([chunk = std::move(chunk)](ServerWorld& world) {
        if (chunk->isPurged()) return;
        // Only to the streams of the views that hold it, sent with the rest
        // of each at its connection's pace.
        for (const auto& [name, player] : world.players) {
            const std::shared_ptr<Messenger>& messenger = player->getMessenger();
            if (!messenger) continue;
            // A chunk of the view box its view does not retain yet goes when it enters.
            auto found = world.backlogs.find(player->getId());
            if (found == world.backlogs.end() || !Messenger::boxHoldsChunk(found->second.retained, *chunk)) continue;
            const fixed3& at = player->getPosition();
            Backlog& backlog = found->second;
            backlog.chunks.add(chunk, glm::dvec3(double(at.x), double(at.y), double(at.z)));
            world.sendBacklog(*player, backlog, *messenger);
        }
    });
}

void ServerWorld::close() {
    // Each connection ends once its message is out, as for a kick.
    for (const auto& [name, player] : players) kickSilently(name, "The server is shutting down.");
    LocalWorld::close();
}

// User administration ---------------------------------------------------------

bool ServerWorld::kickSilently(const std::string& name, const std::string& reason) {
    std::shared_ptr<Player> player = getPlayer(name);
    if (!player) return false;
    player->kicked.store(true);
    if (const auto& messenger = player->getMessenger()) {
        messenger->sendKickedFromServerMessage(reason);
        // The receiving thread would see the flag only with the client's
        // next message; the connection's end makes it stop now. The writes
        // queued before go out first.
        messenger->closeAfterQueuedWrites();
    }
    return true;
}

bool ServerWorld::kick(const std::string& name, const std::string& reason) {
    if (!kickSilently(name, reason)) return false;
    // The reason was typed by an administrator: one line, at most an excerpt.
    Log::info(formatString("User '$+' was kicked: $+", name, Log::excerpt(Log::joinLines(reason))));
    sendChatToAllPlayers(formatString("Player '$+' was kicked from the game.", name), ChatColor::warning);
    return true;
}

std::string ServerWorld::ban(const std::string& name) {
    std::string error = userDB.banUser(name);
    if (!error.empty()) return error;
    if (kickSilently(name, "You've been banned.")) Log::info(formatString("User '$+' was banned and kicked.", name));
    sendChatToAllPlayers(formatString("Player '$+' has been banned.", name), ChatColor::warning);
    return "";
}

std::string ServerWorld::unban(const std::string& name) {
    std::string error = userDB.unbanUser(name);
    if (!error.empty()) return error;
    sendChatToAllPlayers(formatString("Player '$+' has been unbanned.", name), ChatColor::success);
    return "";
}

bool ServerWorld::grantPermission(const std::string& name, UserPermission permission) {
    if (!userDB.grantPermission(name, permission)) return false;
    if (std::shared_ptr<Player> player = getPlayer(name)) {
        UserPermissions set = player->getPermissions();
        set += permission;
        player->setPermissions(set);
    }
    return true;
}

bool ServerWorld::revokePermission(const std::string& name, UserPermission permission) {
    if (!userDB.revokePermission(name, permission)) return false;
    if (std::shared_ptr<Player> player = getPlayer(name)) {
        UserPermissions set = player->getPermissions();
        set -= permission;
        player->setPermissions(set);
    }
    return true;
}

std::optional<ServerWorld::PlayerInfo> ServerWorld::getPlayerInfo(const std::string& name) {
    UserDB::User user;
    if (!userDB.getUserInfo(name, user)) return std::nullopt;
    PlayerInfo info;
    info.permissions = user.permissions;
    if (players.count(name)) {
        info.status = PlayerStatus::Online;
        return info;
    }
    switch (user.state) {
    case UserDB::UserState::Active:
    case UserDB::UserState::SessionStarted: info.status = PlayerStatus::Offline; break;
    case UserDB::UserState::Banned: info.status = PlayerStatus::Banned; break;
    case UserDB::UserState::AwaitingApproval: info.status = PlayerStatus::AwaitingApproval; break;
    default: crash(formatString("User '$+' is in an invalid state", name));
    }
    return info;
}

// Player messages ---------------------------------------------------------------

void ServerWorld::onRefusedRequest(Player& player, const std::string& line) {
    const std::string& name = player.getName();
    refusedRequests.write(formatString("'$+'", name), RefusalLog::Level::Warn, line);
    if (player.kicked.load() || getPlayer(name).get() != &player) return;
    auto rate = refusalRates.try_emplace(name, newRefusalBurst, newRefusalsPerSecond).first;
    if (rate->second.take(platform::steadyMillis())) return;
    Log::warn(formatString("User '$+' kept sending requests the server refused and has been disconnected.", name));
    kickSilently(name, "You sent too many requests that the server refused.");
}

void ServerWorld::onPlayerMessage(Player& player, const void* data, uint64_t size) {
    if (size >= 4) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        uint32_t code;
        std::memcpy(&code, bytes, 4);
        switch (static_cast<Player::MessageType>(code)) {
        case Player::MessageType::Chat:
            if (size <= 4) break;
            onChat(player, bytes + 4, size - 4);
            return;
        case Player::MessageType::StateUpdate:
            if (size != sizeof(Player::StateUpdateMessage)) break;
            player.onClientStateUpdate(data, size);
            return;
        case Player::MessageType::Typing: player.onClientTyping(data, size); return;
        default: break;
        }
    }
    LocalWorld::onPlayerMessage(player, data, size);
}

// The broadcast "<name> line" with its three colour bytes fits one frame.
static_assert(ServerWorld::maxChatLineLength + Protocol::maxUserNameLength + 3 + 3 <= Protocol::maxPayloadLength);

void ServerWorld::onChat(Player& player, const uint8_t* text, uint64_t length) {
    const void* end = std::memchr(text, 0, length);
    uint64_t size = end ? static_cast<uint64_t>(static_cast<const uint8_t*>(end) - text) : length;
    std::string line(reinterpret_cast<const char*>(text), std::min<uint64_t>(size, maxChatLineLength));
    for (char& c : line)
        if (c == '\n') c = ' ';
    if (line.empty()) return;
    // Neither the log nor the other players take more than the rate.
    auto rate = chatRates.try_emplace(player.getName(), newChatBurst, newChatLinesPerSecond).first;
    if (!rate->second.take(platform::steadyMillis())) {
        player.writeChat("You are sending lines too fast; this one was not sent.", ChatColor::error);
        return;
    }
    if (line[0] == '/') {
        processCommand(player, line.substr(1));
        return;
    }
    Log::info(formatString("[CHAT] <$+> $+", player.getName(), Log::excerpt(line)));
    sendChatToAllPlayers(formatString("<$+> $+", player.getName(), line), ChatColor::plain);
}
