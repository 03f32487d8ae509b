#pragma once
// The core of a nuclear reactor: an 8 x 8 chamber of cells whose components
// (fission cells, heat sinks, fans, coolant, capture cells) act every step
// while the reactor is switched on. Heat flows between neighbouring cells
// every step, weighted by their components' conductivity, and the border
// loses heat to a 300 K surrounding. Fission cells burn fuel from the tank
// or the structure's fluid input; capture cells make plutonium. An overheated
// fission cell shows a melt-down and, after enough steps, makes the reactor
// explode: it waits for the blast's chunks, then removes its own block and
// sets the blast off.
//
// Block meta: bits 0-1 the block's own, bit 2 active, bit 3 melt-down; both
// while exploding.
//
// State: u8 switch; the temperatures (u32 count, i32 each); u8 exploding.
#include <array>
#include <memory>
#include <vector>
#include <glm/vec2.hpp>

#include "items/INuclearReactorAccess.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class Explosion;
class ItemStore;
class INuclearReactorComponent;

class MNuclearReactor : public Machine,
                        public IElectricMachine,
                        public IBeltMachine,
                        public IFluidMachine,
                        public IDataMachine,
                        public INuclearReactorAccess {
public:
    static constexpr size_t cellCount = 64;
    static constexpr int gridSize = 8;
    static constexpr int32_t roomTemperature = 300;
    // Temperatures stay within +- this, so that heat arithmetic never
    // overflows; a saved one outside it is damaged state.
    static constexpr int32_t temperatureLimit = 1'000'000'000;
    static constexpr int energyCapacity = 35000;
    static constexpr float outsideConductivity = 0.1f;
    static constexpr double explosionStrength = 1000.0;
    static constexpr int explosionRadius = 16;
    static constexpr uint8_t activeMeta = 4;
    static constexpr uint8_t meltdownMeta = 8;

    MNuclearReactor(LocalWorld& world, const Position& position);
    ~MNuclearReactor() override;

    void update() override;
    void onDeserialized() override;
    void serializeState(std::vector<uint8_t>& out) override;
    // A temperature list of another length is cut or filled with 300 K; one
    // holding a temperature beyond the limit is logged and leaves the
    // reactor at its defaults (off, 300 K, not exploding). The chamber and
    // the tank are stored apart and stay.
    void deserializeState(const uint8_t* data, size_t length) override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    // Electric: no wires; networks take the reactor's energy from every side.
    bool canConnectElectricWire(Side side) override;
    bool canDrainEnergyFromSide(Side side) override;
    // Belts fill the chamber.
    void onItemStackEntering(Side side, ItemStack& stack) override;
    bool canConnectExtractor(Side side) override;
    // Pipes may take everything in the tank and bring nothing.
    bool canConnectFluidPipe(Side side) override;
    int getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) override;
    int getMaxFluidToRelease(std::optional<Side> side, const std::string& fluid) override;
    // "TurnOn", "TurnOff" on the top.
    Side getDataInputSide() override;
    void onDataInputVerb(const std::string& verb) override;

    bool isSwitchedOn() const { return switchedOn; }
    void setSwitch(bool on) { switchedOn = on; }
    bool isExploding() const { return exploding; }
    const std::vector<int32_t>& getSlotTemperatures() const { return slotTemperatures; }
    uint8_t getDisplayMeta() const { return displayMeta; }
    // 300 K and conductivity 0.1 outside the grid, where writes are ignored.
    int getCellTemperature(glm::ivec2 cell) override;
    void setCellTemperature(glm::ivec2 cell, int kelvin) override;
    void heatCell(glm::ivec2 cell, int kelvin) override;
    float getCellHeatConductivity(glm::ivec2 cell);
    void generateEnergy(int joules) override;
    bool tryConsumeFluid(const std::string& fluidName, int amount) override;
    void meltdown() override;
    void explode() override;
    void addActiveFissionCell() override { ++activeFissionCells; }
    void addActiveCaptureCell() override { ++activeCaptureCells; }

    // The steps of update.
    bool updateComponents();
    void updateHeat();
    void updateExplosion();

    // Cells that burned fuel, and capture cells, this step.
    int32_t activeFissionCells = 0;
    int32_t activeCaptureCells = 0;

private:
    static bool isInGrid(glm::ivec2 cell) { return cell.x >= 0 && cell.x < gridSize && cell.y >= 0 && cell.y < gridSize; }
    static int slotOf(glm::ivec2 cell) { return cell.y * gridSize + cell.x; }
    static int32_t bounded(int64_t kelvin);
    ItemStore& chamber();

    // The chamber's components by slot, kept with its stacks.
    std::vector<INuclearReactorComponent*> cellComponents = std::vector<INuclearReactorComponent*>(cellCount, nullptr);
    // Kelvin, one per chamber cell (row after row of eight).
    std::vector<int32_t> slotTemperatures = std::vector<int32_t>(cellCount, roomTemperature);
    bool switchedOn = false;
    // Once set, never cleared.
    bool exploding = false;
    uint8_t displayMeta = 0;
    std::unique_ptr<Explosion> explosion;
};
