#pragma once
// Items a player test needs: a worn item with sprint and thrust bonuses, a
// digging tool, worn gadgets, and an item that records its uses; a gadget
// controller that records its set-up; and a way into the player's host-side
// counters.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/ControllerRegistry.h"
#include "controllers/GadgetController.h"
#include "entities/Player.h"
#include "items/IEquipment.h"
#include "items/ITool.h"
#include "items/ItemRegistry.h"
#include "items/Jetpack.h"
#include "items/NavItem.h"
#include "support/TestItems.h"

namespace testutil {

class Shoes : public testitems::PlainItem, public IEquipment {
public:
    explicit Shoes(std::string name) : PlainItem(std::move(name), "Shoes") {}
    float getAcceleration(const ItemStack&) const override { return acceleration; }
    float getThrust(const ItemStack&) const override { return thrust; }
    std::string getEquipmentDesc() const override { return "shoes"; }
    float acceleration = 0.02f;
    float thrust = 0;
};

// A worn map of a given level.
class MapItem : public testitems::PlainItem, public IEquipment {
public:
    MapItem(std::string name, MapLevel level) : PlainItem(std::move(name), "Map"), level(level) {}
    MapLevel getMapLevel() const override { return level; }
    std::string getEquipmentDesc() const override { return "map"; }
    MapLevel level;
};

// Worn equipment with a gadget, under the given controller id.
class GadgetItem : public testitems::PlainItem, public IEquipment {
public:
    GadgetItem(std::string name, std::string controllerId)
        : PlainItem(std::move(name), "Gadget"), controllerId(std::move(controllerId)) {}
    std::string getGadgetControllerID() const override { return controllerId; }
    std::string getEquipmentDesc() const override { return "gadget"; }
    std::string controllerId;
};

// The gadget "test:gadget": remembers how the host set it up.
class RecordingGadget : public GadgetController {
public:
    using GadgetController::GadgetController;
    static void registerController() {
        controllerRegistry.registerController(
            "test:gadget", [](ControllerChannel& channel) { return std::make_unique<RecordingGadget>(channel); });
    }
    void initLocal(const ItemStack& stack) override {
        initialisedWith = stack.getItem();
        boundWhenInitialised = getBoundSlot();
        boundStackItem = getBoundStack().getItem();
    }
    const Item* initialisedWith = nullptr;
    const Item* boundStackItem = nullptr;
    std::optional<uint32_t> boundWhenInitialised;
};

class UseRecorder : public testitems::PlainItem {
public:
    explicit UseRecorder(std::string name) : PlainItem(std::move(name), "Recorder") {}
    void onUse(LocalWorld&, IWorldActor&, ItemStack&, const glm::vec<3, cint<int>>& position, Side) const override {
        uses.push_back(position);
    }
    mutable std::vector<glm::vec<3, cint<int>>> uses;
};

struct PlayerItems {
    testitems::Battery& battery = testitems::registerTestItems();
    Shoes* shoes = itemRegistry.registerItem<Shoes>("test:shoes");
    UseRecorder* recorder = itemRegistry.registerItem<UseRecorder>("test:recorder");
    // The game's own apple, a food.
    Item* apple = itemRegistry.getItemByName("main:apple");
    MapItem* carvedMap = itemRegistry.registerItem<MapItem>("test:carvedMap", IEquipment::MapLevel::Carved);
    MapItem* paperMap = itemRegistry.registerItem<MapItem>("test:paperMap", IEquipment::MapLevel::Paper);

    // Whether the registry still files every kind above (no test since shut it down or
    // registered another kind under one of the names).
    bool filed() const {
        return filedAs(&battery, "main:battery") && filedAs(shoes, "test:shoes") && filedAs(recorder, "test:recorder") &&
               filedAs(apple, "main:apple") && filedAs(carvedMap, "test:carvedMap") &&
               filedAs(paperMap, "test:paperMap");
    }
    static bool filedAs(const Item* kind, const char* name) {
        return kind && itemRegistry.getItemByName(name) == kind;
    }
};

// The kinds, registered again when an earlier test of the process has replaced or destroyed them.
inline PlayerItems& playerItems() {
    static std::optional<PlayerItems> items;
    if (!items || !items->filed()) items.emplace();
    return *items;
}

// Worn gadgets: of "test:gadget", and of an id no controller has.
struct GadgetItems {
    GadgetItem* gadget = itemRegistry.registerItem<GadgetItem>("test:gadgetItem", "test:gadget");
    GadgetItem* unknownGadget = itemRegistry.registerItem<GadgetItem>("test:unknownGadget", "test:noSuchController");

    bool filed() const {
        return PlayerItems::filedAs(gadget, "test:gadgetItem") && PlayerItems::filedAs(unknownGadget, "test:unknownGadget");
    }
};

// Registered again like playerItems().
inline GadgetItems& gadgetItems() {
    static std::optional<GadgetItems> items;
    if (!items || !items->filed()) items.emplace();
    return *items;
}

// The game's worn gadgets: a jetpack and a paper map, a navigation item.
struct WornGadgets {
    Jetpack* jetpack = itemRegistry.registerItem<Jetpack>("test:jetpack");
    NavItem* paperMap = itemRegistry.registerItem<NavItem>("test:navMap", "Nav map", "paperMap", IEquipment::MapLevel::Paper);

    bool filed() const {
        return PlayerItems::filedAs(jetpack, "test:jetpack") && PlayerItems::filedAs(paperMap, "test:navMap");
    }
    // A jetpack holding that much petrol (none for 0).
    ItemStack fuelledJetpack(int amount) const {
        ItemStack stack(jetpack, 1);
        jetpack->pushFluid(stack, "main:petrol", amount);
        return stack;
    }
};

// Registered again like playerItems().
inline WornGadgets& wornGadgets() {
    static std::optional<WornGadgets> items;
    if (!items || !items->filed()) items.emplace();
    return *items;
}

} // namespace testutil

struct PlayerTestAccess {
    // Steps since the host last took a client state.
    static int& stepsSinceAccepted(Player& player) { return player.stepsSinceAccepted; }
    static Player::DigState& digState(Player& player) { return player.digState; }
    // Set without telling the peer.
    static bool& noclip(Player& player) { return player.noclip; }
};
