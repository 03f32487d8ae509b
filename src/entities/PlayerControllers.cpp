/*
 * Ties the player to controllers, the objects behind panels and worn gadgets, and to chat output.
 * Channel 0 holds the open panel, and channel slot + 1 holds the gadget controller of that
 * equipment slot, so a panel and gadgets can be attached side by side. The static casts after an
 * attach rely on the id naming a controller of that very class.
 */
#include "entities/Player.h"

#include <algorithm>

#include "controllers/Controller.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/GadgetController.h"
#include "controllers/InventoryController.h"
#include "controllers/MapController.h"
#include "core/ChatColor.h"
#include "core/Format.h"
#include "items/IEquipment.h"
#include "net/Messenger.h"
#include "net/UserDB.h"
#include "platform/Clock.h"

void Player::openInventory() {
    Controller& controller = controllerChannels[0]->attach("main:PlayerInventoryController", takeStamp());
    static_cast<InventoryController&>(controller).onConnect();
}

void Player::openMap() {
    IEquipment::MapLevel level = IEquipment::MapLevel::None;
    // Keeps the highest level among the worn items, so the order of the equipment slots does not
    // matter.
    for (const ItemStack& stack : equipment())
        if (auto* worn = stack.getItemAs<IEquipment>()) level = std::max(level, worn->getMapLevel());
    if (level == IEquipment::MapLevel::None) {
        writeChat("You do not have a map equipped.", ChatColor::error);
        return;
    }
    Controller& controller = controllerChannels[0]->attach("main:MapController", takeStamp());
    static_cast<MapController&>(controller).onConnect(level);
}

// ---- Panels, permissions and chat ----

ControllerChannel* Player::getControllerChannel(uint8_t id) {
    if (id >= numControllerChannels) return nullptr;
    return controllerChannels[id].get();
}

void Player::crashWrongController(const std::string& controllerId) {
    crash(formatString("Sanity check failed: the controller '$+' cannot take a machine", controllerId));
}

bool Player::isGuiBusy() {
    Controller* panel = controllerChannels[0]->getController();
    return panel && panel->isBusy();
}

void Player::closeGui() {
    controllerChannels[0]->detach();
    cursorStack = ItemStack();
}

void Player::detachAllControllers() {
    for (auto& channel : controllerChannels) channel->detach();
}

void Player::reattachGadget(int slot) {
    if (slot < 0 || slot >= equipmentSlots || !equipment().hasSlot(slot)) return;
    const ItemStack stack = equipment().getStackInSlot(slot);
    const Item* kind = stack.getItem();
    // Only the kind of item is compared, so a change within the same kind leaves the running
    // controller attached.
    if (kind == gadgetItems[static_cast<size_t>(slot)]) return;
    // Stored before the id is looked up: an item without a registered controller is then not tried
    // again until another kind takes the slot.
    gadgetItems[static_cast<size_t>(slot)] = kind;
    ControllerChannel& channel = *controllerChannels[static_cast<size_t>(slot) + 1];
    const auto* worn = stack.getItemAs<IEquipment>();
    const std::string id = worn ? worn->getGadgetControllerID() : std::string();
    if (id.empty() || !controllerRegistry.isRegistered(id)) {
        channel.detach();
        return;
    }
    Controller& attached = channel.attach(id, takeStamp());
    // A controller of another class stays attached, just without a slot binding.
    if (auto* gadget = dynamic_cast<GadgetController*>(&attached)) {
        gadget->bindEquipmentSlot(static_cast<uint32_t>(slot));
        gadget->initLocal(stack);
    }
}

bool Player::hasAnyAdminPerms() const {
    return permissions.hasAnyOf(UserDB::getAdminPerms());
}

void Player::writeChat(const std::string& text, glm::vec3 color) {
    // The line goes to chatLog even when there is no messenger.
    if (messenger) messenger->sendChat(text, color);
    chatLog.push_back({color, text, static_cast<uint32_t>(platform::steadyMillis())});
    // One line is added per call, so dropping one is enough to hold the limit.
    if (chatLog.size() > maxChatLines) chatLog.pop_front();
}
