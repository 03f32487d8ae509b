/*
 * Restores the wiring of grid nodes whose stored state could not be read, from the stored chunks
 * and the loaded machines. queueWiringRebuild() lists the chunks inside the node and queues the
 * work under rebuildLock; advanceWiringRebuilds() takes it over and moves each rebuild on a little
 * per call. Machine ports are restored first, then the cells of each chunk as it becomes ready,
 * and finishRebuild() ends the work once no chunk is left. Chunks that are not ready stay held for
 * a later call, so it must be called repeatedly.
 */
#include "World/LocalWorld.h"

#include <cstdio>
#include <utility>

#include "World/Chunk.h"
#include "World/DataWiring.h"
#include "World/ElectricWiring.h"
#include "World/FluidWiring.h"
#include "World/WorldGridNode.h"
#include "core/Log.h"
#include "machines/Machine.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/MultiBlockComponent.h"

// Wiring rebuilds --------------------------------------------------------------------

namespace localworldrebuild {

// The pointers are borrowed from the node, so they are gathered anew on each call and used only
// while the node is held.
std::vector<Wiring*> rebuildingWirings(WorldGridNode& node) {
    std::vector<Wiring*> found;
    for (const std::unique_ptr<WorldComponent>& component : node.getComponents())
        if (auto* wiring = dynamic_cast<Wiring*>(component.get()); wiring && wiring->isRebuilding())
            found.push_back(wiring);
    return found;
}

// "wgrid/lvl0/x<x>/y<y>/z<z>/blocks.dat" gives the chunk's corner.
std::optional<LocalWorld::Position> chunkOfEntry(const std::string& name) {
    int x, y, z, used = 0;
    // The count of 3 is reached before the tail is compared. A different tail leaves used at 0 and
    // a longer name exceeds it, so both fail the length test below.
    if (std::sscanf(name.c_str(), "wgrid/lvl0/x%d/y%d/z%d/blocks.dat%n", &x, &y, &z, &used) != 3) return std::nullopt;
    if (static_cast<size_t>(used) != name.size()) return std::nullopt;
    return LocalWorld::Position(x, y, z);
}

// Chunks held at once by one rebuild.
constexpr size_t heldChunks = 16;

} // namespace localworldrebuild

void LocalWorld::queueWiringRebuild(std::shared_ptr<WorldGridNode> node) {
    std::vector<Wiring*> wirings = localworldrebuild::rebuildingWirings(*node);
    if (wirings.empty()) return;
    WiringRebuild rebuild;
    // A level 0 node keeps no child lists, and restoreChunkCells() does nothing for it, so its
    // chunk list stays empty.
    if (node->getLevel() != 0)
        for (const std::string& name : store.getAllFiles())
            if (std::optional<Position> chunk = localworldrebuild::chunkOfEntry(name))
                if (node->containsPos(*chunk)) rebuild.chunks.push_back(*chunk);
    Log::warn(formatString("The wiring of the grid node \"$+\" is rebuilt from $+ stored chunks and the machines.",
                           node->getBaseDir(), rebuild.chunks.size()));
    rebuild.node = std::move(node);
    std::lock_guard<std::mutex> guard(rebuildLock);
    // Tested under the same lock that close() takes to set it, so nothing can be queued after
    // close() has emptied the queue.
    if (!closedForRebuilds) queuedRebuilds.push_back(std::move(rebuild));
}

size_t LocalWorld::getWiringRebuildCount() {
    std::lock_guard<std::mutex> guard(rebuildLock);
    return queuedRebuilds.size() + wiringRebuilds.size();
}

void LocalWorld::restoreMachinePorts(WorldGridNode& node) {
    // Gives null for a wiring that is not being rebuilt. Its ports are still in place, and
    // restoring them would add each a second time.
    auto kindOf = [&node](int index) -> Wiring* {
        const auto& components = node.getComponents();
        if (index < 0 || static_cast<size_t>(index) >= components.size()) return nullptr;
        auto* wiring = dynamic_cast<Wiring*>(components[index].get());
        return wiring && wiring->isRebuilding() ? wiring : nullptr;
    };
    Wiring* electric = kindOf(static_cast<int>(ElectricWiring::compIndex));
    Wiring* fluid = kindOf(static_cast<int>(FluidWiring::compIndex));
    Wiring* data = kindOf(static_cast<int>(DataWiring::compIndex));
    for (const std::shared_ptr<Machine>& machine : machines) {
        const Position& pos = machine->getPosition();
        // For a machine's own sides the registering cell, the cell with the side and the machine's
        // position are one and the same.
        auto restoreSides = [&](Wiring* wiring, uint8_t sides) {
            if (!wiring) return;
            for (Side side : Side::all)
                if (sides & side.mask()) wiring->restoreMachinePort(node, pos, pos, side, pos);
        };
        if (auto* component = machine->tryGetComponent<ElectricComponent>())
            restoreSides(electric, component->getConnectedSides());
        if (auto* component = machine->tryGetComponent<FluidComponent>())
            restoreSides(fluid, component->getConnectedSides());
        if (auto* component = machine->tryGetComponent<DataCableComponent>())
            restoreSides(data, component->getConnectedSides());
        auto* multiBlock = machine->tryGetComponent<MultiBlockComponent>();
        if (!multiBlock) continue;
        for (const MultiBlockComponent::CasingConnector& connector : multiBlock->getCasingConnectors()) {
            // Checked before a Side is made from the number; such a connector is passed over and
            // the others still count.
            if (connector.side < 0 || connector.side > 5) continue;
            Wiring* wiring = nullptr;
            switch (connector.type) {
            case 1:
            case 2: wiring = electric; break;
            case 3: wiring = data; break;
            case 4:
            case 5: wiring = fluid; break;
            default: break;
            }
            if (!wiring) continue;
            // The port starts from the casing block, offset from the machine, but names the
            // machine itself as its owner.
            Position casing = pos + Position(connector.dx, connector.dy, connector.dz);
            wiring->restoreMachinePort(node, casing, casing, Side(connector.side), pos);
        }
    }
}

void LocalWorld::advanceWiringRebuilds() {
    {
        std::lock_guard<std::mutex> guard(rebuildLock);
        for (WiringRebuild& rebuild : queuedRebuilds) wiringRebuilds.push_back(std::move(rebuild));
        queuedRebuilds.clear();
    }
    // The index moves on only when the rebuild stays; a finished one is replaced by the last,
    // which is then handled at the same index.
    for (size_t k = 0; k < wiringRebuilds.size();) {
        WiringRebuild& rebuild = wiringRebuilds[k];
        std::vector<Wiring*> wirings = localworldrebuild::rebuildingWirings(*rebuild.node);
        if (!rebuild.machinesRestored) {
            restoreMachinePorts(*rebuild.node);
            rebuild.machinesRestored = true;
        }
        // Tops the window up to 16 chunks, so a large node does not keep all its chunks in memory.
        // With 40 chunks that are ready at once, three calls take 16, 16 and 8, and the third one
        // finishes.
        while (rebuild.held.size() < localworldrebuild::heldChunks && rebuild.next < rebuild.chunks.size())
            rebuild.held.push_back(requestChunk(rebuild.chunks[rebuild.next++]));
        for (size_t h = 0; h < rebuild.held.size();) {
            std::shared_ptr<Chunk> chunk = rebuild.held[h];
            if (!chunk->isReady()) {
                ++h;
                continue;
            }
            for (Wiring* wiring : wirings) {
                wiring->restoreChunkCells(*this, *rebuild.node, *chunk);
                // Every list on the chunk's path is walked again, its leaf first.
                int index = wiring->getComponentIndex();
                // The restored cells changed port lists, and stored connections refer to ports by
                // index, so leaf and ancestors all need new walks.
                for (std::shared_ptr<WorldGridNode> at = chunk->getNode(); at; at = at->getParent())
                    if (auto* same = dynamic_cast<Wiring*>(at->getComponents()[index].get()))
                        same->requestReroute(*this, at);
            }
            rebuild.held[h] = std::move(rebuild.held.back());
            rebuild.held.pop_back();
        }
        // A rebuild without chunks gets here in its first call, right after the machine ports.
        if (rebuild.held.empty() && rebuild.next == rebuild.chunks.size()) {
            for (Wiring* wiring : wirings) wiring->finishRebuild(*this, rebuild.node);
            wiringRebuilds[k] = std::move(wiringRebuilds.back());
            wiringRebuilds.pop_back();
            continue;
        }
        ++k;
    }
}
