/*
 * These are the defaults a block type gets unless it overrides them: a solid unit cube that gives
 * no light, cannot be dug by hand and yields itself when broken. Ray and overlap tests both work
 * from getCollisionBoxes, so overriding that one method changes both. Signals pass through
 * onSignal to onNeighborUpdated, and interaction is handed to the item the player holds. The
 * chained setters fill in sounds and grinding output, keeping plain pointers to sounds they do not
 * own.
 */
#include "blocks/Block.h"

#include <cstdio>
#include <random>

#include "core/Log.h"
#include "core/Sound.h"
#include "entities/AirMovementPhysics.h"
#include "entities/Player.h"
#include "items/BlockItem.h"
#include "items/Dye.h"
#include "items/Item.h"
#include "items/ItemStack.h"

Block::Block(std::string name, std::string displayName, float hardness)
    : breakingSound(&Sound::NONE), placingSound(&Sound::NONE), fallingSound(&Sound::NONE), name(std::move(name)),
      displayName(std::move(displayName)), hardness(hardness) {
    // The tests read the name member, which is already initialized here though the parameter has
    // been moved from. "main:stone" is tested as "stone" and matches.
    if (isPrefixed("stone") || isSuffixed("Ore") || isSuffixed("OreX") || isSuffixed("OreMantle")) withStoneSounds();
}

Block::~Block() = default;

bool Block::isIntersectedByRay(World& world, Position position, glm::vec<3, fixed> origin,
                               glm::vec<3, fixed> direction, Side& side, RGBABytes&) {
    std::vector<BoundingBox<fixed>> boxes;
    getCollisionBoxes(world, position, boxes);
    glm::dvec3 o(double(origin.x), double(origin.y), double(origin.z));
    glm::dvec3 d(double(direction.x), double(direction.y), double(direction.z));
    for (const BoundingBox<fixed>& box : boxes) {
        // List order decides, not distance: with overlapping or stacked boxes an earlier, farther
        // box gives the side. With no hit, side keeps the caller's value.
        if (std::optional<Side> hit = box.getSideIntersectedByRay(o, d)) {
            side = *hit;
            return true;
        }
    }
    return false;
}

bool Block::isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) {
    // Entities ask this for every cell they might move into: reuse the box
    // lists of this thread rather than allocating one per question. A
    // collision-box query may itself ask again, hence one list per depth.
    constexpr int reusedDepth = 4;
    // The initial-exec model reads these at a fixed offset from the thread pointer instead of
    // through a lookup call. In a shared library it takes static thread storage, which is limited
    // when the library is loaded after program start.
    static thread_local std::vector<BoundingBox<fixed>> reused[reusedDepth] __attribute__((tls_model("initial-exec")));
    static thread_local int depth __attribute__((tls_model("initial-exec"))) = 0;
    std::vector<BoundingBox<fixed>> own;
    // Picked before the depth is raised: the outermost question uses list 0, one nested in it list
    // 1, and a fifth level falls back to its own local list. Sharing a list between levels would
    // let the inner clear() wipe boxes the outer call is still gathering.
    std::vector<BoundingBox<fixed>>& boxes = depth < reusedDepth ? reused[depth] : own;
    boxes.clear();
    // Lowers the depth on every way out, including the early return below and an exception from
    // getCollisionBoxes; a missed decrement would use up the kept lists for good.
    struct Nest {
        int& depth;
        explicit Nest(int& d) : depth(d) { ++depth; }
        ~Nest() { --depth; }
    } nest(depth);
    getCollisionBoxes(world, position, boxes);
    for (const BoundingBox<fixed>& candidate : boxes)
        if (candidate.overlaps(box)) return true;
    return false;
}

void Block::onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes&) {
    ItemStack& stack = player.selectedStack();
    // Must come before getItem(), whose result is dereferenced at once. The item receives the
    // player's own stack by reference, so it can change it.
    if (stack.isEmpty()) return;
    stack.getItem()->onUse(world, player, stack, position, side);
}

void Block::getHarvestedStacks(LocalWorld&, Position, std::vector<ItemStack>& out) {
    out.push_back(toItemStack(1));
}

bool Block::canManuallyDig() {
    return false;
}

glm::vec3 Block::getLightColor(uint8_t) {
    return glm::vec3(0, 0, 0);
}

float Block::getLightVariance(uint8_t) {
    return 0;
}

glm::ivec3 Block::getLightOffset(uint8_t) {
    // Four eighths on each axis is the centre of the block.
    return glm::ivec3(4, 4, 4);
}

bool Block::concealsFluidBelow() {
    // Follows the virtual opacity answer, so a type that overrides only isFullyOpaque changes this
    // one too.
    return isFullyOpaque();
}

bool Block::isFluidInteractable() {
    return false;
}

bool Block::isFluid() {
    return false;
}

void Block::onNeighborUpdated(LocalWorld&, Position, Side) {}

ItemStack Block::getGrindingOutput() {
    // Without a configured name the result is an empty stack, meaning the block grinds to nothing.
    if (grindingOutputName.empty()) return ItemStack();
    return ItemStack(grindingOutputName, 1);
}

void Block::onPlaced(LocalWorld&, Chunk&, Position) {}

void Block::onSignal(LocalWorld& world, Position position, uint32_t code) {
    // The sixteen codes 0xF0000010 to 0xF000001F are the neighbour-updated
    // codes. Only six of them name a side; the others can only come from a
    // damaged world file and are ignored rather than handed on as a side that
    // would index past every per-face table.
    uint32_t side = code - neighborUpdatedSignalCode;
    // One unsigned comparison covers both ends: 0xF0000012 gives side 2, while a code below the
    // base, such as 0xF000000F, wraps to 0xFFFFFFFF and is ignored.
    if (side < Side::all.size()) onNeighborUpdated(world, position, Side(static_cast<int>(side)));
}

void Block::getCollisionBoxes(World&, Position position, std::vector<BoundingBox<fixed>>& out) {
    // Boxes are in world coordinates, not relative to the cell: position (5, 64, -3) gives the
    // cube from there to (6, 65, -2).
    out.emplace_back(fixed(position.x), fixed(position.y), fixed(position.z), fixed(position.x + 1),
                     fixed(position.y + 1), fixed(position.z + 1));
}

bool Block::canReplaceWithPlacedBlock() {
    return false;
}

bool Block::canPlace(LocalWorld&, IWorldActor&, Position, Side, uint8_t&) {
    return true;
}

MovementPhysics& Block::getMovementPhysicsInside() {
    return AirMovementPhysics::instance;
}

Sound& Block::getBackgroundSound(uint8_t) {
    return Sound::NONE;
}

Sound& Block::getManualDiggingSound() {
    return Sound::NONE;
}

std::vector<Block::Detail> Block::getDetails() {
    // Large enough for any float: a sign, 39 digits, the point, six decimals and the terminator
    // come to 48 characters.
    char hardnessText[64];
    std::snprintf(hardnessText, sizeof hardnessText, "%.6f", hardness);
    auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
    return {
        {"grindingOutputName", grindingOutputName},
        {"breakingSound", breakingSound->getName()},
        {"placingSound", placingSound->getName()},
        {"name", name},
        {"hardness", hardnessText},
        {"canManuallyDig", flag(canManuallyDig())},
        {"concealsFluidBelow", flag(concealsFluidBelow())},
        {"isFluidInteractable", flag(isFluidInteractable())},
        {"canReplaceWithPlacedBlock", flag(canReplaceWithPlacedBlock())},
    };
}

void Block::onRemoved(LocalWorld&, Chunk&, Position, uint8_t) {}

void Block::onWalkingOver(World&, Position, PhysicsEntity&) {}

void Block::onEntering(World&, PhysicsEntity&) {}

void Block::onLeaving(World&, PhysicsEntity&) {}

void Block::getEffects(uint8_t, glm::vec3, std::vector<std::shared_ptr<BlockEffect>>&) {}

bool Block::canSweepAway() {
    return false;
}

bool Block::tryHarvestAt(LocalWorld&, Position, std::vector<ItemStack>&) {
    return false;
}

std::string Block::getPureName() const {
    size_t colon = name.find(':');
    // A name ending in its first colon gives an empty string, as substr accepts a start equal to
    // the length.
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

bool Block::isPrefixed(const std::string& prefix) const {
    return getPureName().starts_with(prefix);
}

bool Block::isSuffixed(const std::string& suffix) const {
    return getPureName().ends_with(suffix);
}

bool Block::isDyedBlock() const {
    std::string pure = getPureName();
    for (const std::string& color : Dye::colorNames)
        if (pure.starts_with(color)) return true;
    return false;
}

ItemStack Block::toItemStack(int count) {
    ItemStack stack = BlockItem::makeStack(*this, count);
    // Only a missing block item kind empties a stack of a non-zero count.
    if (stack.isEmpty() && count != 0) crash("Block::toItemStack: the item \"main:block\" is not registered");
    return stack;
}

Sound& Block::getRandomFootstepSound() const {
    // Has to precede the distribution below, where size() - 1 on an empty list would wrap to the
    // largest size_t.
    if (footstepSounds.empty()) return Sound::NONE;
    // One generator per thread: seeding one at every footstep cost more than the player's whole step.
    thread_local std::mt19937 generator(std::random_device{}());
    // Both ends are included, so three sounds give 0 to 2. A sound listed twice is twice as
    // likely.
    std::uniform_int_distribution<size_t> pick(0, footstepSounds.size() - 1);
    return *footstepSounds[pick(generator)];
}

Block& Block::grindsTo(std::string itemName) {
    // Keeps only the name; the stack is built from it at each getGrindingOutput call.
    grindingOutputName = std::move(itemName);
    return *this;
}

Block& Block::withBreakingSound(Sound& sound) {
    // Stores the address, here and in the other sound setters, so the sound must live as long as
    // the block.
    breakingSound = &sound;
    return *this;
}

Block& Block::withPlacingSound(Sound& sound) {
    placingSound = &sound;
    return *this;
}

Block& Block::withFallingSound(Sound& sound) {
    fallingSound = &sound;
    return *this;
}

Block& Block::withFootstepSound(Sound& sound) {
    footstepSounds.push_back(&sound);
    return *this;
}

Block& Block::withSoundsFrom(const Block& other) {
    breakingSound = other.breakingSound;
    placingSound = other.placingSound;
    fallingSound = other.fallingSound;
    // Replaces the footsteps, unlike the sound sets, which append. The copy is made once: later
    // changes to the other block do not carry over.
    footstepSounds = other.footstepSounds;
    return *this;
}

Block& Block::withStoneSounds() {
    placingSound = &Sound::placingStone;
    breakingSound = &Sound::rockBreak;
    fallingSound = &Sound::stoneFootsteps2;
    return withFootstepSound(Sound::stoneFootsteps1).withFootstepSound(Sound::stoneFootsteps2);
}

Block& Block::withWoodSounds() {
    breakingSound = &Sound::woodBreak;
    placingSound = &Sound::woodKnock;
    fallingSound = &Sound::woodKnock;
    // On a block the name rule already gave stone sounds, this leaves five footsteps, two stone
    // and three wood, while the other three sounds become wood.
    return withFootstepSound(Sound::woodFootsteps1)
        .withFootstepSound(Sound::woodFootsteps2)
        .withFootstepSound(Sound::woodFootsteps3);
}

Block& Block::withMetalSounds() {
    placingSound = &Sound::placingMetal;
    breakingSound = &Sound::breakingMetal;
    fallingSound = &Sound::fallingOnMetal;
    return withFootstepSound(Sound::metalFootsteps1);
}

Block& Block::withGlassSounds() {
    placingSound = &Sound::placingGlass;
    breakingSound = &Sound::breakingGlass;
    fallingSound = &Sound::fallingOnGlass;
    return withFootstepSound(Sound::glassFootsteps1);
}

Block& Block::withDustSounds() {
    placingSound = &Sound::placingDust;
    breakingSound = &Sound::breakingDust;
    fallingSound = &Sound::fallOnDust;
    // Placing, breaking and falling hold one sound each, so the last set called wins; footsteps
    // pile up, and metal followed by dust leaves four to pick from.
    return withFootstepSound(Sound::dustFootsteps1)
        .withFootstepSound(Sound::dustFootsteps2)
        .withFootstepSound(Sound::dustFootsteps3);
}
