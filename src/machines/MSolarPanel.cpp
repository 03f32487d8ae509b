/*
 * Gathers light while the column overhead is clear and hands it out as single units of energy.
 * Until the first scan succeeds, update does no more than retry scanSky; the monitor's callback
 * then keeps the obstruction bits current, so that a step need not read the blocks. Both paths
 * must go on numbering the bits alike and telling air by the same name.
 */
#include "machines/MSolarPanel.h"

#include <cmath>
#include <memory>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/ChunkOrigin.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "machines/components/ElectricComponent.h"
#include "serial/SerialContainers.h"
#include "worldgen/WeatherManager.h"

MSolarPanel::MSolarPanel(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<AttributionComponent>();
    attach<ChunkMonitorComponent>().addBlockChangedCallback(
        [this](const Position& at, Block&, uint8_t, Block& newBlock, uint8_t) { onBlockChanged(at, newBlock); });
}

MSolarPanel::~MSolarPanel() = default;

void MSolarPanel::onBlockChanged(const Position& at, Block& newBlock) {
    const Position& pos = getPosition();
    if (at.x != pos.x || at.y != pos.y) return;
    // The height above the panel, around the wrap-around edge.
    int k = static_cast<int>(at.z - (pos.z + 1));
    // For a panel at z = 10 the block at 11 is bit 0 and the one at 138 is bit 127; 139 gives 128
    // and is ignored, as is the panel itself at −1.
    if (k < 0 || k >= skyHeight) return;
    obstructed.set(static_cast<size_t>(k), newBlock.getName() != "main:air");
}

void MSolarPanel::scanSky() {
    const Position& pos = getPosition();
    if (pendingSky.empty()) {
        // Every chunk the column z + 1 .. z + 128 passes through.
        for (int h = 1; h <= skyHeight + 15; h += 16) {
            Position at(pos.x, pos.y, pos.z + h);
            Position origin = chunkOriginOf(at);
            // The last sample, at height 129, may lie past the column: from z = 15 it hits the
            // chunk starting at 144, which is 129 above and is dropped; from z = 0 the chunk at
            // 128 still holds the column's top block.
            if (static_cast<int>(origin.z - pos.z) > skyHeight) break;
            pendingSky.push_back(getWorld().requestChunk(origin));
        }
    }
    for (const ChunkHandle& handle : pendingSky) {
        std::shared_ptr<Chunk> chunk = handle;
        if (!chunk || !chunk->isReady()) return;
    }
    ChunkMonitorComponent& monitor = getComponent<ChunkMonitorComponent>();
    // Watching begins before the column is read. The handles are moved from here, so the list is
    // cleared right after.
    for (ChunkHandle& handle : pendingSky) monitor.monitor(std::move(handle));
    pendingSky.clear();
    skyScanned = true;
    for (int i = 0; i < skyHeight; ++i) {
        Block* block = getWorld().getBlockAt(Position(pos.x, pos.y, pos.z + (i + 1)));
        // A position without a block counts as clear.
        obstructed.set(static_cast<size_t>(i), block && block->getName() != "main:air");
    }
}

void MSolarPanel::update() {
    // Deep underground: nothing at all. 64-bit, so that heights near the
    // edge of the coordinates do not overflow.
    if (int64_t(int(getPosition().z)) + 16 < 0) return;
    if (!skyScanned) {
        scanSky();
        if (!skyScanned) return;
    }
    if (obstructed.any()) return;
    accumulatedEnergy += getWorld().getWeather().getCloudCover() * getWorld().getSunIntensity();
    // With 0.3 a step the fourth reaches 1.2: one unit goes to the store and 0.2 stays. The whole
    // part is dropped even when the store is still full, so undrawn energy does not pile up.
    if (accumulatedEnergy >= 1) getComponent<ElectricComponent>().rechargeBy(1, 1);
    accumulatedEnergy -= std::floor(accumulatedEnergy);
}

void MSolarPanel::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, accumulatedEnergy, skyScanned, obstructed);
}

void MSolarPanel::deserializeState(const uint8_t* data, size_t length) {
    if (length < 4) {
        accumulatedEnergy = 0;
        return;
    }
    deserialize(data, 4, accumulatedEnergy);
    if (length == 4) return;
    skyScanned = data[4] != 0;
    // The bits as far as the bytes reach; missing bytes count as zero.
    obstructed.reset();
    // Bit 10 is bit 2 of byte 5 + 1 = 6; a full state has 4 + 1 + 16 = 21 bytes.
    for (size_t i = 0; i < obstructed.size() && 5 + i / 8 < length; ++i)
        if ((data[5 + i / 8] >> (i % 8)) & 1) obstructed.set(i);
}

// The range test is negated as a whole because comparisons with NaN are false; asking for < 0 or
// >= 1 would let NaN pass.
void MSolarPanel::onDeserialized() {
    // Play keeps the fraction in [0, 1); NaN or an infinity would stop the
    // panel for good.
    if (!(accumulatedEnergy >= 0 && accumulatedEnergy < 1)) {
        Log::warn(formatString("MSolarPanel at $+: gathered energy $+ out of range; starting from 0", getPosition(),
                               accumulatedEnergy));
        accumulatedEnergy = 0;
    }
}

bool MSolarPanel::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

bool MSolarPanel::canDrainEnergyFromSide(Side side) {
    return side == Side::Bottom;
}

void MSolarPanel::onEnergyDrained(int) {
    getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey, "main:Electronics", 15);
}
