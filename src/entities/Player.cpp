#include "entities/Player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "controllers/Controller.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/GadgetController.h"
#include "controllers/InventoryController.h"
#include "controllers/MapController.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "entities/AirMovementPhysics.h"
#include "entities/ItemEntity.h"
#include "entities/MovementPhysics.h"
#include "items/IEquipment.h"
#include "items/Food.h"
#include "items/Item.h"
#include "items/ItemRegistry.h"
#include "machines/Machine.h"
#include "machines/components/AttributionComponent.h"
#include "progression/JoinMilestone.h"
#include "progression/MilestoneRegistry.h"
#include "progression/PlayerTriggerRegistry.h"
#include "net/Messenger.h"
#include "net/RemoteWorld.h"
#include "net/ServerWorld.h"
#include "net/UserDB.h"
#include "platform/Clock.h"

static_assert(sizeof(Player::RightClickMessage) == 56);
static_assert(sizeof(Player::SetSelectedSlotMessage) == 8);
static_assert(sizeof(Player::StateUpdateMessage) == 72);
static_assert(sizeof(Player::UpdateDigStateMessage) == 32);
static_assert(std::endian::native == std::endian::little, "player messages are sent as their bytes");

Player::HandTool Player::handToolInstance;

namespace {

constexpr float yawPeriod = 6.283f;

ItemContainer& declareStores(ItemContainer& container) {
    container.withStore("inventory", Player::inventorySlots)
        .withStore("equipment", Player::equipmentSlots, ItemStore::Rules::itemExtends<IEquipment>())
        .withStore("trash", Player::trashSlots);
    return container;
}

fixed3 fromRaw(const int64_t raw[3]) {
    return {fixed::fromRaw(raw[0]), fixed::fromRaw(raw[1]), fixed::fromRaw(raw[2])};
}

void toRaw(const fixed3& v, int64_t raw[3]) {
    for (int a = 0; a < 3; ++a) raw[a] = static_cast<long long>(v[a].getRaw());
}

double lengthOf(const fixed3& v) {
    double x = double(v.x), y = double(v.y), z = double(v.z);
    return std::sqrt(x * x + y * y + z * z);
}

// The first worn item's bonus above 0.0001, else the last one taken (0 when
// nothing is worn).
bool wearsAnything(const ItemStore& equipment) {
    for (const ItemStack& stack : equipment)
        if (stack.getItemAs<IEquipment>()) return true;
    return false;
}

// The store is const when the bonus is only read.
template <typename Store, typename F>
float equipmentBonus(Store& equipment, F generate) {
    float e = 0;
    if (!wearsAnything(equipment)) return e;
    auto it = equipment.begin();
    for (int slot = 0; slot < equipment.getNumSlots(); ++slot, ++it) {
        auto& stack = *it;
        auto* worn = stack.template getItemAs<IEquipment>();
        if (!worn) continue;
        e = generate(*worn, stack);
        if (e > 0.0001f) break;
    }
    return e;
}

} // namespace

// ---- Hand tool ----

bool Player::HandTool::canDig(const ItemStack&, const Block& block) const {
    return const_cast<Block&>(block).canManuallyDig();
}

float Player::HandTool::getPowerAgainst(const ItemStack&, const Block&) const {
    return 1.0f;
}

const Sound& Player::HandTool::getDigSoundFor(const ItemStack&, const Block&) const {
    return Sound::NONE;
}

void Player::HandTool::harvest(ItemStack&, LocalWorld& world, const glm::vec<3, cint<int>>& position) const {
    world.breakBlock(position, true);
}

// ---- Construction ----

Player::Player(World& world, std::string typeName, uint64_t id, std::string name)
    : CameraEntity(world, std::move(typeName), id, glm::dvec3(0, 0, 60), glm::vec3(0)),
      IChunkInterestedEntity(static_cast<Entity&>(*this)), name(std::move(name)),
      stomach{"main:apple", "main:apple", "main:apple"}, interestPosition(position),
      inventoryStore(&declareStores(itemContainer).store("inventory")),
      equipmentStore(&itemContainer.store("equipment")), trashStore(&itemContainer.store("trash")),
      selected(inventoryStore->at(0)), lastAcceptedPosition(position) {
    stomach.reserve(8);
    for (int i = 0; i < numControllerChannels; ++i)
        controllerChannels.push_back(std::make_unique<ControllerChannel>(*this, static_cast<uint8_t>(i)));
    if (world.isLocal()) {
        // One callback for every store: a server tells the client of each
        // change; a worn item learns that it was put on.
        bool onServer = dynamic_cast<ServerWorld*>(&world) != nullptr;
        itemContainer.withStackUpdatedCallback([this, onServer](const std::string& storeName, int slot,
                                                                const ItemStack& stack) {
            if (onServer)
                sendSerialMessage(MessageType::SlotUpdate, storeName, static_cast<uint32_t>(slot), stack);
            if (storeName != "equipment") return;
            reattachGadget(slot);
            if (!stack.isEmpty()) stack.getItem()->onEquippedBy(*this, stack);
        });
    }
}

Player::~Player() {
    // A player going away tells nobody of its stores (the selected slot's
    // last changes are delivered as it goes, perhaps with its world half gone).
    itemContainer.withStackUpdatedCallback([](const std::string&, int, const ItemStack&) {});
    // The controllers go while the player they belong to is still whole.
    controllerChannels.clear();
}

WorldView& Player::getView() {
    if (!view) view = std::make_unique<WorldView>(world);
    return *view;
}

void Player::onLoaded(LocalWorld& local) {
    if (cursorStack.isEmpty()) return;
    local.spawn<ItemEntity>(position, fixed3(fixed(), fixed(), fixed()), cursorStack);
    cursorStack = ItemStack();
}

// ---- Physics ----

BoundingBox<fixed> Player::getBoundingBox(const fixed3& p) const {
    fixed half = fixed::fromRaw(halfWidthRaw);
    fixed height = crouching ? fixed(crouchingHeight) : fixed(standingHeight);
    return {p.x - half, p.y - half, p.z, p.x + half, p.y + half, p.z + height};
}

std::optional<bool> Player::canGoTo(const fixed3& p) {
    std::optional<bool> free = PhysicsEntity::canGoTo(p);
    if (free && *free && onGround && controlFlags.contains(ControlFlag::Crouch)) {
        std::optional<bool> below = PhysicsEntity::canGoTo(p - fixed3(fixed(), fixed(), fixed::fromRaw(0x10000000)));
        if (below && *below) return false;
    }
    return free;
}

bool Player::onCollision() {
    if (controlFlags.contains(ControlFlag::Crouch)) return false;
    fixed3 target(position.x + velocity.x, position.y + velocity.y, position.z);
    std::optional<bool> free = canGoTo(target);
    if (!free || *free) return false;
    for (int i = 1; i <= 8; ++i) {
        fixed3 raised(target.x, target.y, target.z + fixed::fromRaw(static_cast<long long>(i) << 29));
        std::optional<bool> ok = canGoTo(raised);
        if (ok && *ok) {
            position = raised;
            return true;
        }
    }
    return false;
}

fixed3 Player::getEyePos() const {
    return {position.x, position.y, position.z + (crouching ? fixed(1.625f) : fixed(2.25f))};
}

void Player::achieve(const std::string& milestoneId, int achievementBit) {
    if (hasCompletedAchievement(milestoneId, achievementBit)) return;
    milestoneProgress[milestoneId] |= uint64_t{1} << (achievementBit & 63);
    // Content the registry does not know is recorded and sent, but not announced.
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    const Milestone::Achievement* achievement = milestone ? milestone->findAchievement(achievementBit) : nullptr;
    if (achievement) {
        bool completed = hasCompletedMilestone(milestoneId);
        std::string positive = ChatColor::code(ChatColor::positiveStat), done = ChatColor::code(ChatColor::progressDone);
        if (auto* server = dynamic_cast<ServerWorld*>(&world)) {
            server->sendChatToAllPlayers(
                formatString("$+ACHIEVEMENT UNLOCKED by $+: $+$+", positive, name, done, achievement->title),
                ChatColor::plain);
            Log::info(formatString("Achievement unlocked by $+: $+", name, achievement->title));
            if (completed) {
                server->sendChatToAllPlayers(
                    formatString("$+MILESTONE COMPLETED by $+: $+$+", positive, name, done, milestone->title),
                    ChatColor::plain);
                Log::info(formatString("Milestone completed by $+: $+", name, milestone->title));
            }
        } else {
            writeChat(formatString("$+ACHIEVEMENT UNLOCKED: $+$+", positive, done, achievement->title), ChatColor::plain);
            if (completed)
                writeChat(formatString("$+MILESTONE COMPLETED: $+$+", positive, done, milestone->title),
                          ChatColor::plain);
        }
    }
    sendSerialMessage(MessageType::AchievementCompleted, milestoneId, static_cast<uint8_t>(achievementBit));
}

void Player::onBlockPlaced(const std::string& blockName, const glm::vec<3, cint<int>>& position) {
    playerTriggerRegistry.raise(*this, formatString("main:BlockPlaced::$+", blockName));
    auto* local = dynamic_cast<LocalWorld*>(&world);
    if (!local) return;
    std::shared_ptr<Machine> machine = local->findMachine(position);
    if (!machine || machine->getPosition() != position) return;
    if (auto* attribution = machine->tryGetComponent<AttributionComponent>())
        attribution->attribute(AttributionComponent::placedKey, *this);
}

// ---- Progress ----

bool Player::hasCompletedAchievement(const std::string& milestoneId, int index) {
    if (milestoneId == JoinMilestone::ID) return isAchievementReachable(milestoneId, index);
    return (milestoneProgress[milestoneId] >> (static_cast<unsigned>(index) % 64)) & 1;
}

bool Player::hasCompletedMilestone(const std::string& milestoneId) {
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    if (!milestone) return false;
    uint64_t progress = milestoneProgress[milestoneId];
    return (progress & milestone->achievementMask) == milestone->achievementMask;
}

bool Player::isAchievementReachable(const std::string& milestoneId, int index) {
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    const Milestone::Achievement* achievement = milestone ? milestone->findAchievement(index) : nullptr;
    if (!achievement) return false;
    for (const Milestone::Dependency& dependency : achievement->dependencies)
        if (!hasCompletedAchievement(dependency.milestoneId, dependency.index)) return false;
    return true;
}

bool Player::isMilestoneReachable(const std::string& milestoneId) {
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    if (!milestone) return false;
    for (int index : milestone->achievementOrder)
        if (isAchievementReachable(milestoneId, index)) return true;
    return false;
}

// ---- Food ----

bool Player::tryEat(const std::string& foodId) {
    if (stomach.size() >= maxFoods) return false;
    stomach.push_back(foodId);
    sendStomachUpdate();
    return true;
}

void Player::digestFood() {
    if (stomach.empty()) return;
    if (++digestionCounter < getFeedingSteps(stomach.front())) return;
    stomach.erase(stomach.begin());
    digestionCounter = 0;
    if (stomach.empty()) sendStomachUpdate();
}

void Player::setStomach(std::vector<std::string> foods) {
    if (foods.size() > maxFoods) foods.resize(maxFoods);
    stomach = std::move(foods);
    digestionCounter = 0;
    sendStomachUpdate();
}

void Player::sendStomachUpdate() {
    // Only the host tells: a client's copy digests alongside, and a host
    // takes no stomach from a client.
    if (!world.isLocal()) return;
    sendSerialMessage(MessageType::Stomach, stomach, digestionCounter);
}

uint32_t Player::getFeedingSteps(const std::string& foodId) {
    const auto* food = dynamic_cast<const Food*>(itemRegistry.getItemByName(foodId));
    return food ? std::max<uint32_t>(1, food->getFeedingSteps()) : 1;
}

// ---- Equipment ----

glm::vec3 Player::getGlowColor() {
    glm::vec3 glow(0.0f);
    const ItemStore& hotBar = inventory();
    auto it = hotBar.begin();
    for (int slot = 0; slot < 10; ++slot, ++it) {
        const ItemStack& stack = *it;
        if (!stack.isEmpty()) glow += static_cast<float>(stack.getStackSize()) * stack.getItem()->getGlowColor(stack);
    }
    return glow;
}

// ---- Map pins ----

Player::MapPin* Player::findMapPin(const std::string& pinName) {
    for (MapPin& pin : mapPins)
        if (pin.name == pinName) return &pin;
    return nullptr;
}

void Player::onMapPinsUpdated() {
    sendSerialMessage(MessageType::MapPins, mapPins);
}

void Player::addMapPin(const std::string& pinName, int32_t x, int32_t y, RGBABytes color) {
    if (mapPins.size() >= maxMapPins) return;
    MapPin pin;
    pin.name = pinName.substr(0, maxNameBytes);
    pin.x = x;
    pin.y = y;
    pin.flag = true;
    pin.color = color;
    mapPins.push_back(std::move(pin));
    onMapPinsUpdated();
}

void Player::renameMapPin(size_t index, const std::string& pinName) {
    if (index >= mapPins.size()) return;
    mapPins[index].name = pinName.substr(0, maxNameBytes);
    onMapPinsUpdated();
}

void Player::setMapPinColor(size_t index, RGBABytes color) {
    if (index >= mapPins.size()) return;
    color.a = 255;
    mapPins[index].color = color;
    onMapPinsUpdated();
}

void Player::toggleMapPin(size_t index) {
    if (index >= mapPins.size()) return;
    mapPins[index].flag = !mapPins[index].flag;
    onMapPinsUpdated();
}

void Player::setMapPinFlag(size_t index, bool shown) {
    if (index >= mapPins.size()) return;
    mapPins[index].flag = shown;
    onMapPinsUpdated();
}

void Player::deleteMapPin(size_t index) {
    if (index >= mapPins.size()) return;
    mapPins.erase(mapPins.begin() + static_cast<std::ptrdiff_t>(index));
    onMapPinsUpdated();
}

// ---- Chunk interest ----

bool Player::registerInterests(std::vector<std::function<float(glm::ivec3)>>& out) {
    glm::dvec3 at(double(position.x), double(position.y), double(position.z));
    out.push_back([at](glm::ivec3 block) {
        glm::dvec3 d = glm::dvec3(block) - at;
        return static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / 512.0);
    });
    bool changed = moved;
    moved = false;
    return changed;
}

bool Player::areChunksLoaded() {
    cint<int> c[3];
    for (int a = 0; a < 3; ++a) {
        int truncated = static_cast<int>(static_cast<long long>(static_cast<cint<long long>>(position[a])));
        c[a] = truncated & ~15;
    }
    if (world.areChunksHeldAround({c[0], c[1], c[2]})) return true;
    for (int dx = -16; dx <= 16; dx += 16)
        for (int dy = -16; dy <= 16; dy += 16)
            for (int dz = -16; dz <= 16; dz += 16)
                if (!world.getBlockAt({c[0] + dx, c[1] + dy, c[2] + dz})) return false;
    return true;
}

BoundingBox<cint<int>> Player::getViewBox() const {
    BlockPosition cell = cellOf(position);
    cint<int> cx = static_cast<int>(cell.x) & ~15, cy = static_cast<int>(cell.y) & ~15,
              cz = static_cast<int>(cell.z) & ~15;
    int h = std::min(settings.horizontalViewDistance, int(preferredHorizontal)) * 16;
    int v = std::min(settings.verticalViewDistance, int(preferredVertical)) * 16;
    return {cx - h, cy - h, cz - v, cx + h + 16, cy + h + 16, cz + v + 16};
}

// ---- Step ----

void Player::updateCrouching() {
    if (controlFlags.contains(ControlFlag::Crouch)) {
        crouching = true;
    } else if (crouching) {
        crouching = false;
        std::optional<bool> free = canGoTo(position);
        if (!free || !*free) crouching = true;
    }
}

void Player::wrapCamera() {
    if (!std::isfinite(yaw)) yaw = 0;
    // Far out of range a step of 6.283 no longer changes the value.
    if (std::fabs(yaw) > 64 * yawPeriod) yaw = std::fmod(yaw, yawPeriod);
    while (yaw >= yawPeriod) yaw -= yawPeriod;
    while (yaw < 0) yaw += yawPeriod;
}

void Player::update() {
    // Held at its top, so that it never wraps.
    if (stepsSinceAccepted < std::numeric_limits<int>::max()) ++stepsSinceAccepted;
    fixed3 fromInterest = position - interestPosition;
    double dx = double(fromInterest.x), dy = double(fromInterest.y), dz = double(fromInterest.z);
    if (dx * dx + dy * dy + dz * dz > 32.0) {
        interestPosition = position;
        moved = true;
    }
    for (auto& channel : controllerChannels) channel->update();
    updateCrouching();
    world.onPlayerUpdateBegins(*this);
    if (wearsAnything(equipment())) {
        auto it = equipment().begin();
        for (int slot = 0; slot < equipment().getNumSlots(); ++slot, ++it) {
            ItemStack& stack = *it;
            if (auto* worn = stack.getItemAs<IEquipment>()) worn->onPlayerUpdating(*this, stack);
        }
    }
    wrapCamera();
    if (areChunksLoaded()) {
        digestFood();
        if (noclip) {
            updateNoclip();
        } else {
            Block* block = world.getBlockAt(cellOf(position));
            if (block) block->getMovementPhysicsInside().updatePlayer(*this);
            PhysicsEntity::update();
        }
    }
    world.onPlayerUpdateOver(*this);
    selected.flush();
}

// ---- Movement ----

void Player::onJumping() {
    if (!onGround) return;
    onGround = false;
    velocity.z = fixed(jumpVelocity);
}

void Player::updateNoclip() {
    glm::vec2 forward(std::sin(yaw) * noclipSpeed, std::cos(yaw) * noclipSpeed);
    glm::vec2 right(std::sin(yaw + rightAngle) * noclipSpeed, std::cos(yaw + rightAngle) * noclipSpeed);
    auto add = [this](glm::vec2 v, int sign) {
        position.x += sign > 0 ? fixed(v.x) : -fixed(v.x);
        position.y += sign > 0 ? fixed(v.y) : -fixed(v.y);
    };
    if (controlFlags.contains(ControlFlag::Forward)) add(forward, 1);
    if (controlFlags.contains(ControlFlag::Backwards)) add(forward, -1);
    if (controlFlags.contains(ControlFlag::Right)) add(right, 1);
    if (controlFlags.contains(ControlFlag::Left)) add(right, -1);
    if (controlFlags.contains(ControlFlag::Jump)) position.z += fixed(noclipSpeed);
    if (controlFlags.contains(ControlFlag::Crouch)) position.z -= fixed(noclipSpeed);
}

void Player::playFootstepSounds() {
    footstepDistance += static_cast<float>(lengthOf(velocity));
    BoundingBox<fixed> box = getBoundingBox(position);
    BlockPosition under = cellOf({position.x, position.y, box.minZ - fixed(0.1f)});
    Block* block = world.getBlockAt(under);
    if (!block) {
        footstepDistance = 4.0f;
        return;
    }
    if (footstepDistance <= 4.0f) return;
    footstepSide = -footstepSide;
    glm::vec3 right = getRightVector();
    float side = 0.4f * static_cast<float>(footstepSide);
    glm::vec3 at(float(double(position.x)) + right.x * side, float(double(position.y)) + right.y * side,
                 float(double(box.minZ)) + 0.1f + right.z * side);
    glm::vec3 speed(float(double(velocity.x)), float(double(velocity.y)), float(double(velocity.z)));
    // Seeded once per thread from the random device: seeding at every
    // footstep cost more than the rest of the player's step.
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    float pitchShift = unit(random), gainShift = unit(random);
    block->getRandomFootstepSound().play(at, speed, 1.0f + 0.1f * pitchShift, 1.0f + 0.1f * gainShift);
    footstepDistance -= 4.0f;
}

float Player::getEquipmentAcceleration() {
    return equipmentBonus(equipment(),
                          [](IEquipment& worn, ItemStack& stack) { return worn.generateAcceleration(stack); });
}

float Player::getEquipmentThrust() {
    return equipmentBonus(equipment(), [](IEquipment& worn, ItemStack& stack) { return worn.generateThrust(stack); });
}

float Player::readEquipmentAcceleration() const {
    return equipmentBonus(std::as_const(*equipmentStore),
                          [](IEquipment& worn, const ItemStack& stack) { return worn.getAcceleration(stack); });
}

float Player::readEquipmentThrust() const {
    return equipmentBonus(std::as_const(*equipmentStore),
                          [](IEquipment& worn, const ItemStack& stack) { return worn.getThrust(stack); });
}

int Player::pullFluidFromEquipment(const std::string& fluidName, int amount) {
    int taken = 0;
    if (amount <= 0) return 0;
    auto it = equipment().begin();
    for (int slot = 0; slot < equipment().getNumSlots() && taken < amount; ++slot, ++it) {
        ItemStack& stack = *it;
        auto* worn = stack.getItemAs<IEquipment>();
        if (!worn) continue;
        // What a worn item reports beyond what was asked is not counted.
        taken += std::clamp(worn->pullFluidForEquipment(stack, fluidName, amount - taken), 0, amount - taken);
    }
    return taken;
}

// ---- Messages ----

namespace {

uint32_t codeOf(const void* data) {
    uint32_t code;
    std::memcpy(&code, data, 4);
    return code;
}

template <typename R>
bool readPlain(const void* data, uint64_t size, R& record) {
    if (size != sizeof(R)) return false;
    std::memcpy(&record, data, sizeof(R));
    return true;
}

} // namespace

bool Player::acceptsFromClient(const void* data, uint64_t size) const {
    if (size < 4) return false;
    switch (static_cast<MessageType>(codeOf(data))) {
    case MessageType::SlotUpdate:
    case MessageType::DigState:
    case MessageType::AchievementCompleted:
    case MessageType::MapPins:
    case MessageType::Stomach: return false;
    default: return true;
    }
}

void Player::onMessage(const void* data, uint64_t size) {
    if (size < 4) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (static_cast<MessageType>(codeOf(data))) {
    case MessageType::SelectSlot: {
        SetSelectedSlotMessage message;
        if (!readPlain(data, size, message)) break;
        if (message.slot < static_cast<uint32_t>(inventorySlots)) selectSlot(static_cast<int>(message.slot));
        return;
    }
    case MessageType::OpenInventory: openInventory(); return;
    case MessageType::OpenMap: openMap(); return;
    case MessageType::DigState: {
        UpdateDigStateMessage message;
        if (!readPlain(data, size, message)) break;
        onDigState(message);
        return;
    }
    case MessageType::AchievementCompleted: {
        // A whole record or nothing.
        std::string milestone;
        uint8_t index = 0;
        size_t used = deserialize(bytes + 4, size - 4, milestone, index);
        if (used != 0 && used == size - 4) onAchievementCompleted(milestone, index);
        return;
    }
    default: break;
    }
    world.onPlayerMessage(*this, data, size);
}

void Player::onDigState(const UpdateDigStateMessage& message) {
    digState.digging = message.digging != 0;
    digState.block = {message.block[0], message.block[1], message.block[2]};
    digState.progress = message.progress;
    digState.power = message.power;
    digState.hardness = message.hardness;
    if (!digState.digging) {
        digSound.setSound(Sound::NONE);
        return;
    }
    Block* block = world.getBlockAt(digState.block);
    if (!block) return;
    const Sound& sound =
        block->canManuallyDig() ? block->getManualDiggingSound() : getTool()->getDigSoundFor(selectedStack(), *block);
    digSound.setPosition(glm::vec3(static_cast<int>(digState.block.x), static_cast<int>(digState.block.y),
                                   static_cast<int>(digState.block.z)) +
                         glm::vec3(0.5f));
    digSound.setSound(sound);
}

void Player::onAchievementCompleted(const std::string& milestoneId, uint8_t index) {
    // Only achievements the content declares: a peer's id or index of
    // nothing leaves no entry behind.
    if (!milestoneRegistry.isDeclared(milestoneId, index)) return;
    uint64_t& progress = milestoneProgress[milestoneId];
    progress |= uint64_t{1} << (index % 64);
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    bool complete = milestone && (progress & milestone->achievementMask) == milestone->achievementMask;
    (complete ? Sound::milestoneCompleted : Sound::achievement).play();
}

void Player::openInventory() {
    Controller& controller = controllerChannels[0]->attach("main:PlayerInventoryController", takeStamp());
    static_cast<InventoryController&>(controller).onConnect();
}

void Player::openMap() {
    IEquipment::MapLevel level = IEquipment::MapLevel::None;
    for (const ItemStack& stack : equipment())
        if (auto* worn = stack.getItemAs<IEquipment>()) level = std::max(level, worn->getMapLevel());
    if (level == IEquipment::MapLevel::None) {
        writeChat("You do not have a map equipped.", ChatColor::error);
        return;
    }
    Controller& controller = controllerChannels[0]->attach("main:MapController", takeStamp());
    static_cast<MapController&>(controller).onConnect(level);
}

void Player::selectSlot(int slot) {
    selected.flush();
    selected = inventory().at(slot);
}

void Player::sendPlayerMessage(MessageType type, const uint8_t* data, uint64_t size) {
    std::vector<uint8_t> bytes;
    SerialCodec<uint32_t>::encode(bytes, static_cast<uint32_t>(type));
    if (size) bytes.insert(bytes.end(), data, data + size);
    sendMessage(bytes.data(), bytes.size());
}

void Player::onRightClick() {
    RightClickMessage message;
    toRaw(getEyePos(), message.origin);
    glm::vec3 forward = getForwardVector();
    toRaw(fixed3(fixed(forward.x), fixed(forward.y), fixed(forward.z)), message.direction);
    sendPlainMessage(message);
}

void Player::onSetHUD(int hud) {
    int slot = hud == 0 ? 9 : hud - 1;
    if (slot < 0 || slot >= inventorySlots) return;
    selectSlot(slot);
    digState.digging = false;
    SetSelectedSlotMessage message;
    message.slot = static_cast<uint32_t>(slot);
    sendPlainMessage(message);
}

void Player::onOpenInventory() {
    sendPlainMessage(MessageType::OpenInventory);
}

void Player::onDrop() {
    sendPlainMessage(MessageType::Drop);
}

void Player::onOpenMap() {
    sendPlainMessage(MessageType::OpenMap);
}

void Player::onRequestModPanel() {
    if (auto* remote = dynamic_cast<RemoteWorld*>(&world)) {
        remote->requestModPanel();
        return;
    }
    writeChat("You can't open the moderation panel on singleplayer.", ChatColor::error);
}

void Player::sendChat(const std::string& text) {
    sendPlayerMessage(MessageType::Chat, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// ---- Host ----

Player::StateUpdateMessage Player::stateMessage(ControlFlags flags) const {
    StateUpdateMessage message;
    toRaw(position, message.position);
    toRaw(velocity, message.velocity);
    message.yaw = yaw;
    message.pitch = pitch;
    message.flags = flags.unpack();
    message.noclip = noclip ? 1 : 0;
    return message;
}

void Player::sendStateUpdate() {
    sendPlainMessage(stateMessage(controlFlags));
}

void Player::teleport(const fixed3& target) {
    position = target;
    lastAcceptedPosition = target;
    stepsSinceAccepted = 0;
    controlFlags += ControlFlag::Resync;
    sendStateUpdate();
}

void Player::setNoclip(bool on) {
    noclip = on;
    sendStateUpdate();
}

double Player::getMaxLegalSpeed() const {
    // Walking: sprint acceleration against air friction on the ground axes;
    // the worn bonus is read, not spent.
    double horizontalFriction = double(AirMovementPhysics::friction) * 30.0;
    double walk = (double(AirMovementPhysics::walkAcceleration) * AirMovementPhysics::sprintFactor +
                   std::max(0.0f, readEquipmentAcceleration())) /
                  horizontalFriction;
    // Vertically: the fall's end speed, a one-block step-up per step, or
    // thrust against gravity, whichever is fastest.
    double verticalFriction = double(AirMovementPhysics::friction) * 1.0;
    double fall = AirMovementPhysics::gravity / verticalFriction;
    double thrust = std::max(0.0f, readEquipmentThrust()) / verticalFriction;
    double vertical = std::max({fall, 1.0, thrust, double(jumpVelocity)});
    double body = std::sqrt(walk * walk + vertical * vertical);
    // Noclip: two directions at once horizontally and one vertically.
    double flying = noclipSpeed * std::sqrt(3.0);
    // A belt carries 1/48 block per step.
    return std::max(body, flying) + 1.0 / 48.0;
}

double Player::getMaxLegalDistance(int steps) const {
    // A client states its position every step, so silent steps are credited
    // only up to a few: a silent client banks no movement. One block of slack
    // for the client running a step ahead.
    return getMaxLegalSpeed() * std::clamp(steps, 1, maxCreditedSteps) + 1.0;
}

bool Player::onClientStateUpdate(const void* data, uint64_t size) {
    StateUpdateMessage message;
    if (!readPlain(data, size, message)) return false;
    ControlFlags flags = ControlFlags::fromRepr(message.flags);
    if (controlFlags.contains(ControlFlag::Resync)) {
        if (!flags.contains(ControlFlag::Resync)) return false;
        controlFlags -= ControlFlag::Resync;
    }
    flags -= ControlFlag::Resync;
    controlFlags = flags;

    fixed3 target = fromRaw(message.position);
    fixed3 speed = fromRaw(message.velocity);
    double limit = getMaxLegalSpeed();
    bool legal = std::isfinite(message.yaw) && std::isfinite(message.pitch) && lengthOf(speed) <= limit &&
                 lengthOf(target - lastAcceptedPosition) <= getMaxLegalDistance(stepsSinceAccepted);
    if (legal) {
        std::optional<bool> free = canGoTo(target);
        legal = free && *free;
    }
    if (!legal) {
        controlFlags += ControlFlag::Resync;
        sendStateUpdate();
        return false;
    }
    position = target;
    velocity = speed;
    yaw = message.yaw;
    pitch = message.pitch;
    lastAcceptedPosition = target;
    stepsSinceAccepted = 0;
    return true;
}

// ---- Digging ----

bool Player::isHoldingScrewdriver() {
    const ItemStack& stack = selectedStack();
    return !stack.isEmpty() && stack.getItem() && stack.getItem()->getName() == "main:screwdriver";
}

const ITool* Player::getTool() const {
    const ItemStack& stack = *selected;
    if (auto* tool = stack.getItemAs<ITool>()) return tool;
    return &handToolInstance;
}

bool Player::canDig(const BlockPosition& cell) {
    if (auto* local = dynamic_cast<LocalWorld*>(&world); local && !local->canBreak(cell)) return false;
    Block* block = world.getBlockAt(cell);
    if (!block) return false;
    return getTool()->canDig(selectedStack(), *block);
}

void Player::stopDigging() {
    digState.digging = false;
}

void Player::sendDigState() {
    UpdateDigStateMessage message;
    message.digging = digState.digging ? 1 : 0;
    for (int a = 0; a < 3; ++a) message.block[a] = static_cast<int>(digState.block[a]);
    message.progress = digState.progress;
    message.power = digState.power;
    message.hardness = digState.hardness;
    sendPlainMessage(message);
}

void Player::updateDiggingState(LocalWorld& local) {
    if (!controlFlags.contains(ControlFlag::Dig)) {
        if (!digState.digging) return;
        stopDigging();
        sendDigState();
        return;
    }
    const ITool* tool = getTool();
    glm::vec3 forward = getForwardVector();
    World::BlockHit hit = castReach(glm::dvec3(forward));
    if (!hit.hit) {
        if (!digState.digging) return;
        stopDigging();
        sendDigState();
        return;
    }
    if (digState.digging && digState.block == hit.position) {
        digState.progress += digState.power;
        if (digState.progress >= digState.hardness) {
            if (Block* block = world.getBlockAt(hit.position))
                local.playSound(block->getBreakingSound(), hit.position, glm::vec3(0));
            stopDigging();
            tool->harvest(selectedStack(), local, hit.position);
        }
    } else if (canDig(hit.position)) {
        Block* block = world.getBlockAt(hit.position);
        digState.digging = true;
        digState.block = hit.position;
        digState.progress = 0;
        digState.hardness = block->getHardness();
        digState.power = tool->getPowerAgainst(selectedStack(), *block);
    } else {
        if (!digState.digging) return;
        stopDigging();
    }
    sendDigState();
}

float Player::getThirdPersonViewDistance() {
    const glm::vec3 forward = getForwardVector();
    const World::BlockHit hit = world.castRay(
        getEyePos(), {fixed(double(forward.x)), fixed(double(forward.y)), fixed(double(forward.z))}, thirdPersonReach);
    if (!hit.hit) return thirdPersonReach;
    const fixed3 eye = getEyePos();
    double squared = 0;
    for (int a = 0; a < 3; ++a) {
        const double d = static_cast<double>(hit.point[a] - eye[a]);
        squared += d * d;
    }
    return static_cast<float>(std::sqrt(squared)) - 0.1f;
}

World::BlockHit Player::castReach(glm::dvec3 direction) {
    double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!std::isfinite(length) || length < 1e-9) return {};
    direction /= length;
    return world.castRay(getEyePos(), {fixed(direction.x), fixed(direction.y), fixed(direction.z)}, reach);
}

// ---- Record ----

void Player::serializeState(std::vector<uint8_t>& out) const {
    for (const fixed3* v : {&position, &velocity})
        for (int a = 0; a < 3; ++a) serializeInto(out, static_cast<long long>((*v)[a].getRaw()));
    serializeInto(out, pitch, yaw);
    // The container's form, its stores in the order they were declared.
    serializeInto(out, static_cast<uint32_t>(itemContainer.getOrderedStores().size()));
    for (const std::string& storeName : itemContainer.getOrderedStores())
        serializeInto(out, storeName, itemContainer.store(storeName));
    serializeInto(out, name);
    skin.encodeVSP(out);
    // Progress in the order of the milestone ids, so that equal players write equal records.
    std::vector<std::pair<std::string, uint64_t>> progress(milestoneProgress.begin(), milestoneProgress.end());
    std::sort(progress.begin(), progress.end());
    serializeInto(out, static_cast<uint32_t>(progress.size()));
    for (const auto& [milestone, mask] : progress) serializeInto(out, milestone, mask);
    serializeInto(out, crouching, mapPins, cursorStack, stomach, digestionCounter);
}

bool Player::withinRecordLimits(const std::unordered_map<std::string, uint64_t>& progress,
                                const std::vector<MapPin>& pins, const std::vector<std::string>& foods) {
    if (progress.size() > maxMilestones || pins.size() > maxMapPins || foods.size() > maxFoods) return false;
    for (const auto& [id, mask] : progress)
        if (id.size() > maxNameBytes) return false;
    for (const MapPin& pin : pins)
        if (pin.name.size() > maxNameBytes) return false;
    for (const std::string& food : foods)
        if (food.size() > maxNameBytes) return false;
    return true;
}

uint64_t Player::deserializeState(const uint8_t* data, uint64_t size) {
    // Every field is read into a scratch copy first: a record that fails
    // anywhere changes nothing.
    size_t at = 0;
    auto step = [&](size_t used) {
        at += used;
        return used != 0;
    };
    long long raw[6];
    float newPitch = 0, newYaw = 0;
    for (long long& r : raw)
        if (!step(SerialCodec<long long>::decode(data + at, size - at, r))) return 0;
    if (!step(deserialize(data + at, size - at, newPitch, newYaw))) return 0;
    ItemContainer scratch;
    declareStores(scratch);
    if (!step(SerialCodec<ItemContainer>::decode(data + at, size - at, scratch))) return 0;
    std::string newName;
    if (!step(SerialCodec<std::string>::decode(data + at, size - at, newName))) return 0;
    VoxelSprite newSkin;
    if (!step(newSkin.decodeVSP(data + at, size - at))) return 0;
    std::unordered_map<std::string, uint64_t> newProgress;
    bool newCrouching = false;
    std::vector<MapPin> newPins;
    ItemStack newCursor;
    std::vector<std::string> newStomach;
    uint32_t newCounter = 0;
    if (!step(deserialize(data + at, size - at, newProgress, newCrouching, newPins, newCursor, newStomach,
                          newCounter)))
        return 0;
    if (!withinRecordLimits(newProgress, newPins, newStomach)) return 0;

    for (int a = 0; a < 3; ++a) {
        position[a] = fixed::fromRaw(raw[a]);
        velocity[a] = fixed::fromRaw(raw[3 + a]);
    }
    pitch = newPitch;
    yaw = newYaw;
    // The stores take the scratch stores' stacks without firing callbacks.
    std::vector<uint8_t> stores;
    SerialCodec<ItemContainer>::encode(stores, scratch);
    SerialCodec<ItemContainer>::decode(stores.data(), stores.size(), itemContainer);
    name = std::move(newName);
    if (!(skin == newSkin)) ++skinStamp;
    skin = std::move(newSkin);
    milestoneProgress = std::move(newProgress);
    crouching = newCrouching;
    mapPins = std::move(newPins);
    cursorStack = newCursor;
    stomach = std::move(newStomach);
    digestionCounter = newCounter;
    interestPosition = position;
    lastAcceptedPosition = position;
    stepsSinceAccepted = 0;
    return at;
}

// ---- Panels, permissions and chat ----

ControllerChannel* Player::getControllerChannel(uint8_t id) {
    if (id >= numControllerChannels) return nullptr;
    return controllerChannels[id].get();
}

void Player::crashWrongController(const std::string& controllerId) {
    crash(formatString("Sanity check failed: the controller '$+' cannot take a machine", controllerId));
}

bool Player::isGuiBusy() {
    Controller* panel = controllerChannels[0]->getController();
    return panel && panel->isBusy();
}

void Player::closeGui() {
    controllerChannels[0]->detach();
    cursorStack = ItemStack();
}

void Player::detachAllControllers() {
    for (auto& channel : controllerChannels) channel->detach();
}

void Player::reattachGadget(int slot) {
    if (slot < 0 || slot >= equipmentSlots || !equipment().hasSlot(slot)) return;
    const ItemStack stack = equipment().getStackInSlot(slot);
    const Item* kind = stack.getItem();
    if (kind == gadgetItems[static_cast<size_t>(slot)]) return;
    gadgetItems[static_cast<size_t>(slot)] = kind;
    ControllerChannel& channel = *controllerChannels[static_cast<size_t>(slot) + 1];
    const auto* worn = stack.getItemAs<IEquipment>();
    const std::string id = worn ? worn->getGadgetControllerID() : std::string();
    if (id.empty() || !controllerRegistry.isRegistered(id)) {
        channel.detach();
        return;
    }
    Controller& attached = channel.attach(id, takeStamp());
    if (auto* gadget = dynamic_cast<GadgetController*>(&attached)) {
        gadget->bindEquipmentSlot(static_cast<uint32_t>(slot));
        gadget->initLocal(stack);
    }
}

bool Player::hasAnyAdminPerms() const {
    return permissions.hasAnyOf(UserDB::getAdminPerms());
}

void Player::writeChat(const std::string& text, glm::vec3 color) {
    if (messenger) messenger->sendChat(text, color);
    chatLog.push_back({color, text, static_cast<uint32_t>(platform::steadyMillis())});
    if (chatLog.size() > maxChatLines) chatLog.pop_front();
}

// ---- Host: typing ----

void Player::onClientTyping(const void* data, uint64_t size) {
    // Without its byte the message says nothing.
    if (size < 5) return;
    typing = static_cast<const uint8_t*>(data)[4] != 0;
    sendSerialMessage(MessageType::Typing, static_cast<uint8_t>(typing ? 1 : 0));
}

// ---- Client: what the host sends ----

bool Player::onHostStateUpdate(const void* data, uint64_t size, bool ours) {
    StateUpdateMessage message;
    if (!readPlain(data, size, message)) return false;
    fixed3 newPosition = fromRaw(message.position);
    fixed3 newVelocity = fromRaw(message.velocity);
    ControlFlags flags = ControlFlags::fromRepr(message.flags);
    // Stuck where the player cannot be: the host's word stands.
    std::optional<bool> free = canGoTo(position);
    if (!free || !*free) {
        velocity = newVelocity;
        position = newPosition;
        noclip = message.noclip != 0;
        return true;
    }
    noclip = message.noclip != 0;
    if (ours) {
        // Our own movement stands unless the host moved us; then we take its
        // state and confirm it.
        if (!flags.contains(ControlFlag::Resync)) return true;
        position = newPosition;
        velocity = newVelocity;
        yaw = message.yaw;
        pitch = message.pitch;
        ControlFlags confirmed = controlFlags;
        confirmed += ControlFlag::Resync;
        sendPlainMessage(stateMessage(confirmed));
        return true;
    }
    controlFlags = flags;
    if (lengthOf(newVelocity - velocity) > 1.0) velocity = newVelocity;
    if (lengthOf(newPosition - position) > 5.0 * lengthOf(velocity)) position = newPosition;
    yaw = message.yaw;
    pitch = message.pitch;
    return true;
}

bool Player::onHostSlotUpdate(const void* data, uint64_t size) {
    if (size < 4) return false;
    std::string storeName;
    uint32_t slot = 0;
    ItemStack stack;
    size_t used = deserialize(static_cast<const uint8_t*>(data) + 4, size - 4, storeName, slot, stack);
    if (used == 0 || used != size - 4) return false;
    ItemStore* store = itemContainer.findStore(storeName);
    if (!store || slot >= static_cast<uint32_t>(store->getNumSlots())) return false;
    return store->setStackInSlot(static_cast<int>(slot), stack);
}

bool Player::onHostMapPins(const void* data, uint64_t size) {
    if (size < 4) return false;
    std::vector<MapPin> pins;
    size_t used = deserialize(static_cast<const uint8_t*>(data) + 4, size - 4, pins);
    if (used == 0 || used != size - 4) return false;
    if (!withinRecordLimits({}, pins, {})) return false;
    mapPins = std::move(pins);
    return true;
}

bool Player::onHostStomach(const void* data, uint64_t size) {
    if (size < 4) return false;
    const auto* bytes = static_cast<const uint8_t*>(data) + 4;
    std::vector<std::string> foods;
    size_t used = deserialize(bytes, size - 4, foods);
    if (used == 0) return false;
    // The list and its counter, nothing more and nothing less.
    uint32_t counter = 0;
    if (size - 4 - used != 4 || SerialCodec<uint32_t>::decode(bytes + used, 4, counter) != 4) return false;
    if (!withinRecordLimits({}, {}, foods)) return false;
    stomach = std::move(foods);
    digestionCounter = counter;
    return true;
}
