/*
 * Each step takes at most one food item from the supply slot into a cell, then goes through the
 * cells and turns those whose time is up into compost in the drain slot. A cell keeps only an item
 * name and a start time, so the food's figures are looked up again through a one-entry cache. A
 * cell whose compost does not fit stays and is tried again next step; once the cells are full this
 * also stops the intake. cellUpdateCounter grows with each cell a step adds or removes, but not
 * when a state is loaded.
 */
#include "machines/MCompostBin.h"

#include <algorithm>

#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "items/Food.h"
#include "items/ItemRegistry.h"
#include "machines/MachineStateCheck.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"

MCompostBin::MCompostBin(LocalWorld& world, const Position& position) : Machine(world, position) {
    // Only the bin fills "drain".
    ItemContainer& container = attach<ItemStorageComponent>()
                                    .container.withStore("supply", 1, ItemStore::Rules::empty || ItemStore::Rules::itemExtends<Food>())
                                    .withStore("drain", 1, ItemStore::Rules::empty);
    supplyStore = &container.store("supply");
    drainStore = &container.store("drain");
}

MCompostBin::~MCompostBin() = default;

ItemStack MCompostBin::supplySlot() const {
    return supplyStore->getStackInSlot(0);
}

ItemStack MCompostBin::drainSlot() const {
    return drainStore->getStackInSlot(0);
}

void MCompostBin::update() {
    tryConsumeFood();
    tryMakeCompost();
}

void MCompostBin::tryConsumeFood() {
    if (cells.size() >= maxCells) return;
    const ItemStack& supply = *supplyStore->cbegin();
    if (supply.isEmpty() || !supply.getItemAs<Food>()) return;
    ItemStore::iterator slot = supplyStore->at(0);
    ItemStack food = slot->extractOne();
    cells.push_back({food.getItem()->getName(), getWorld().getWorldTime()});
    ++cellUpdateCounter;
}

// lookedUp tells "nothing looked up yet" from a cached null, so a name that is no food is not
// looked up again on every call either.
const Food* MCompostBin::foodOf(const std::string& itemName) {
    if (!lookedUp || itemName != lookedUpName) {
        lookedUpFood = dynamic_cast<const Food*>(itemRegistry.getItemByName(itemName));
        lookedUpName = itemName;
        lookedUp = true;
    }
    return lookedUpFood;
}

bool MCompostBin::tryDecomposeCell(const CompostCell& cell) {
    const Food* food = foodOf(cell.itemName);
    if (!food) {
        Log::warn(formatString("Compost bin at $+: '$+' is no food; its cell yields nothing.", getPosition(),
                               cell.itemName));
        return true;
    }
    // Compared as a difference, so that no start time wraps the sum around.
    uint64_t now = getWorld().getWorldTime();
    // The first test keeps the unsigned difference from wrapping: with the clock at 50 and a start
    // at 80 it would be huge, and the cell would finish at once.
    if (now < cell.startTime || now - cell.startTime < food->getDecompositionSteps()) return false;
    // Whole division, raised to one: 4500 feeding steps give 2 compost, 900 give 0 and so 1.
    int n = static_cast<int>(std::max<uint32_t>(1, food->getFeedingSteps() / feedingStepsPerCompost));
    ItemStack compost("main:compost", n);
    if (compost.isEmpty()) return false;
    const ItemStack& drain = *drainStore->cbegin();
    // The whole yield must fit; a slot holding anything else waits.
    if (!drain.isEmpty() &&
        (!drain.canMergeFrom(compost) || drain.getMaxStackSize() - drain.getStackSize() < compost.getStackSize()))
        return false;
    ItemStore::iterator slot = drainStore->at(0);
    slot->leftMergeFrom(compost);
    return true;
}

void MCompostBin::tryMakeCompost() {
    for (auto cell = cells.begin(); cell != cells.end();) {
        if (tryDecomposeCell(*cell)) {
            // erase returns the following cell, so the loop never steps from a removed one. The
            // oldest cells come first and so get the room in the drain first.
            cell = cells.erase(cell);
            ++cellUpdateCounter;
        } else {
            ++cell;
        }
    }
}

void MCompostBin::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, cells);
}

void MCompostBin::deserializeState(const uint8_t* data, size_t length) {
    std::list<CompostCell> read;
    deserialize(data, length, read);
    if (read.size() > maxCells) {
        MachineStateCheck::refuseOwnState(*this, formatString("$+ compost cells", read.size()));
        // Too many cells empty the bin altogether; the first four are not kept.
        read.clear();
    }
    cells = std::move(read);
}
