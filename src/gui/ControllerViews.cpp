#include "gui/ControllerViews.h"

#include <typeinfo>
#include <unordered_map>

#include "controllers/InventoryController.h"
#include "gui/InventoryScreen.h"
#include "gui/Panel.h"

namespace controller_views {

std::unordered_map<std::type_index, ControllerViews::Build>& controllerViewTable() {
    static std::unordered_map<std::type_index, ControllerViews::Build> table;
    return table;
}

} // namespace controller_views

void ControllerViews::registerAll() {
    registerView(typeid(InventoryController), [](Controller& controller) {
        auto& inventory = static_cast<InventoryController&>(controller);
        return InventoryScreen::build(inventory, InventoryScreen::createConstructionPanel(inventory));
    });
}

void ControllerViews::registerView(std::type_index controllerClass, Build build) {
    controller_views::controllerViewTable()[controllerClass] = std::move(build);
}

Widget* ControllerViews::build(Controller& controller) {
    auto& table = controller_views::controllerViewTable();
    auto found = table.find(typeid(controller));
    if (found == table.end()) return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f));
    return found->second(controller);
}
