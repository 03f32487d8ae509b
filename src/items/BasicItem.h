#pragma once
// A plain item kind: a name, a display name and an icon, no per-stack state.
// The icon is named by its image (the item's name without "main:" for the
// kinds of the item table); the client draws stacks from it.
#include <string>

#include "items/StatelessItem.h"

class BasicItem : public StatelessItem {
public:
    BasicItem(std::string name, std::string displayName, std::string icon);

    const std::string& getIcon() const { return icon; }

    // Drawing belongs to the client, which draws the icon named by getIcon.
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;

    // The icon of a kind of the item table: its name without "main:".
    static std::string iconOf(const std::string& itemName);

private:
    std::string icon;
};
