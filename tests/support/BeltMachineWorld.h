#pragma once
// A small local world for the machines that work with belts, wires and data
// cables: the kinds' world (stone below z = 0) with the wiring kinds, the
// catalogue's belt, wire and machine blocks, and stand-in machines the test
// fills: a battery that holds what it is given and gives it to any side, a
// sink that draws from every side, and a data source that sends the
// channels the test sets out of its top face. Sounds played are recorded;
// the players the test lets join are the world's players.
#include <memory>
#include <string>
#include <vector>

#include "World/Belt.h"
#include "World/BeltManager.h"
#include "World/WorldComponentRegistry.h"
#include "core/Sound.h"
#include "entities/ItemEntity.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "support/KindWorld.h"
#include "support/MachineFixtures.h"
#include "support/NetworkFixtures.h"

namespace testutil {

// The kinds' catalogue with the wiring kinds and the stand-ins:
// - "test:battery": electric on every side, drained through every side, no
//   income of its own;
// - "test:sink": electric on every side, draws up to 1,000,000 through each
//   side every step and keeps it;
// - "test:signal": data out of its top face, sending its channels.
struct BeltMachineCatalogue : KindCatalogue {
    BeltMachineCatalogue() {
        worldComponentRegistry.registerAllComponents();
        role("test:battery", [](NetMachine& m) {
            m.wireMask = m.drainMask = 63;
            m.attach<ElectricComponent>();
        });
        role("test:sink", [](NetMachine& m) {
            m.wireMask = 63;
            m.attach<ElectricComponent>();
            m.onUpdate = [](NetMachine& self) {
                for (Side side : Side::all) self.getComponent<ElectricComponent>().rechargeFrom(side, 1000000);
            };
        });
        role("test:signal", [](NetMachine& m) {
            m.inputSide = Side::Bottom;
            m.outputSide = Side::Top;
            m.attach<DataCableComponent>();
        });
    }
    ~BeltMachineCatalogue() { worldComponentRegistry.shutdown(); }

private:
    static void role(const std::string& name, std::function<void(NetMachine&)> setUp) {
        auto& block = blockRegistry.registerBlock<TestMachineBlock>(name);
        block.factory = [setUp](LocalWorld& world, const Machine::Position& at) {
            auto machine = std::make_shared<NetMachine>(world, at);
            setUp(*machine);
            return machine;
        };
    }
};

class BeltMachineWorld : public KindWorld {
public:
    using KindWorld::KindWorld;

    struct PlayedSound {
        Sound* sound;
        Position position;
    };

    void playSound(Sound& sound, const Position& position, glm::vec3) override {
        sounds.push_back({&sound, position});
    }
    int countSounds(Sound& sound) const {
        int n = 0;
        for (const PlayedSound& played : sounds) n += played.sound == &sound;
        return n;
    }

    // A block change with notification; the machine it made, if any.
    std::shared_ptr<Machine> put(const Position& position, const std::string& name, uint8_t meta = 0) {
        setBlockAt(position, name, meta, true);
        return getMachine(position);
    }
    template <typename M>
    std::shared_ptr<M> put(const Position& position, const std::string& name, uint8_t meta = 0) {
        return std::dynamic_pointer_cast<M>(put(position, name, meta));
    }
    // A battery below the position holding `energy`.
    NetMachine& batteryBelow(const Position& position, int energy) {
        auto battery = put(position + Side::Bottom.out(), "test:battery");
        battery->getComponent<ElectricComponent>().addEnergy(energy);
        return static_cast<NetMachine&>(*battery);
    }
    static int energyOf(const Machine& machine) { return machine.getComponent<ElectricComponent>().getEnergy(); }

    // Conveyor belt blocks from `start` on, running towards `side`.
    void lay(const Position& start, Side side, int blocks) {
        Position at = start;
        for (int k = 0; k < blocks; ++k, at = at + side.out()) put(at, "main:conveyorBelt", uint8_t(side.asNumber()));
    }
    // The belt through the position, or null.
    std::shared_ptr<Belt> beltAt(const Position& position) {
        for (const std::shared_ptr<Belt>& belt : getBeltManager().getBelts())
            if (belt->getBlockOffset(position)) return belt;
        return nullptr;
    }
    // The steps (pos + tick) of the belt's items, front to back.
    static std::vector<int> itemSteps(const Belt& belt) {
        std::vector<int> steps;
        for (const Belt::Element& element : belt.items) steps.push_back(static_cast<int>(element.pos + belt.tick));
        return steps;
    }
    // Items on every belt.
    int itemsOnBelts() {
        int n = 0;
        for (const std::shared_ptr<Belt>& belt : getBeltManager().getBelts())
            for (const Belt::Element& element : belt->items) n += element.stack.getStackSize();
        return n;
    }
    // Items lying in the world as entities.
    int itemsDropped() {
        int n = 0;
        forEachEntity([&](std::shared_ptr<Entity> entity) {
            if (auto item = std::dynamic_pointer_cast<ItemEntity>(entity)) n += item->getStack().getStackSize();
        });
        return n;
    }

    // The players in the world, for achievements granted through them.
    void forEachPlayer(const std::function<void(Player&)>& visit) override {
        for (const std::shared_ptr<Player>& player : players) visit(*player);
    }
    std::shared_ptr<Player> join(const std::string& name) {
        return players.emplace_back(std::make_shared<Player>(*this, "main:player", allocEntityId(), name));
    }

    void steps(int count) {
        for (int k = 0; k < count; ++k) update();
    }

    std::vector<PlayedSound> sounds;
    std::vector<std::shared_ptr<Player>> players;
};

} // namespace testutil
