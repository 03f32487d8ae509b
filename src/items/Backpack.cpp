/*
 * Gives backpacks a bright random colour and lets named transforms rewrite their label and colour.
 * The transforms, the cheat book and the panel all reach the record through state(stack) on a
 * writable stack, so an edit lands in that stack and not in the shared item kind. The draw methods
 * do nothing.
 */
#include "items/Backpack.h"

#include <cmath>
#include <random>

#include "core/ClientServices.h"

void BackpackExtraState::randomizeColor() {
    thread_local std::mt19937 engine{std::random_device{}()};
    // Keeps the top 24 bits of the draw and scales them by 2^-24, which gives an exact float from
    // 0 up to but not including 1.
    auto next = [] { return static_cast<float>(engine() >> 8) * (1.0f / 16777216.0f); };
    float u1 = next();
    float u2 = next();
    float u3 = next();
    float value = 0.5f + 0.5f * u1;
    float saturation = 0.7f + 0.3f * u2;
    float hue = u3;
    // Turns hue, saturation and value into one colour channel. With hue 0, saturation 0.75 and
    // value 0.5, red gets p = 1 and level 0.5, stored as 127, while green and blue get p = 0 and
    // level 0.125, stored as 31.
    auto channel = [&](float offset) {
        float shifted = hue + offset;
        float p = std::fabs((shifted - std::floor(shifted)) * 6.0f - 3.0f) - 1.0f;
        p = std::clamp(p, 0.0f, 1.0f);
        float level = value * (p * saturation + 1.0f - saturation);
        return static_cast<uint8_t>(level * 255.0f);
    };
    color = RGBABytes{channel(1.0f), channel(2.0f / 3.0f), channel(1.0f / 3.0f), 255};
}

Backpack::Backpack(std::string name) : Bag(std::move(name)) {
    registerBagTransform<std::string>("setLabel", [this](ItemStack& stack, std::string label) {
        state(stack).label = std::move(label);
    });
    registerBagTransform<RGBABytes>("setColor", [this](ItemStack& stack, RGBABytes color) {
        state(stack).color = color;
    });
}

std::string Backpack::getDisplayName(const ItemStack&) const {
    return "Backpack";
}

bool Backpack::canMerge(const ItemStack&, const ItemStack&) const {
    return false;
}

void Backpack::onPickedUpInCheatBook(ItemStack& stack) const {
    state(stack).randomizeColor();
}

void Backpack::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void Backpack::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void Backpack::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

Widget* Backpack::createBagWidget(InventoryController& controller, const std::string& storeName, ItemStack& stack,
                                  uint32_t slot) const {
    // The panel's edits go into the stack's own state.
    const BackpackExtraState& extra = state(stack);
    // The state is fetched before this check, so the stack has its own even when no widget can be
    // built.
    if (!clientServices.backpackWidget) return nullptr;
    return clientServices.backpackWidget(controller, storeName, extra, slot);
}

std::string Backpack::getEquipmentDesc() const {
    return "An item that stores other items.\nWhen equipped, items are displayed in the Inventory.";
}
