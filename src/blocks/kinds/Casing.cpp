/*
 * Lets a wall block of a multi-block machine carry one connector, whose kind and face are packed
 * into the meta. A screwdriver click changes it in three places in turn: the machine's
 * MultiBlockComponent, the block's meta, and the port in a network of the chunk's grid node.
 * createPorts and removePorts both find that network through casingWiringFor, so each needs the
 * meta that describes the port it handles.
 */
#include "blocks/kinds/Casing.h"

#include "World/Chunk.h"
#include "World/DataWiring.h"
#include "World/ElectricWiring.h"
#include "World/FluidWiring.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "machines/Machine.h"
#include "machines/components/MultiBlockComponent.h"

const char* const Casing::connectorNames[6] = {"blank",     "electricInput", "electricOutput",
                                               "data",      "fluidInput",    "fluidOutput"};

Casing::Casing(std::string name, std::string displayName, const std::string& material)
    : SpriteBlock(std::move(name), std::move(displayName), 60.0f, formatString("casing/$+/blank", material),
                  makeSprites(material)) {}

std::vector<SpriteBlock::Sprite> Casing::makeSprites(const std::string& material) {
    std::vector<Sprite> states;
    std::string blank = formatString("casing/$+/blank", material);
    // Six faces times sixteen kinds, so the meta indexes the list directly: 0x23 is kind 3 on face
    // 2, "dataSouth".
    for (int meta = 0; meta < 96; ++meta) {
        Sprite state;
        int kind = meta & 15, face = meta >> 4;
        if (kind < 6) {
            state.name = formatString("$+$+", connectorNames[kind], Side(face).name());
            state.faceTextures.fill(blank);
            state.faceTextures[face] = formatString("casing/$+/$+", material, connectorNames[kind]);
            state.boxes.emplace_back(0, 0, 0, 8, 8, 8);
        }
        // Unused kinds push an empty state as well, or the states of the later faces would shift.
        states.push_back(std::move(state));
    }
    return states;
}

bool Casing::canManuallyDig() {
    return true;
}

void Casing::onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& color) {
    std::shared_ptr<Machine> machine = world.getMachineForPart(position);
    // A casing that belongs to no machine behaves as a plain block, even under a screwdriver.
    if (!machine) {
        Block::onInteract(world, player, position, side, color);
        return;
    }
    const Position& machinePos = machine->getPosition();
    if (!player.isHoldingScrewdriver()) {
        Block* block = world.getBlockAt(machinePos);
        if (!block) crash("A machine's block is not loaded!");
        block->onInteract(world, player, machinePos, side, color);
        return;
    }
    uint8_t old = world.getBlockMeta(position).value_or(0);
    // The same face steps the kind modulo 6: 0x25, fluid output on face 2, becomes 0x20, and the
    // next click gives 0x21. A click on face 4 instead gives 0x41, so the connector moves there
    // and starts again as electric input.
    uint8_t meta = side.asNumber() == (old >> 4) ? static_cast<uint8_t>((((old & 15) + 1) % 6) | (old & 0xF0))
                                                  : static_cast<uint8_t>(side.asNumber() * 16 + 1);
    // The component knows connectors by their offset from the machine in signed bytes, so a casing
    // has to lie within -128 to 127 of it on each axis.
    Position rel = position - machinePos;
    auto dx = static_cast<int8_t>(static_cast<int>(rel.x)), dy = static_cast<int8_t>(static_cast<int>(rel.y)),
         dz = static_cast<int8_t>(static_cast<int>(rel.z));
    if (auto* multiBlock = machine->tryGetComponent<MultiBlockComponent>()) {
        // The old entry goes before the new one is added at the same offset; a step to blank adds
        // none.
        multiBlock->onConnectorRemoved(dx, dy, dz);
        if ((meta & 15) != 0)
            multiBlock->onConnectorAdded(static_cast<MultiBlockComponent::CasingConnectorType>(meta & 15), dx, dy, dz,
                                         side);
    }
    world.setBlockMeta(position, meta, true);
    // The former port is found by the old meta, which is why that was read before setBlockMeta
    // replaced it.
    removePorts(world, position, old);
    createPorts(world, position, meta, machinePos);
}

namespace {

// The network of a connector kind on the grid node of the casing's chunk.
Wiring* casingWiringFor(LocalWorld& world, const Casing::Position& position, uint8_t meta,
                        std::shared_ptr<WorldGridNode>& node) {
    // A face past Top names no side: no port.
    if ((meta >> 4) > 5) return nullptr;
    // Clearing the low four bits rounds down to the chunk's corner, for negative coordinates too:
    // 37 becomes 32 and -5 becomes -16.
    Casing::Position corner(static_cast<int>(static_cast<uint32_t>(static_cast<int>(position.x)) & ~15u),
                            static_cast<int>(static_cast<uint32_t>(static_cast<int>(position.y)) & ~15u),
                            static_cast<int>(static_cast<uint32_t>(static_cast<int>(position.z)) & ~15u));
    std::shared_ptr<Chunk> chunk = world.getChunk(corner);
    // The node goes back to the caller through the reference, as the wiring calls need it too.
    // Without a chunk or node there is no port to handle.
    node = chunk ? chunk->getNode() : nullptr;
    if (!node) return nullptr;
    // Input and output share a network, and a blank connector has none, so stepping to blank only
    // withdraws the old port.
    switch (meta & 15) {
    case 1:
    case 2: return node->getComponent<ElectricWiring>();
    case 3: return node->getComponent<DataWiring>();
    case 4:
    case 5: return node->getComponent<FluidWiring>();
    default: return nullptr;
    }
}

} // namespace

void Casing::createPorts(LocalWorld& world, Position position, uint8_t meta, Position machinePos) {
    std::shared_ptr<WorldGridNode> node;
    if (Wiring* wiring = casingWiringFor(world, position, meta, node))
        wiring->onMachineSidePlaced(world, node, position, Side(meta >> 4), machinePos);
}

void Casing::removePorts(LocalWorld& world, Position position, uint8_t meta) {
    std::shared_ptr<WorldGridNode> node;
    if (Wiring* wiring = casingWiringFor(world, position, meta, node))
        wiring->onMachineSideRemoved(world, node, position, Side(meta >> 4));
}
