#pragma once
// An item kind: one shared object per kind, registered by its "main:" name.
// A stack points at its kind; the kind creates, copies and releases the
// stack's per-stack state record.
#include <string>
#include <glm/vec3.hpp>

#include "core/Side.h"
#include "core/cint.h"

class IWorldActor;
class ItemStack;
class LocalWorld;

class Item {
public:
    explicit Item(std::string name) : name(std::move(name)) {}
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    virtual ~Item() = default;

    // Gives dst its own copy of src's state (or none when src has none).
    virtual void copyState(ItemStack& dst, const ItemStack& src) = 0;
    // Releases a state record; null does nothing.
    virtual void destroyState(void* state) = 0;
    // The use of a held stack on a block face; nothing by default.
    virtual void onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, glm::vec<3, cint<int>> position,
                       Side face);

    const std::string& getName() const { return name; }

private:
    const std::string name;
};
