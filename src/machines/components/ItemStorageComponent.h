#pragma once
// A machine's item stores: one container into which the machine kind
// declares its stores in its constructor. When the machine is removed every
// stack it holds is thrown into the world.
//
// State: the container form (store count, then each store's name and form).
#include "items/ItemContainer.h"
#include "machines/Machine.h"

class ItemStorageComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    explicit ItemStorageComponent(Machine& machine);
    ~ItemStorageComponent() override;

    ItemContainer container;

    // Drops a copy of every non-empty slot as an item entity at the block's
    // centre, moving up or sideways. The stores keep their stacks.
    void onRemoving() override;
    void serializeState(std::vector<uint8_t>& out) override;
    // Fills the declared stores by name; others in the bytes are skipped.
    void deserializeState(const uint8_t* data, size_t length) override;
};
