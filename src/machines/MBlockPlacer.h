#pragma once
// Places blocks from its belt in front of it.
#include "items/IWorldActor.h"
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MBlockPlacer : public Machine, public IElectricMachine, public IBeltMachine, public IWorldActor {
public:
    MBlockPlacer(LocalWorld& world, const Position& position);
    ~MBlockPlacer() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getSideFacing2D() const override;
    bool isUsingItemDirectly() const override;
    void achieve(const std::string& milestoneId, int achievementBit) override;
};
