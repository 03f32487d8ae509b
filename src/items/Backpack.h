#pragma once
// The wearable 20-slot bag with a label and a colour its owner can change.
// Backpacks never merge.
#include <string>

#include "core/RGBABytes.h"
#include "core/ValueCodecs.h"
#include "items/Bag.h"
#include "items/IEquipment.h"
#include "serial/SerialRecord.h"

struct BackpackExtraState {
    std::string label = "No name";
    RGBABytes color;

    // A random colour of its own.
    BackpackExtraState() { randomizeColor(); }
    bool operator==(const BackpackExtraState&) const = default;

    // A bright colour (value at least 0.5, saturation at least 0.7), opaque.
    void randomizeColor();

    SERIAL_FIELDS(label, color)
};

class Backpack : public Bag<20, BackpackExtraState>, public IEquipment {
public:
    explicit Backpack(std::string name);

    const BackpackExtraState& extra(const ItemStack& stack) const { return state(stack); }
    // The stack's own label and colour, for writing (made when missing).
    BackpackExtraState& ownExtra(ItemStack& stack) const { return state(stack); }

    std::string getDisplayName(const ItemStack& stack) const override;
    bool canMerge(const ItemStack& a, const ItemStack& b) const override;
    // Gives the stack its own random colour.
    void onPickedUpInCheatBook(ItemStack& stack) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;
    // Gives the stack its own state and has the client build the panel
    // that edits it (null where there is no client).
    Widget* createBagWidget(InventoryController& controller, const std::string& storeName, ItemStack& stack,
                            uint32_t slot) const override;
    std::string getEquipmentDesc() const override;
};
