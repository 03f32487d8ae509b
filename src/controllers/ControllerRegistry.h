#pragma once
// Controller ids with their factories: the one place that turns an id into a
// controller, on the host and on the client alike.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class Controller;
class ControllerChannel;

class ControllerRegistry {
public:
    using Factory = std::function<std::unique_ptr<Controller>(ControllerChannel&)>;

    void registerAllControllers();
    // Empties the table.
    void shutdown();
    // A new controller for the channel, or null for an id not registered.
    std::unique_ptr<Controller> createController(ControllerChannel& channel, const std::string& id) const;
    bool isRegistered(const std::string& id) const { return factories.count(id) != 0; }
    // Enters a factory under the id, replacing one already there.
    void registerController(const std::string& id, Factory factory);

private:
    // The factory builds T from the channel followed by copies of the extra arguments.
    template <typename T, typename... Extra>
    void registerClass(const std::string& id, Extra... extra) {
        registerController(id, [extra...](ControllerChannel& channel) { return std::make_unique<T>(channel, extra...); });
    }

    std::unordered_map<std::string, Factory> factories;
};

extern ControllerRegistry controllerRegistry;
