/*
 * Moves the player one step at a time and answers questions about its body, view and worn
 * equipment. update sets the order: controllers, crouching, worn items, camera, then digestion and
 * movement if the chunks around are loaded. Movement runs either through updateNoclip or through
 * the physics of the block the player is in, followed by PhysicsEntity::update. Position checks
 * return an optional that is empty when the blocks there are not known yet.
 */
#include "entities/Player.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "blocks/Block.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "entities/AirMovementPhysics.h"
#include "entities/MovementPhysics.h"
#include "entities/PlayerVectors.h"
#include "items/IEquipment.h"
#include "items/Item.h"

namespace {

constexpr float yawPeriod = 6.283f;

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
        // Later items are not asked, so their generate calls do not run. Bonuses of 0, 0.3 and 0.5
        // give 0.3.
        if (e > 0.0001f) break;
    }
    return e;
}

} // namespace

// ---- Physics ----

BoundingBox<fixed> Player::getBoundingBox(const fixed3& p) const {
    // The box is centred on x and y, with p.z at the feet. Its height follows the crouching state,
    // not the key.
    fixed half = fixed::fromRaw(halfWidthRaw);
    fixed height = crouching ? fixed(crouchingHeight) : fixed(standingHeight);
    return {p.x - half, p.y - half, p.z, p.x + half, p.y + half, p.z + height};
}

std::optional<bool> Player::canGoTo(const fixed3& p) {
    std::optional<bool> free = PhysicsEntity::canGoTo(p);
    // A crouching player is kept from walking off an edge: if the box would also fit a sixteenth
    // of a block lower, there is no floor there and the place is refused. Unknown blocks below do
    // not refuse it.
    if (free && *free && onGround && controlFlags.contains(ControlFlag::Crouch)) {
        std::optional<bool> below = PhysicsEntity::canGoTo(p - fixed3(fixed(), fixed(), fixed::fromRaw(0x10000000)));
        if (below && *below) return false;
    }
    return free;
}

std::optional<bool> Player::mayBeAt(const fixed3& p) {
    if (!noclip) return canGoTo(p);
    if (!knowsBlocksAt(p)) return std::nullopt;
    return true;
}

bool Player::onCollision() {
    if (controlFlags.contains(ControlFlag::Crouch)) return false;
    // Height is left out to see whether the sideways move is what is blocked. If it is free, there
    // is no step to climb.
    fixed3 target(position.x + velocity.x, position.y + velocity.y, position.z);
    std::optional<bool> free = canGoTo(target);
    if (!free || *free) return false;
    // Raises the target by an eighth of a block at a time up to one block and takes the lowest
    // place that fits: a half-block ledge is climbed at i = 4.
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

// ---- Equipment ----

glm::vec3 Player::getGlowColor() {
    glm::vec3 glow(0.0f);
    const ItemStore& hotBar = inventory();
    auto it = hotBar.begin();
    for (int slot = 0; slot < hotBarSlots; ++slot, ++it) {
        const ItemStack& stack = *it;
        // The glow grows with the stack: ten items of 0.1 each add 1.0.
        if (!stack.isEmpty()) glow += static_cast<float>(stack.getStackSize()) * stack.getItem()->getGlowColor(stack);
    }
    return glow;
}

// ---- Chunk interest ----

bool Player::registerInterests(std::vector<std::function<float(glm::ivec3)>>& out) {
    glm::dvec3 at(double(position.x), double(position.y), double(position.z));
    // The position is captured by value, so the function keeps measuring from the place held at
    // registration. Nearer blocks rate lower: 256 blocks away gives 0.5.
    out.push_back([at](glm::ivec3 block) {
        glm::dvec3 d = glm::dvec3(block) - at;
        return static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / 512.0);
    });
    bool changed = moved;
    // Reading the flag clears it, so a move is reported once.
    moved = false;
    return changed;
}

bool Player::areChunksLoaded() {
    cint<int> c[3];
    for (int a = 0; a < 3; ++a) {
        int truncated = static_cast<int>(static_cast<long long>(static_cast<cint<long long>>(position[a])));
        // Clearing the low four bits rounds down to the chunk corner, below zero as well: 37 gives
        // 32 and -5 gives -16.
        c[a] = truncated & ~15;
    }
    if (world.areChunksHeldAround({c[0], c[1], c[2]})) return true;
    // Otherwise one block is probed in each of 27 chunks, the player's own included.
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
    // The extra 16 covers the player's own chunk: at x = 37 with a distance of 4 chunks the box
    // runs from -32 to 112, nine chunks wide.
    return {cx - h, cy - h, cz - v, cx + h + 16, cy + h + 16, cz + v + 16};
}

// ---- Step ----

void Player::updateCrouching() {
    if (controlFlags.contains(ControlFlag::Crouch)) {
        crouching = true;
    } else if (crouching) {
        // getBoundingBox takes its height from this flag, so it is lowered first to try the
        // standing height. Without room, or with unknown blocks, the player stays crouched.
        crouching = false;
        std::optional<bool> free = canGoTo(position);
        if (!free || !*free) crouching = true;
    }
}

void Player::wrapCamera() {
    // An infinite yaw would become NaN in fmod, and NaN passes both loops unchanged.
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
    // The distance is squared, so the flag is raised after about 5.7 blocks, counted from the last
    // place that raised it.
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
    // Until the surrounding chunks are there, neither digestion nor movement runs.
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
    // Flushed last, after the steps above that could change the selected stack.
    selected.flush();
}

// ---- Movement ----

void Player::onJumping() {
    if (!onGround) return;
    // Cleared at once, so a second call in the air does not jump again.
    onGround = false;
    velocity.z = fixed(jumpVelocity);
}

void Player::updateNoclip() {
    // Yaw 0 looks along positive y. Each held key adds a full noclipSpeed, so forward and right
    // together go faster than either alone, which getMaxLegalSpeed allows for.
    glm::vec2 forward(std::sin(yaw) * noclipSpeed, std::cos(yaw) * noclipSpeed);
    glm::vec2 right(std::sin(yaw + rightAngle) * noclipSpeed, std::cos(yaw + rightAngle) * noclipSpeed);
    fixed3 target = position;
    auto add = [&target](glm::vec2 v, int sign) {
        // Negated after the conversion to fixed, so opposite keys cancel exactly.
        target.x += sign > 0 ? fixed(v.x) : -fixed(v.x);
        target.y += sign > 0 ? fixed(v.y) : -fixed(v.y);
    };
    if (controlFlags.contains(ControlFlag::Forward)) add(forward, 1);
    if (controlFlags.contains(ControlFlag::Backwards)) add(forward, -1);
    if (controlFlags.contains(ControlFlag::Right)) add(right, 1);
    if (controlFlags.contains(ControlFlag::Left)) add(right, -1);
    if (controlFlags.contains(ControlFlag::Jump)) target.z += fixed(noclipSpeed);
    if (controlFlags.contains(ControlFlag::Crouch)) target.z -= fixed(noclipSpeed);
    // Through any block, but not into blocks not yet known: the host takes
    // the client's place by the same rule.
    std::optional<bool> free = mayBeAt(target);
    if (free && *free) position = target;
}

void Player::playFootstepSounds() {
    footstepDistance += static_cast<float>(lengthOf(velocity));
    BoundingBox<fixed> box = getBoundingBox(position);
    // Looks 0.1 below the feet to find the floor rather than the cell the player is in.
    BlockPosition under = cellOf({position.x, position.y, box.minZ - fixed(0.1f)});
    Block* block = world.getBlockAt(under);
    if (!block) {
        // Set right at the threshold, so the first movement over a known block sounds at once.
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
    // The rest is kept for the next footstep: 4.3 leaves 0.3.
    footstepDistance -= 4.0f;
}

// Passes the stack writable, so an item may use something up to produce its bonus; the read
// versions below pass it const.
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

// Asked for 10, a first item that gives 4 leaves 6 to ask of the next; if that one reports 9, only
// 6 count and the total is 10. Negative reports count as 0.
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
