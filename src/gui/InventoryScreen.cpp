/*
 * Builds the widget tree of the inventory panel out of slots that name a store group and an index
 * on the controller. Parts that follow changing state sit in builders, which poll a value and
 * rebuild when it differs: the tabs on the cheat permission, a bag panel on its worn stack, the
 * cheat grid on its search text. Actions leave through the controller as takeCheatStack,
 * transformBag and makeRecipeOp. The callbacks hold a plain pointer to the controller, so it has
 * to outlive the widgets.
 */
#include "gui/InventoryScreen.h"

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/ItemRecipeRegistry.h"
#include "controllers/InventoryController.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/FormSection.h"
#include "gui/Frame.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/RuntimeStateCache.h"
#include "gui/ScrollPanel.h"
#include "gui/TabList.h"
#include "gui/VerticalSeparator.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ColorSelector.h"
#include "gui/widgets/Explorer.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/ItemSlotButton.h"
#include "gui/widgets/RecipeInputView.h"
#include "gui/widgets/SearchBar.h"
#include "gui/widgets/TextField.h"
#include "items/Backpack.h"
#include "items/IBag.h"
#include "items/ItemFilterByName.h"
#include "items/ItemRegistry.h"
#include "platform/Sdl.h"
#include "render/Material.h"
#include "render/TextLayout.h"

namespace inventory_screen {

Widget* emptyPanel() {
    return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f));
}

Widget* mainTabList(InventoryController& controller) {
    InventoryController* c = &controller;
    // The permission is polled, so the cheat tab can appear or vanish while the panel is open. A
    // change builds the inventory page anew as well.
    return new Builder<bool>([c] { return c->isCheatBookAllowed(); }, [c](bool cheats) -> Widget* {
        std::vector<Widget*> rows;
        // These four columns cover slots 10 to 49. Slots 0 to 9 are absent because build places
        // them in a column outside the frame.
        rows.push_back(new Row(InventoryScreen::makeItemSlotColumn(*c, "player.inventory", 10, 10, ""),
                               InventoryScreen::makeItemSlotColumn(*c, "player.inventory", 20, 10, ""),
                               InventoryScreen::makeItemSlotColumn(*c, "player.inventory", 30, 10, ""),
                               InventoryScreen::makeItemSlotColumn(*c, "player.inventory", 40, 10, "")));
        // A builder is added for an equipment slot even when no bag is worn there, so a bag put on
        // later appears without rebuilding the tabs.
        for (int slot = 0; slot < Player::equipmentSlots; ++slot) rows.push_back(InventoryScreen::createBagBuilder(*c, slot));
        auto* inventory = new Page(Material::ondrelAvatar, "Ondrel",
                                   new ScrollPanel("/inventory-controller/inv-scroll-panel", 213, new Column(rows)));
        if (!cheats) return new TabList("/inventory/main", inventory);
        return new TabList("/inventory/main", inventory,
                           new Page(Material::itemCheatBookIcon,
                                    TextLayout::colorstr(glm::vec4(1, 0, 1, 1)) + "Cheat Item Book",
                                    InventoryScreen::createItemCheatBook(*c)));
    });
}

} // namespace inventory_screen

using inventory_screen::emptyPanel;

// From left to right: the first ten inventory slots, a stretch, then a frame with equipment and
// trash, the tabs and the caller's panel.
Widget* InventoryScreen::build(InventoryController& controller, Widget* rightPanel) {
    std::string equipmentTip = TextLayout::colorstr(Color::equipmentHighlight) + "Equipment";
    std::string trashTip = TextLayout::colorstr(Color::error) +
                           "Drop unwanted items here\nDropping an item over another\ndiscards the old one.";
    auto* trashSlot = (new ItemSlot(&controller, "player.trash", 0))->withEmptyToolTip(trashTip);
    auto* stores =
        new Column(new FormSection(new Column(new Center(new IconLabel(Material::screwdriver)),
                                              new Center(makeItemSlotColumn(controller, "player.equipment", 0,
                                                                            Player::equipmentSlots, equipmentTip)))),
                   new Panel(glm::ivec2(0, 10), glm::vec4(0.0f)),
                   new FormSection(new Column(new Center(new IconLabel(Material::trash)), new Center(trashSlot))));
    auto* left = new Column(new Row(new Center(stores), Layout::WithProportion<1>{},
                                    new Center(inventory_screen::mainTabList(controller))));
    return new Row(new Center(makeItemSlotColumn(controller, "player.inventory", 0, 10, "")),
                   Layout::WithProportion<1>{},
                   new Center(new Frame(new Row(left, new VerticalSeparator(), rightPanel))));
}

Widget* InventoryScreen::makeItemSlotColumn(InventoryController& controller, const std::string& group, int first,
                                            int count, const std::string& emptyToolTip) {
    std::vector<Widget*> slots;
    // With first 20 and count 10 the slots address indexes 20 to 29 of the group.
    for (int i = 0; i < count; ++i)
        slots.push_back((new ItemSlot(&controller, group, first + i))->withEmptyToolTip(emptyToolTip));
    return new Column(slots);
}

Widget* InventoryScreen::createBagBuilder(InventoryController& controller, int equipmentSlot) {
    InventoryController* c = &controller;
    // Equipment slot 2 reads its contents from the group player.bag2.
    std::string group = formatString("player.bag$+", equipmentSlot);
    // Rebuilt when the worn stack, its place in the copy or its state changes.
    using Worn = std::tuple<const Item*, const ItemStack*, const void*>;
    return new Builder<Worn>(
        [c, equipmentSlot] {
            // The key is made of addresses and is only compared. A change that leaves the item,
            // stack and state pointers as they were does not rebuild the panel.
            const ItemStack* worn = c->getCopyStack("player.equipment", equipmentSlot);
            if (!worn) return Worn(nullptr, nullptr, nullptr);
            return Worn(worn->getItem(), worn, worn->getConstStatePtr());
        },
        [c, group, equipmentSlot](Worn) -> Widget* {
            // The stack is fetched again instead of being taken from the key, because the key
            // holds const pointers and createBagWidget is given a mutable stack.
            ItemStack* worn = c->getCopyStack("player.equipment", equipmentSlot);
            const auto* bag = worn ? worn->getItemAs<IBag>() : nullptr;
            // An empty slot, an item that is no bag and a bag kind that returns null all end in an
            // empty panel, so the builder gets a widget in each case.
            if (!bag) return emptyPanel();
            Widget* widget = bag->createBagWidget(*c, group, *worn, static_cast<uint32_t>(equipmentSlot));
            return widget ? widget : emptyPanel();
        });
}

// The fields work on a shared copy of the bag's state. A change is written to the worn stack if
// that is still a backpack, and is then sent as a setting in either case.
Widget* InventoryScreen::createBackpackWidget(InventoryController& controller, const std::string& storeName,
                                              const BackpackExtraState& extra, uint32_t equipmentSlot) {
    InventoryController* c = &controller;
    // Owned by the fields' callbacks, which live as long as the fields and the colour popup.
    auto edited = std::make_shared<BackpackExtraState>(extra);
    // The bag stack the copy holds now, when it still is a backpack.
    auto wornBackpack = [c, equipmentSlot]() -> std::pair<const Backpack*, ItemStack*> {
        // Looked up anew for each edit, since a stack pointer kept from building time could dangle
        // after a replacement.
        ItemStack* worn = c->getCopyStack("player.equipment", static_cast<int>(equipmentSlot));
        // The stack comes back even when its item is not a backpack, so callers must test the
        // first half of the pair before using the second.
        return {worn ? worn->getItemAs<Backpack>() : nullptr, worn};
    };
    // Polls the edited colour, so the icon takes a new tint as soon as the selector changes it,
    // without rebuilding the fields around it.
    auto* icon = new Builder<RGBABytes>([edited] { return edited->color; }, [](RGBABytes tint) -> Widget* {
        return (new IconLabel(Material::backpack))->withColor(tint.toNormalizedVec());
    });
    auto* labelField = (new TextField(edited->label, [] {}, false))->withMinWidth(0)->withAutoSelect();
    labelField->withChangedCallback([c, equipmentSlot, edited, wornBackpack] {
        // ownExtra is asked for the state to write to, and just the label is assigned, so a colour
        // edited meanwhile is not overwritten from here.
        if (auto [backpack, worn] = wornBackpack(); backpack) backpack->ownExtra(*worn).label = edited->label;
        c->transformBag(equipmentSlot, "setLabel", edited->label);
    });
    auto* colorField = (new ColorSelector(edited->color))->withChangedCallback([c, equipmentSlot, edited, wornBackpack] {
        if (auto [backpack, worn] = wornBackpack(); backpack) backpack->ownExtra(*worn).color = edited->color;
        c->transformBag(equipmentSlot, "setColor", edited->color);
    });
    auto* settings = new Frame(Color::shadow, new Row(new Center(icon), new Panel(glm::ivec2(2, 0), glm::vec4(0.0f)),
                                                      Layout::WithProportion<1>{}, labelField,
                                                      new Panel(glm::ivec2(2, 0), glm::vec4(0.0f)), colorField));
    std::vector<Widget*> columns;
    // first takes the values 0, 5, 10 and 15, so the columns hold slots 0-4, 5-9, 10-14 and 15-19.
    for (int first = 0; first < 20; first += 5)
        columns.push_back(makeItemSlotColumn(controller, storeName, first, 5, ""));
    return new Column(settings, new Panel(glm::ivec2(0, 2), glm::vec4(0.0f)), new Row(columns));
}

Widget* InventoryScreen::createItemCheatBook(InventoryController& controller) {
    // Query and scroll offset live in cached state under a fixed key, not in the widgets, so a
    // newly built book starts from the cached values.
    auto state = RuntimeStateCache::get<InventoryController::ItemCheatBookState>("/item-cheat-book");
    InventoryController* c = &controller;
    return new Column(new SearchBar(state->query), Layout::WithProportion<1>{},
                      new Builder<std::string>(state->query, [c, state](std::string query) -> Widget* {
                          return new ScrollPanel(state->scrollOffset, 1, createCheatItemGrid(*c, query));
                      }));
}

// Filters the registered stacks by name, lets the matching items append what they offer, and lays
// the result out four to a row. No match gives an empty column.
Widget* InventoryScreen::createCheatItemGrid(InventoryController& controller, const std::string& query) {
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    ItemFilterByName filter(query);
    std::vector<ItemStack> offered;
    // The item decides what it adds to the list, which need not be one stack per match. The rows
    // below are therefore counted from the offers.
    for (const ItemStack& stack : all)
        if (filter.matches(stack)) stack.getItem()->getCheatStacks(stack, offered);
    InventoryController* c = &controller;
    std::vector<Widget*> rows;
    // Ten offers give rows of 4, 4 and 2; the inner loop's bound check ends the short last row.
    for (size_t first = 0; first < offered.size(); first += 4) {
        std::vector<Widget*> buttons;
        for (size_t i = first; i < offered.size() && i < first + 4; ++i) {
            // Copied for the callback, because the list is gone by the time the button is clicked.
            const ItemStack stack = offered[i];
            buttons.push_back(new ItemSlotButton(stack, [c, stack] {
                Sound::itemClick.play();
                // The click sound has already played here, so a click dropped while the controller
                // is busy is still heard.
                if (c->isBusy()) return;
                // Changes go to a fresh copy, so a shift click that raises the size to a full
                // stack does not affect the next plain click.
                ItemStack taken = stack;
                if (sdl::isKeyHeld(SDL_SCANCODE_LSHIFT) || sdl::isKeyHeld(SDL_SCANCODE_RSHIFT))
                    taken.setStackSize(taken.getMaxStackSize());
                // Runs after the size is settled, so the item sees the final count, and before the
                // stack is handed to the controller, so its changes go along.
                taken.getItem()->onPickedUpInCheatBook(taken);
                c->takeCheatStack(taken);
            }));
        }
        rows.push_back(new Row(buttons));
    }
    return new Column(rows);
}

Widget* InventoryScreen::createConstructionPanel(InventoryController& controller) {
    Material* icon = &Material::ondrelAvatar;
    std::string title = "Manual Construction";
    if (controller.getRecipeLevel() == ItemRecipe::Level::ConstructionTable) {
        title = "Construction Table";
        // The table's own icon replaces the default only if the block has one. The raw pointer
        // taken from it relies on the block keeping that material.
        const std::shared_ptr<Material>& tableIcon = blockRegistry.getBlockByName("main:constructTable").getIcon();
        if (tableIcon) icon = tableIcon.get();
    }
    InventoryController* c = &controller;
    auto* recipes = new Explorer<ItemRecipe*>(
        "/inventory/construct-panel",
        [c](const std::string& query) { return itemRecipeRegistry.search(c->getRecipeLevel(), query); },
        [c](ItemRecipe* const& recipe) { return createRecipeView(*c, *recipe); });
    return new Column(new IconText(*icon, title, glm::vec4(1.0f)), Layout::WithProportion<1>{}, recipes);
}

Widget* InventoryScreen::createRecipeView(InventoryController& controller, const ItemRecipe& recipe) {
    ItemStore& store = controller.getPlayer().inventory();
    std::vector<Widget*> rows;
    const std::vector<ItemStack>& inputs = recipe.identity.inputs;
    // Six inputs fit in a row, so 8 inputs make rows of 6 and 2. The stretching empty panel in
    // front takes the spare width and pushes the views to the right.
    for (size_t first = 0; first < inputs.size(); first += 6) {
        std::vector<Widget*> views;
        for (size_t i = first; i < inputs.size() && i < first + 6; ++i) views.push_back(new RecipeInputView(store, inputs[i]));
        rows.push_back(new Row(Layout::WithProportion<1>{}, emptyPanel(), views));
    }
    // Held by pointer and read again on clicks and in the enabled test, so the recipe must outlive
    // this view. The output stack is copied instead.
    const ItemRecipe* made = &recipe;
    Player* player = &controller.getPlayer();
    InventoryController* c = &controller;
    ItemStack output = recipe.identity.output;
    // The click passes on just the recipe's id. The enabled test asks the recipe whether this
    // player can make it, using the player and not the controller's copies.
    auto* make = (new Button(">>", [c, made] { c->makeRecipeOp(made->identity.id); }))
                     ->withToolTip(formatString("Make $+", output.getDisplayName()))
                     ->enabledIf([made, player] { return made->canBeMade(*player); });
    return new Row(Layout::WithProportion<1>{}, emptyPanel(), new Column(rows),
                   new Center(new IconLabel(Material::rightArrow)),
                   new Center(new StaticItemSlot([output] { return output; })), new Center(make));
}
