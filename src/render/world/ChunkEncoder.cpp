/*
 * Encodes one chunk for a window and keeps its sprites, sounds, effects and lights in step with
 * its blocks. Grid generation fills the subtree's cells and sets lights aside as pending; encoding
 * then takes light slots from the window and links the subtree into the tree. Single block changes
 * go through the same per-cell helpers, whether they arrive before or after encoding. Detaching
 * gives slots and nodes back, and must happen before destruction once any are held.
 */
#include "render/world/ChunkEncoder.h"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "World/Chunk.h"
#include "World/World.h"
#include "blocks/Block.h"
#include "blocks/BlockEffect.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "core/SoundVoice.h"
#include "render/world/ChunkWindow.h"

namespace chunk_encoder_detail {

// A cell index holds x in its low four bits, y in the next four and z above them: 0x2A5 is (5, 10,
// 2).
glm::ivec3 localOf(uint32_t cell) { return {int(cell & 15), int((cell >> 4) & 15), int(cell >> 8)}; }

} // namespace chunk_encoder_detail

using chunk_encoder_detail::localOf;

ChunkEncoder::ChunkEncoder(ChunkWindow& window, const Chunk& chunk)
    : window(window), world(window.getWorld()), subtree(chunk.getPosition()) {
    window.noteEncoderMade();
}

ChunkEncoder::~ChunkEncoder() {
    window.noteEncoderGone();
    const Position& o = subtree.getOrigin();
    const std::string origin =
        formatString("($+, $+, $+)", static_cast<int>(o.x), static_cast<int>(o.y), static_cast<int>(o.z));
    if (!lightSlots.empty())
        crash(formatString("Sanity check failed: ChunkEncoder for $+ deleted with attached light sources.", origin));
    if (!subtree.getOwnedNodes().empty())
        crash(formatString("Sanity check failed: ChunkEncoder for $+ deleted with allocated SVO nodes.", origin));
}

float ChunkEncoder::getEncodingRelativeDeadline() const {
    const Position& origin = subtree.getOrigin();
    // Floored before the cast, which would otherwise round towards zero and put a player at -0.5
    // in block 0 instead of -1. A chunk origin 256 blocks away gives 0.5.
    const glm::dvec3 player = window.getPlayerPosition();
    // The wrapped difference, so chunks across the wrap are near too.
    const glm::dvec3 delta(static_cast<double>(static_cast<int>(origin.x - cint<int>(int(std::floor(player.x))))),
                           static_cast<double>(static_cast<int>(origin.y - cint<int>(int(std::floor(player.y))))),
                           static_cast<double>(static_cast<int>(origin.z - cint<int>(int(std::floor(player.z))))));
    return static_cast<float>(glm::length(delta) / 512.0);
}

// A black light with some variance still counts as a light.
bool ChunkEncoder::emitsLight(glm::vec3 color, float variance) { return glm::length(color) + variance > 0.001f; }

// Writes out only when it returns true.
bool ChunkEncoder::lightOf(uint32_t cell, Block& block, uint8_t meta, LightSource& out) const {
    const glm::vec3 color = block.getLightColor(meta);
    const float variance = block.getLightVariance(meta);
    if (!emitsLight(color, variance)) return false;
    const Position& origin = subtree.getOrigin();
    const glm::ivec3 local = localOf(cell);
    // Voxel coordinates wrap around as block coordinates do.
    auto voxel = [](cint<int> origin, int local, int offset) {
        // Eight voxels per block, computed unsigned because signed overflow would be undefined.
        // Origin 16, local 3 and offset 4 give 19 * 8 + 4 = 156; origin -16 gives -13 * 8 + 4 =
        // -100.
        const uint32_t v = (static_cast<uint32_t>(static_cast<int>(origin)) + static_cast<uint32_t>(local)) * 8u +
                           static_cast<uint32_t>(offset);
        return static_cast<int32_t>(v);
    };
    const glm::ivec3 offset = block.getLightOffset(meta);
    out = LightSource({voxel(origin.x, local.x, offset.x), voxel(origin.y, local.y, offset.y),
                       voxel(origin.z, local.z, offset.z)},
                      color, variance);
    return true;
}

// Starts from empty tables, so a repeated run does not pile up entries. Lights only go to the
// pending list here, because their slots belong to the window, which a worker must not touch.
void ChunkEncoder::generateGrid(const DenseArray& palette, const DenseArray& cells) {
    sounds.clear();
    effects.clear();
    pendingLights.clear();
    const Position& origin = subtree.getOrigin();
    ChunkSubtree::forEachCell(palette, cells, [&](uint32_t cell, int id, uint8_t meta) {
        Block& block = world.getBlockById(id);
        const glm::ivec3 local = localOf(cell);
        subtree.setCell(cell, block.getBlockSprite(origin + Position(local.x, local.y, local.z), meta, world));
        updateBlockSound(cell, block.getBackgroundSound(meta));
        updateBlockEffectTable(cell, block, meta);
        LightSource light;
        if (lightOf(cell, block, meta, light)) pendingLights.emplace_back(cell, light);
    });
}

void ChunkEncoder::encode() {
    for (const auto& [cell, light] : pendingLights) {
        // A block refreshed before the chunk was encoded already has its slot.
        if (lightSlots.count(cell)) continue;
        lightSlots[cell] = window.addBlockLight(light);
    }
    // Emptied so that encoding again does not add the same lights twice.
    pendingLights.clear();
    subtree.link(window.getTree());
}

void ChunkEncoder::refreshBlock(const Position& position) {
    Block* block = world.getBlockAt(position);
    if (!block) return;
    const uint8_t meta = world.getBlockMeta(position).value_or(0);
    const Position& origin = subtree.getOrigin();
    const glm::ivec3 local(static_cast<int>(position.x - origin.x), static_cast<int>(position.y - origin.y),
                           static_cast<int>(position.z - origin.z));
    // A position outside this chunk is ignored here, whereas ChunkSubtree::setBlock would end the
    // process for it.
    if (local.x < 0 || local.x > 15 || local.y < 0 || local.y > 15 || local.z < 0 || local.z > 15) return;
    const uint32_t cell = ChunkSubtree::cellIndex(local.x, local.y, local.z);
    const uint32_t sprite = block->getBlockSprite(position, meta, world);
    // Sound, effects and light come before the room check, so they follow the block even when the
    // tree is too full to change its look.
    updateBlockSound(cell, block->getBackgroundSound(meta));
    updateBlockEffectTable(cell, *block, meta);
    updateBlockLight(cell, *block, meta);
    // A change may split nodes; a full tree keeps the block's old look.
    if (!window.getTree().hasRoomFor(16)) return;
    subtree.setBlock(window.getTree(), position, sprite);
}

// Takes the nodes out of the tree and returns the light slots, leaving empty the two lists that
// the destructor checks.
void ChunkEncoder::detach() {
    subtree.unlink(window.getTree());
    for (const auto& [cell, slot] : lightSlots) window.releaseBlockLight(slot);
    lightSlots.clear();
}

void ChunkEncoder::updateEffects(IChunkWindow& target) {
    for (auto& [cell, list] : effects)
        for (const std::shared_ptr<BlockEffect>& effect : list) effect->update(target);
}

void ChunkEncoder::updateBlockSound(uint32_t cell, Sound& sound) {
    auto found = sounds.find(cell);
    if (found == sounds.end()) {
        // Silent blocks get no voice, which spares one for most cells of a chunk without sounds. A
        // voice that already exists is kept and given the new sound, even when that is none.
        if (sound.isNone()) return;
        const Position& origin = subtree.getOrigin();
        const glm::ivec3 local = localOf(cell);
        auto voice = std::make_unique<SoundVoice>();
        // The half block puts the voice at the block's centre.
        voice->setPosition(glm::vec3(static_cast<float>(static_cast<int>(origin.x) + local.x) + 0.5f,
                                     static_cast<float>(static_cast<int>(origin.y) + local.y) + 0.5f,
                                     static_cast<float>(static_cast<int>(origin.z) + local.z) + 0.5f));
        found = sounds.emplace(cell, std::move(voice)).first;
    }
    found->second->setSound(sound);
}

void ChunkEncoder::updateBlockEffectTable(uint32_t cell, Block& block, uint8_t meta) {
    std::vector<std::shared_ptr<BlockEffect>> made;
    const glm::ivec3 local = localOf(cell);
    // Effects get the position within the chunk, not the world position.
    block.getEffects(meta, glm::vec3(local), made);
    // Cells without effects are removed rather than left with an empty list, since hasBlockEffects
    // only asks whether the table is empty.
    if (made.empty())
        effects.erase(cell);
    else
        effects[cell] = std::move(made);
}

void ChunkEncoder::updateBlockLight(uint32_t cell, Block& block, uint8_t meta) {
    // A refresh before encoding replaces what the grid found for the cell.
    std::erase_if(pendingLights, [cell](const auto& pending) { return pending.first == cell; });
    LightSource light;
    auto held = lightSlots.find(cell);
    if (lightOf(cell, block, meta, light)) {
        // A held slot is overwritten in place, so a cell never has more than one.
        if (held != lightSlots.end())
            window.setBlockLight(held->second, light);
        else
            lightSlots[cell] = window.addBlockLight(light);
    } else if (held != lightSlots.end()) {
        window.releaseBlockLight(held->second);
        lightSlots.erase(held);
    }
}
