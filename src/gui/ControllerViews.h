#pragma once
// The client's widgets of the controllers: controllers live in the core
// library, which has no GUI, so the client registers, when it starts, the
// function that builds the panel of each controller class, keyed by the
// controller's dynamic type.
#include <functional>
#include <typeindex>

class Controller;
class Widget;

class ControllerViews {
public:
    using Build = std::function<Widget*(Controller&)>;

    // The views of every controller class the game has, and the client
    // services panels ask for (the worn backpack's panel, tool tip lines);
    // repeated calls change nothing.
    static void registerAll();
    static void registerView(std::type_index controllerClass, Build build);
    // The panel of the controller's class, a new widget the caller owns; an
    // empty panel for a class without a view.
    static Widget* build(Controller& controller);
};
