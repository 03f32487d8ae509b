#pragma once
// The in-game screen's input actions: the input methods turn events into
// named actions (see InputAction), whose start and end handlers move the
// local player, open and close the in-game panels and switch the debug
// views. The constructor registers every handler; there is no other.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "entities/Player.h"
#include "platform/Sdl.h"
#include "screens/InputMethod.h"

class WorldDisplay;

class InputManager {
public:
    struct ActionHandler {
        std::function<void()> onStart;
        std::function<void()> onEnd;
    };

    explicit InputManager(WorldDisplay& display);
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // A second handler for one name ends the process.
    void registerActionHandler(const std::string& action, std::function<void()> onStart,
                               std::function<void()> onEnd);
    // Actions without a handler are ignored.
    void onActionStarts(const std::string& action);
    void onActionEnds(const std::string& action);
    // To every input method, in order.
    void onEvent(SDL_Event& event);

private:
    // Start sets the flag of the screen's player, end clears it.
    void registerControlFlagAction(Player::ControlFlag flag, const std::string& action);
    void registerAll();

    WorldDisplay& display;
    std::vector<std::unique_ptr<InputMethod>> methods;
    std::unordered_map<std::string, ActionHandler> handlers;
};
