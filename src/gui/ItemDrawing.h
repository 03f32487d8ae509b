#pragma once
// The client's side of the item kinds: their slot icons (with level and wear
// bars) and their tool-tip lines. Kinds live in the core library, which has
// no GUI; the client registers a drawing and a tool-tip function per kind
// when it starts, keyed by the kind's dynamic type. A kind without one draws
// its icon material (named by the kind) and adds no line.
#include <functional>
#include <string>
#include <typeindex>

class GuiPainter;
class Item;
class ItemStack;
class Material;
class ToolTip;

class ItemDrawing {
public:
    using DrawFunction = std::function<void(GuiPainter&, int x, int y, const ItemStack&)>;
    using ToolTipFunction = std::function<void(const ItemStack&, ToolTip&)>;

    // Registers the drawing of every kind of the game; repeated calls change nothing.
    static void registerAll();
    // Either function may be empty: the plain icon, no extra line.
    static void registerKind(std::type_index kind, DrawFunction draw, ToolTipFunction toolTip);

    // The stack's icon at (x, y), without the count; nothing for the empty stack.
    static void drawIcon(GuiPainter& painter, int x, int y, const ItemStack& stack);
    static void addToolTipLines(const ItemStack& stack, ToolTip& toolTip);

    // The icon material the kind names, or null when there is none (the block
    // item draws its block's icon instead).
    static const Material* iconOf(const Item& item);
    // The icon in opaque white at (x, y), when the kind has one.
    static void drawPlainIcon(GuiPainter& painter, int x, int y, const Item& item);
};
