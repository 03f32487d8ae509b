/*
 * Draws item stacks and writes their tool tip lines through a table of functions keyed by the
 * item's dynamic type. registerAll fills the table for the game's kinds and has to run before a
 * lookup can find them. ItemStack's draw and getExtraToolTipLines lead into drawIcon and
 * addToolTipLines, which search the table. The paint colour is static state shared by all drawing,
 * so a function that tints leaves its tint behind until the next one sets a colour.
 */
#include "gui/ItemDrawing.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "blocks/Block.h"
#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "core/Format.h"
#include "core/NumberFormat.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "items/Axe.h"
#include "items/Backpack.h"
#include "items/BasicItem.h"
#include "items/BasicTool.h"
#include "items/Battery.h"
#include "items/BlockItem.h"
#include "items/Capsule.h"
#include "items/Chisel.h"
#include "items/ElectricDrill.h"
#include "items/FissionCell.h"
#include "items/Food.h"
#include "items/ItemStack.h"
#include "items/Jetpack.h"
#include "items/MemoryChip.h"
#include "items/Pickaxe.h"
#include "items/Shoes.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"

namespace item_drawing {

// Either function may be empty: without draw the plain icon is painted, without toolTip no lines
// are added from here.
struct Entry {
    ItemDrawing::DrawFunction draw;
    ItemDrawing::ToolTipFunction toolTip;
};

// A local static is constructed on first use, so a registration made during static initialisation
// already finds a working map.
std::unordered_map<std::type_index, Entry>& table() {
    static std::unordered_map<std::type_index, Entry> entries;
    return entries;
}

const glm::vec4 opaqueWhite(1, 1, 1, 1);
const glm::vec4 opaqueBlack(0, 0, 0, 1);

// High above half the full amount, medium above a fifth, low below.
glm::vec4 wearColor(int64_t remaining, int64_t full) {
    // Both limits use integer division and are exclusive: of 100, 51 and more is high, 21 to 50
    // medium, 20 and less low.
    if (full / 2 < remaining)
        return Color::toolUsesLeftHigh;
    if (full / 5 < remaining)
        return Color::toolUsesLeftMedium;
    return Color::toolUsesLeftLow;
}

// A 1-pixel bar along the icon's bottom row: black, then the part left over it.
void drawWearBar(GuiPainter& painter, int x, int y, int64_t remaining, int64_t full) {
    GuiPainter::color = opaqueBlack;
    painter.drawRect(x, y + 7, 8, 1);
    GuiPainter::color = wearColor(remaining, full);
    // Multiplying before dividing keeps the fraction: 30 of 100 gives 240 / 100 = 2 pixels, where
    // 30 / 100 would already be 0. A small rest such as 12 of 100 rounds down to no pixels. full
    // must not be zero.
    painter.drawRect(x, y + 7, static_cast<int>(remaining * 8 / full), 1);
}

// A 1-pixel column on the icon's right edge: black, then the level from the bottom.
void drawLevelColumn(GuiPainter& painter, int x, int y, int64_t level, int64_t full) {
    GuiPainter::color = opaqueBlack;
    painter.drawRect(x + 7, y, 1, 8);
    // A level of 50 out of 200 gives d = 2, so the coloured part starts at y + 6 and reaches the
    // icon's bottom edge.
    const int d = static_cast<int>(level * 8 / full);
    GuiPainter::color = Color::toolUsesLeftHigh;
    painter.drawRect(x + 7, y + 8 - d, 1, d);
}

std::string fluidDisplayName(const std::string& fluidName) {
    // A name unknown to the registry gives empty text, so the tool tip still shows the amounts.
    const Fluid* fluid = fluidRegistry.getFluidByName(fluidName);
    return fluid ? fluid->getDisplayName() : std::string();
}

void drawBattery(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    // The static_cast holds because this function is registered for exactly this type and the
    // lookup uses the item's exact dynamic type. The other single-kind functions rely on the same
    // rule.
    const auto& kind = static_cast<const Battery&>(*stack.getItem());
    ItemDrawing::drawPlainIcon(painter, x, y, kind);
    const int c = kind.getEnergy(stack) * 8 / Battery::capacity;
    if (c > 0)
        painter.drawMaterial(Material::chargedBattery, 0, 8 - c, 8, c, x, y + 8 - c, 8, c);
}

void drawCapsule(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    const auto& kind = static_cast<const Capsule&>(*stack.getItem());
    ItemDrawing::drawPlainIcon(painter, x, y, kind);
    const Fluid* fluid = fluidRegistry.getFluidByName(kind.getFluidName(stack));
    const Material* texture = fluid ? fluid->getMaterial().get() : nullptr;
    // A missing fluid or material leaves just the plain icon. The height test also keeps the
    // modulo below from dividing by zero.
    if (!texture || texture->height() <= 0)
        return;
    const bool large = kind.getCapacity() == 20000;
    // The level spans 0 to 5 pixels for an amount within the capacity: 9000 of 20000 gives 45000 /
    // 20000 = 2.
    const int c = kind.getFluidAmount(stack) * 5 / kind.getCapacity();
    // The fluid is 4 pixels wide from x + 2 or 2 wide from x + 3, which centres it in the 8-pixel
    // icon in both cases.
    const int w = large ? 4 : 2;
    const int h = texture->height();
    painter.drawMaterial(*texture, 0, h - c % h, w, c, x + 2 + (large ? 0 : 1), y + 7 - c, w, c);
}

void drawFissionCell(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    const auto& kind = static_cast<const FissionCell&>(*stack.getItem());
    ItemDrawing::drawPlainIcon(painter, x, y, kind);
    const int64_t n = kind.getOverheats(stack);
    if (n == 0)
        return;
    const int64_t limit = kind.getMaxOverheats();
    GuiPainter::color = opaqueBlack;
    painter.drawRect(x, y + 6, 8, 2);
    GuiPainter::color = Color::warning;
    // The bar shrinks as overheats add up: 4 out of a limit of 10 leaves 6 * 8 / 10 = 4 pixels. A
    // count past the limit is clamped to an empty bar instead of a negative width.
    painter.drawRect(x, y + 6, static_cast<int>(std::max<int64_t>(limit - n, 0) * 8 / limit), 2);
}

void drawMemoryChip(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    const auto& kind = static_cast<const MemoryChip&>(*stack.getItem());
    ItemDrawing::drawPlainIcon(painter, x, y, kind);
    // An empty chip keeps the plain icon, with no colour label over it.
    if (kind.isEmpty(stack))
        return;
    const RGBABytes c = kind.getColor(stack);
    GuiPainter::color = glm::vec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    painter.drawMaterial(Material::memoryChipColorLabel, x, y);
}

void drawTool(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    // Pickaxes, axes and chisels share this function, so the cast goes to their common base. A
    // reference dynamic_cast throws std::bad_cast if the item is no BasicTool.
    const auto& kind = dynamic_cast<const BasicTool&>(*stack.getItem());
    ItemDrawing::drawPlainIcon(painter, x, y, kind);
    const int64_t uses = kind.getUses(stack);
    // An unused tool shows no bar at all. From the first use on the black bar is there, even once
    // nothing is left.
    if (uses == 0)
        return;
    const int64_t full = kind.getMaxUses();
    drawWearBar(painter, x, y, std::max<int64_t>(full - uses, 0), full);
}

void drawElectricDrill(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    const auto& kind = static_cast<const ElectricDrill&>(*stack.getItem());
    ItemDrawing::drawPlainIcon(painter, x, y, kind);
    // Drawn at any level, unlike the wear bar: an empty drill shows the whole column in black.
    drawLevelColumn(painter, x, y, kind.getEnergy(stack), ElectricDrill::capacity);
}

void drawJetpack(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    const auto& kind = static_cast<const Jetpack&>(*stack.getItem());
    ItemDrawing::drawPlainIcon(painter, x, y, kind);
    drawLevelColumn(painter, x, y, kind.getFluidAmount(stack), Jetpack::capacity);
}

void drawShoes(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    const auto& kind = static_cast<const Shoes&>(*stack.getItem());
    ItemDrawing::drawPlainIcon(painter, x, y, kind);
    const int64_t used = kind.getUsedSteps(stack);
    // Shoes follow the tools' rule: no bar while unused, then a remainder clamped at zero.
    if (used == 0)
        return;
    const int64_t full = kind.getDurability();
    drawWearBar(painter, x, y, std::max<int64_t>(full - used, 0), full);
}

void drawBackpack(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    const auto& kind = static_cast<const Backpack&>(*stack.getItem());
    const RGBABytes c = kind.extra(stack).color;
    // The picture itself is tinted, so no white plain icon is painted first.
    GuiPainter::color = glm::vec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    painter.drawMaterial(Material::backpack, x, y);
}

void drawBlockItem(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    GuiPainter::color = opaqueWhite;
    const Block* block = stack.getBlock();
    // A stack without a block, or a block without an icon, paints nothing. drawIcon does not fall
    // back to the plain icon once a draw function is registered.
    if (block && block->getIcon())
        painter.drawMaterial(*block->getIcon(), x, y);
}

void toolLines(const ItemStack& stack, ToolTip& tip) {
    const auto& kind = dynamic_cast<const BasicTool&>(*stack.getItem());
    const int64_t full = kind.getMaxUses();
    // Uses the same clamp as drawTool, so the text's colour and the bar's colour agree for a given
    // stack.
    const int64_t remaining = std::max<int64_t>(full - static_cast<int64_t>(kind.getUses(stack)), 0);
    tip.addLine(formatString("Uses left: $+$+/$+", TextLayout::colorstr(wearColor(remaining, full)), remaining, full));
}

void powerLine(float power, ToolTip& tip) {
    tip.addLine(formatString("Power: $+$+", TextLayout::colorstr(Color::toolPower), power));
}

void registerGameKinds() {
    ItemDrawing::registerKind(typeid(Battery), drawBattery, [](const ItemStack& stack, ToolTip& tip) {
        const auto& kind = static_cast<const Battery&>(*stack.getItem());
        tip.addLine(formatString("$+/$+ J", kind.getEnergy(stack), Battery::capacity));
    });
    ItemDrawing::registerKind(typeid(Capsule), drawCapsule, [](const ItemStack& stack, ToolTip& tip) {
        const auto& kind = static_cast<const Capsule&>(*stack.getItem());
        tip.addLine(formatString("$+/$+ ml $+", kind.getFluidAmount(stack), kind.getCapacity(),
                                 fluidDisplayName(kind.getFluidName(stack))));
    });
    // Registered for its icon alone; its tool tip has just the lines the item adds itself.
    ItemDrawing::registerKind(typeid(FissionCell), drawFissionCell, {});
    ItemDrawing::registerKind(typeid(MemoryChip), drawMemoryChip, [](const ItemStack& stack, ToolTip& tip) {
        const auto& kind = static_cast<const MemoryChip&>(*stack.getItem());
        if (kind.isEmpty(stack))
            tip.addLine(Color::faded, "Empty");
        else
            tip.addLine(Color::actionEmphasis, kind.getConfiguredName(stack));
    });
    ItemDrawing::registerKind(typeid(Pickaxe), drawTool, [](const ItemStack& stack, ToolTip& tip) {
        toolLines(stack, tip);
        powerLine(static_cast<const Pickaxe&>(*stack.getItem()).getPower(), tip);
    });
    ItemDrawing::registerKind(typeid(Axe), drawTool, [](const ItemStack& stack, ToolTip& tip) {
        toolLines(stack, tip);
        powerLine(static_cast<const Axe&>(*stack.getItem()).getPower(), tip);
    });
    // toolLines is registered directly, so chisels show their uses but no power line.
    ItemDrawing::registerKind(typeid(Chisel), drawTool, toolLines);
    ItemDrawing::registerKind(typeid(ElectricDrill), drawElectricDrill, [](const ItemStack& stack, ToolTip& tip) {
        const auto& kind = static_cast<const ElectricDrill&>(*stack.getItem());
        tip.addLine(formatString("$+/$+ J", kind.getEnergy(stack), ElectricDrill::capacity));
    });
    ItemDrawing::registerKind(typeid(Jetpack), drawJetpack, [](const ItemStack& stack, ToolTip& tip) {
        const auto& kind = static_cast<const Jetpack&>(*stack.getItem());
        tip.addLine(formatString("$+/$+ ml $+", kind.getFluidAmount(stack), Jetpack::capacity,
                                 fluidDisplayName(kind.getFluidName(stack))));
    });
    ItemDrawing::registerKind(typeid(Shoes), drawShoes, [](const ItemStack& stack, ToolTip& tip) {
        const auto& kind = static_cast<const Shoes&>(*stack.getItem());
        const int64_t full = kind.getDurability();
        // Clamped before the cast to unsigned below, where a negative rest would turn into a huge
        // number of ticks.
        const int64_t remaining = std::max<int64_t>(full - kind.getUsedSteps(stack), 0);
        tip.addLine(formatString("Running left: $+$+", TextLayout::colorstr(wearColor(remaining, full)),
                                 formatTicks(static_cast<uint64_t>(remaining))));
    });
    // The empty draw function leaves food with its plain icon.
    ItemDrawing::registerKind(typeid(Food), {}, [](const ItemStack& stack, ToolTip& tip) {
        const auto& kind = static_cast<const Food&>(*stack.getItem());
        // The floating-point divisor keeps fractions of a minute: 5400 steps read as 1.5.
        tip.addLine(formatString("Feeds you for $+$+$+ minutes", TextLayout::colorstr(Color::toolPower),
                                 kind.getFeedingSteps() / 3600.0, TextLayout::colorstr(Color::faded)));
    });
    ItemDrawing::registerKind(typeid(Backpack), drawBackpack, [](const ItemStack& stack, ToolTip& tip) {
        const auto& kind = static_cast<const Backpack&>(*stack.getItem());
        const BackpackExtraState& extra = kind.extra(stack);
        tip.addLine(extra.color.toNormalizedVec(), extra.label);
    });
    ItemDrawing::registerKind(typeid(BlockItem), drawBlockItem, {});
}

} // namespace item_drawing

void ItemDrawing::registerAll() {
    static std::once_flag once;
    // Repeated calls do nothing, and a thread that arrives during the first call waits until the
    // table is filled.
    std::call_once(once, item_drawing::registerGameKinds);
}

void ItemDrawing::registerKind(std::type_index kind, DrawFunction draw, ToolTipFunction toolTip) {
    // Assignment through operator[] replaces an earlier entry, both functions together, so the
    // last registration of a kind wins.
    item_drawing::table()[kind] = {std::move(draw), std::move(toolTip)};
}

// Finds the icon by trying base classes in turn. These casts also accept derived classes, unlike
// the table's exact type match. The result can be null, which drawPlainIcon checks for.
const Material* ItemDrawing::iconOf(const Item& item) {
    if (const auto* basic = dynamic_cast<const BasicItem*>(&item))
        return Material::byName(basic->getIcon());
    if (const auto* tool = dynamic_cast<const BasicTool*>(&item))
        return Material::byName(tool->getIcon());
    if (const auto* capsule = dynamic_cast<const Capsule*>(&item))
        return Material::byName(capsule->getIcon());
    if (const auto* cell = dynamic_cast<const FissionCell*>(&item))
        return Material::byName(cell->getIcon());
    if (const auto* shoes = dynamic_cast<const Shoes*>(&item))
        return Material::byName(shoes->getIcon());
    // The other kinds' icons are named after the kinds.
    return Material::byName(BasicItem::iconOf(item.getName()));
}

void ItemDrawing::drawPlainIcon(GuiPainter& painter, int x, int y, const Item& item) {
    GuiPainter::color = item_drawing::opaqueWhite;
    if (const Material* icon = iconOf(item))
        painter.drawMaterial(*icon, x, y);
}

void ItemDrawing::drawIcon(GuiPainter& painter, int x, int y, const ItemStack& stack) {
    const Item* item = stack.getItem();
    if (!item)
        return;
    // The dereference matters: typeid of the object gives its dynamic type, typeid of the pointer
    // would give the pointer's type.
    auto found = item_drawing::table().find(typeid(*item));
    if (found != item_drawing::table().end() && found->second.draw)
        found->second.draw(painter, x, y, stack);
    else
        drawPlainIcon(painter, x, y, *item);
}

void ItemDrawing::addToolTipLines(const ItemStack& stack, ToolTip& toolTip) {
    const Item* item = stack.getItem();
    if (!item)
        return;
    // The item's own lines come first, then those registered for its kind.
    item->getExtraToolTipLines(stack, toolTip);
    auto found = item_drawing::table().find(typeid(*item));
    if (found != item_drawing::table().end() && found->second.toolTip)
        found->second.toolTip(stack, toolTip);
}

void ItemStack::getExtraToolTipLines(ToolTip& toolTip) const {
    ItemDrawing::addToolTipLines(*this, toolTip);
}

void ItemStack::draw(GuiPainter& painter, int x, int y) const {
    if (!getItem())
        return;
    ItemDrawing::drawIcon(painter, x, y, *this);
    // Clears a tint left by the icon, such as a backpack's colour, so that the early return below
    // also leaves white behind.
    GuiPainter::color = item_drawing::opaqueWhite;
    // A single item of a kind that does not stack shows no number. One item of a stackable kind
    // does show its 1.
    if (getMaxStackSize() == 1 && getStackSize() == 1)
        return;
    const std::string text = std::to_string(getStackSize());
    const int w = TextLayout::measure(Font::counter, text).x;
    // Together with the 6 subtracted below this centres the text on the 8-pixel icon: for w = 6,
    // x0 is x + 7 and the text starts at x + 1, leaving one pixel on both sides.
    const int x0 = x + (20 - w) / 2;
    // Over the bottom of the icon, its shadow ending on the last row of the
    // slot's square (2 pixels round the icon): inside its own slot, where it
    // cannot be read as the count of the slot above.
    const int top = y + 9 - Font::counter.getGlyphHeight();
    // The shadow is the text drawn three times, to the right, below right and below. The white
    // text must come last to lie on top.
    GuiPainter::color = Color::solidShadow;
    painter.drawText(Font::counter, x0 - 5, top, text);
    painter.drawText(Font::counter, x0 - 5, top + 1, text);
    painter.drawText(Font::counter, x0 - 6, top + 1, text);
    GuiPainter::color = item_drawing::opaqueWhite;
    painter.drawText(Font::counter, x0 - 6, top, text);
}
