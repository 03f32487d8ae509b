#pragma once
// A machine's item stores: one container into which the machine kind
// declares its stores in its constructor. When the machine is removed every
// stack it holds is thrown into the world.
//
// State: the container form (store count, then each store's name and form).
// A store in the state that the machine does not declare is kept as it was,
// logged, saved again and dropped with the machine.
#include "items/ItemContainer.h"
#include "machines/Machine.h"

class ItemStorageComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    explicit ItemStorageComponent(Machine& machine);
    ~ItemStorageComponent() override;

    ItemContainer container;

    // Drops a copy of every non-empty slot (of the kept stores too) as an
    // item entity at the block's centre, moving up or sideways. The stores
    // keep their stacks.
    void onRemoving() override;
    void serializeState(std::vector<uint8_t>& out) override;
    // Fills the declared stores by name; others in the bytes are kept.
    void deserializeState(const uint8_t* data, size_t length) override;
};
