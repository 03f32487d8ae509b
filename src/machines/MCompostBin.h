#pragma once
// Turns food into compost without power: food in "supply" goes one item a
// step into at most four cells, each remembering the food and the world
// time it went in; once the food's decomposition time has passed the cell
// yields one compost per 1800 steps of the food's feeding time (at least
// one) into "drain".
//
// State: u32 cell count; each food's item name, 0x00, start time (u64).
#include <cstdint>
#include <list>
#include <string>

#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class Food;
class ItemStore;

class MCompostBin : public Machine {
public:
    // One food decomposing since the world time it went in.
    struct CompostCell {
        std::string itemName;
        uint64_t startTime = 0;
        bool operator==(const CompostCell&) const = default;
        SERIAL_FIELDS(itemName, startTime)
    };

    static constexpr size_t maxCells = 4;
    static constexpr uint32_t feedingStepsPerCompost = 1800;

    MCompostBin(LocalWorld& world, const Position& position);
    ~MCompostBin() override;

    void update() override;
    void tryConsumeFood();
    // Whether the cell is done: its compost went into "drain", or it names
    // no food (and yields nothing).
    bool tryDecomposeCell(const CompostCell& cell);
    void tryMakeCompost();

    ItemStack supplySlot() const;
    ItemStack drainSlot() const;
    const std::list<CompostCell>& getCells() const { return cells; }
    uint64_t getCellUpdateCounter() const { return cellUpdateCounter; }

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    // In the order they went in.
    std::list<CompostCell> cells;
    uint64_t cellUpdateCounter = 0;
    ItemStore* supplyStore = nullptr;
    ItemStore* drainStore = nullptr;
    // The food of the name last looked up (null: none of that name): a bin
    // is fed the same food step after step, and a look-up hashes the name.
    // The foods were registered before any machine was made.
    const Food* foodOf(const std::string& itemName);
    std::string lookedUpName;
    const Food* lookedUpFood = nullptr;
    bool lookedUp = false;
};
