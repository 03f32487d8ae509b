#pragma once
// One shared object per kind of item (a pickaxe, an ingot, the block item),
// made once at start-up and registered under its "main:" name. Stacks point
// at their kind; a kind that needs per-stack state makes, copies, compares,
// encodes and releases that state for the stacks (the stack cannot: only the
// kind knows its type). Kinds are immutable once registered.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/fwd.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

#include "core/Side.h"
#include "core/cint.h"

class ItemStack;
class GraphicsContext;
class WorldDisplay;
class LocalWorld;
class IWorldActor;
class ToolTip;
class Player;

class Item {
public:
    // A stack's option setter: the stack and the value text; returns an error
    // text, empty on success.
    using OptionSetter = std::function<std::string(ItemStack&, const std::string&)>;

    // The largest count the stack encoding can hold.
    static constexpr int maxEncodableCount = 256;

    explicit Item(std::string name);
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Per-stack state, on the stack's behalf.
    // Appends the stack's state bytes.
    virtual void serializeState(std::vector<uint8_t>& out, const ItemStack& stack) const = 0;
    // Rebuilds the stack's state from the bytes; the bytes used, 0 on failure.
    virtual size_t deserializeState(const uint8_t* data, size_t length, ItemStack& stack) const = 0;
    // Gives `dst` its own copy of the state of `src`.
    virtual void copyState(ItemStack& dst, const ItemStack& src) const = 0;
    // Releases a state record of this kind (null does nothing).
    virtual void destroyState(void* state) const = 0;
    virtual bool isStateEqual(const ItemStack& a, const ItemStack& b) const = 0;

    // Drawing: the GUI icon, the item in the world, the item held in hand.
    virtual void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const = 0;
    virtual void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                        const ItemStack& stack) const = 0;
    virtual void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                          const ItemStack& stack) const = 0;

    // Used on the face of the block at `position`; does nothing by default.
    virtual void onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
                       Side face) const;
    virtual std::string getDisplayName(const ItemStack& stack) const = 0;
    // Adds no line by default.
    virtual void getExtraToolTipLines(const ItemStack& stack, ToolTip& toolTip) const;
    // True when both stacks are of the same kind object.
    virtual bool canMerge(const ItemStack& a, const ItemStack& b) const;
    // One of the item named by grindsTo, or the empty stack.
    virtual ItemStack getGrindingOutput(const ItemStack& stack) const;
    virtual glm::vec3 getGlowColor(const ItemStack& stack) const;
    // The stack as another player's client is sent it while its player holds
    // or wears it: the kind and count, and of the state only what that client
    // draws or moves the player by. By default no state (a bag's store and
    // label stay with the owner).
    virtual ItemStack shownToOthers(const ItemStack& stack) const;
    // Raise "main:ItemMoved::<name>" and "main:ItemEquipped::<name>".
    virtual void onMovedBy(Player& player, const ItemStack& stack) const;
    virtual void onEquippedBy(Player& player, const ItemStack& stack) const;
    // The stacks the cheat item grid shows for this kind: a copy of `base`.
    virtual void getCheatStacks(const ItemStack& base, std::vector<ItemStack>& out) const;
    virtual void onPickedUpInCheatBook(ItemStack& stack) const;

    // Set while the kind is built; each returns the kind for chaining. The
    // size must be 1 to 256.
    Item& setMaxStackSize(int size);
    Item& grindsTo(std::string itemName);

    int getMaxStackSize() const { return maxStackSize; }
    const std::string& getName() const { return name; }
    const std::string& getGrindsToName() const { return grindsToName; }

    // Applies an "option=value" text to the stack; returns the error text,
    // empty on success. The text is typed by people: every fault is a message.
    std::string trySetOption(ItemStack& stack, const std::string& text) const;

protected:
    // Registers a named option whose value text parses as T (int or string).
    // A name registered twice stops the process.
    template<typename T>
    void addOption(const std::string& optionName, std::function<std::string(ItemStack&, T)> setter);

private:
    int maxStackSize = maxEncodableCount;
    std::map<std::string, OptionSetter> options;
    std::string grindsToName;
    std::string name;
};
