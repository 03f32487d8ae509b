/*
 * Runs a world around a single player object, which is made while the world is constructed and
 * shared between the entity table and this class. Each player update stages a fresh record through
 * the planner, and the next opening reads it back. The player pointer is empty after a failed
 * opening or a close, so the code that runs every frame or visits players tests it first.
 */
#include "net/SinglePlayerWorld.h"

#include <cstring>

#include "core/Sound.h"
#include "entities/Player.h"
#include "storage/StoreFile.h"

SinglePlayerWorld::SinglePlayerWorld(const std::string& path) : LocalWorld(path) { makePlayer(); }

SinglePlayerWorld::SinglePlayerWorld(const std::string& path, std::unique_ptr<StoreFile> file)
    : LocalWorld(path, std::move(file)) {
    makePlayer();
}

SinglePlayerWorld::~SinglePlayerWorld() { player.reset(); }

void SinglePlayerWorld::makePlayer() {
    if (!fatalError.empty()) return;
    auto made = std::make_shared<Player>(*this, "main:player", allocEntityId(), "");
    if (areCheatsEnabled()) {
        UserPermissions all;
        all.setAll();
        made->setPermissions(all);
    }
    made->setViewDistancePreferences(255, 255);
    std::vector<uint8_t> bytes;
    // The record is applied after the defaults above and before the player joins the entities, so
    // onLoaded and the gadgets meet the restored state. Without a record the new player stays as
    // made.
    if (planner.read(playerFile, store, bytes)) made->deserializeState(bytes.data(), bytes.size());
    entities[made->getId()] = made;
    player = made;
    registerChunkInterestedEntity(made);
    made->onLoaded(*this);
    for (int slot = 0; slot < Player::equipmentSlots; ++slot) made->reattachGadget(slot);
}

void SinglePlayerWorld::close() {
    LocalWorld::close();
    player.reset();
}

void SinglePlayerWorld::fastUpdate() {
    LocalWorld::fastUpdate();
    if (IChunkWindow* window = getChunkWindow(); window && player) window->setVisibleBox(player->getViewBox());
}

void SinglePlayerWorld::sendMessageToEntity(uint64_t id, const void* data, uint64_t size) {
    deliverEntityMessage(id, data, size);
}

void SinglePlayerWorld::onPlayerUpdateOver(Player& updated) {
    std::vector<uint8_t>& bytes = planner.newFile(playerFile);
    // The buffer may still hold the record staged by an earlier step, so it is emptied before the
    // new one is written.
    bytes.clear();
    updated.serializeState(bytes);
}

void SinglePlayerWorld::forEachPlayer(const std::function<void(Player&)>& function) {
    if (player) function(*player);
}

void SinglePlayerWorld::onPlayerMessage(Player& from, const void* data, uint64_t size) {
    uint32_t code = 0;
    if (size >= 4) std::memcpy(&code, data, 4);
    // A message too short for a code keeps code 0, and a chat code with no text behind it also
    // goes to the local world.
    if (size <= 4 || code != static_cast<uint32_t>(Player::MessageType::Chat)) {
        LocalWorld::onPlayerMessage(from, data, size);
        return;
    }
    const char* text = static_cast<const char*>(data) + 4;
    // The text ends at the first zero byte or, without one, at the end of the message, so the
    // sender need not terminate it.
    const void* end = std::memchr(text, 0, size - 4);
    std::string line(text, end ? static_cast<const char*>(end) - text : size - 4);
    for (char& c : line)
        if (c == '\n') c = ' ';
    if (line.empty()) return;
    // Only one slash goes: "/set a b" and "set a b" both become "set a b", while "//x" becomes
    // "/x". The empty check above makes reading the first character valid.
    if (line[0] == '/') line.erase(0, 1);
    processCommand(from, line);
}

void SinglePlayerWorld::playSound(Sound& sound, const Position& position, glm::vec3 velocity) {
    // Block (10, 64, -3) sounds from (10.5, 64.5, -2.5).
    glm::vec3 centre(static_cast<float>(static_cast<int>(position.x)) + 0.5f,
                     static_cast<float>(static_cast<int>(position.y)) + 0.5f,
                     static_cast<float>(static_cast<int>(position.z)) + 0.5f);
    sound.play(centre, velocity, 1.0f, 1.0f);
}
