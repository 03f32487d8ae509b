#pragma once
// The controller of every panel with item slots: the player's inventory,
// the construction table and, as their base, the machine panels. It binds
// item stores under group names ("player.inventory", "player.equipment",
// "player.trash", "player.bag<slot>", "machine.<store>"), keeps on the client
// a copy of each that the host updates slot by slot, and carries out the
// player's slot clicks, crafting, bag settings and cheat takes on the host,
// which checks every argument a client sends. The stack on the mouse
// cursor is the player's; the host's is the one that counts.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

#include "content/ItemRecipe.h"
#include "controllers/Controller.h"

class ItemContainer;
class ItemStore;
class ToolTip;

class InventoryController : public Controller {
public:
    struct BoundStore {
        // The real store on the host; none on a client.
        ItemStore* store = nullptr;
        // Host: what was last sent; client: what the slots show.
        std::vector<ItemStack> copy;
        // A worn bag's group: the equipment slot, and the kind and state of
        // the bag stack whose store is bound (the store lives in that state).
        int bagSlot = -1;
        const Item* bagItem = nullptr;
        const void* bagState = nullptr;
    };
    struct ItemCheatBookState {
        std::string query;
        int scrollOffset = 0;
    };

    InventoryController(ControllerChannel& channel, ItemRecipe::Level level = ItemRecipe::Level::Manual);
    ~InventoryController() override;

    bool isBusy() override { return busy; }
    // Mirrors the bound stores to the client and offers the cheat item book.
    void update() override;
    // Drops the cursor stack into the world ahead of the player.
    void onDetached(LocalWorld& world) override;
    // No highlight (all zero) and no extra lines here; panels add theirs.
    virtual glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack);
    virtual void getExtraToolTipLines(const std::string& group, int slot, ItemStack& stack, ToolTip& tip);

    // Host, right after the attach: binds the player's stores.
    virtual void onConnect();
    void onConnect(ItemRecipe::Level level);
    // Host: a machine's panel opened on it (bindMachine here; machine panels
    // keep the machine cast to their own class too).
    virtual void onConnect(std::shared_ptr<Machine> boundMachine) { bindMachine(std::move(boundMachine)); }
    // Host: keeps the machine, binds its item stores under "machine", then
    // the player's under "player".
    void bindMachine(std::shared_ptr<Machine> boundMachine);

    // The copy's stack in that slot; the empty stack outside the copy.
    ItemStack getStack(const std::string& group, int slot) const;
    // The copy's stack itself, for widgets that follow or edit it; null outside the copy.
    ItemStack* getCopyStack(const std::string& group, int slot);
    ItemStack& getCursorStack();
    // The client's side of a click on a slot widget: ignored while another
    // click waits for its answer. A left click with Shift held moves the
    // stack to the other side's stores.
    void onSlotLeftClick(const std::string& group, int slot, bool shiftHeld = false);
    void onSlotRightClick(const std::string& group, int slot);
    // The client's side of a cheat item book button.
    void takeCheatStack(const ItemStack& stack);
    // A keyed setting for the bag worn in an equipment slot.
    template <typename T>
    void transformBag(unsigned equipmentSlot, const std::string& key, const T& value) {
        std::vector<uint8_t> bytes;
        serializeInto(bytes, value);
        bagSettingOp(equipmentSlot, key, bytes);
    }

    ItemRecipe::Level getRecipeLevel() const { return recipeLevel; }
    bool isCheatBookAllowed() const { return cheatBookAllowed; }
    bool isConnected() const { return connected; }
    // The entry of a group, or null when it was never bound.
    const BoundStore* findBound(const std::string& group) const;
    // The group names bound now.
    std::vector<std::string> getBoundGroups() const;

    // The nine operations, indices 2 to 10.
    Operation<ItemStack(std::string, uint32_t)> leftClickOp;
    Operation<ItemStack(std::string, uint32_t)> rightClickOp;
    Operation<void(std::string, uint32_t)> shiftClickOp;
    Operation<void(uint32_t)> makeRecipeOp;
    Operation<void(std::string, uint32_t)> resizeCopyOp;
    Operation<void(std::string, uint32_t, ItemStack)> setCopySlotOp;
    Operation<void()> allowCheatBookOp;
    Operation<void(uint32_t, std::string, std::vector<uint8_t>)> bagSettingOp;
    Operation<ItemStack(ItemStack)> cheatTakeOp;

protected:
    void bindItemContainer(const std::string& prefix, ItemContainer& container);
    void bindItemStore(const std::string& group, ItemStore* store);

private:
    // The host's store of a group, or null: never bound, bound to none, or a
    // bag binding whose bag stack has since been replaced.
    ItemStore* storeOf(const std::string& group);
    // Binds "player.bag<slot>" to the store of the bag worn in that slot, or to none.
    void rebindBag(int equipmentSlot);
    void dropBagBinding(int equipmentSlot);
    ItemStack leftClick(const std::string& group, uint32_t slot);
    ItemStack rightClick(const std::string& group, uint32_t slot);
    // A click that merges the cursor stack into the slot's by `merge`.
    ItemStack mergeClick(const std::string& group, uint32_t slot, void (ItemStack::*merge)(ItemStack&));
    void shiftClick(const std::string& group, uint32_t slot);
    void makeRecipe(uint32_t recipeId);
    void applyBagSetting(uint32_t equipmentSlot, const std::string& key, const std::vector<uint8_t>& value);
    ItemStack cheatTake(ItemStack stack);

    bool busy = false;
    ItemRecipe::Level recipeLevel;
    std::unordered_map<std::string, BoundStore> boundStores;
    bool cheatBookAllowed = false;
    bool connected = false;
};
