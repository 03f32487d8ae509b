#pragma once
// One-to-one binding of input action names to SDL scancodes.
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>

#include "platform/Sdl.h"

class KeyActionMap {
public:
    KeyActionMap();

    void setActionScancode(const std::string& action, SDL_Scancode key);
    std::optional<std::string> getActionForScancode(SDL_Scancode key) const;
    std::optional<SDL_Scancode> getScancodeForAction(const std::string& action) const;
    void resetActionMapping(const std::string& action);
    // Applies entries "name:scancode;" on top of the current bindings.
    void deserialize(const std::string& text);

    friend std::ostream& operator<<(std::ostream& stream, const KeyActionMap& map);

private:
    std::unordered_map<std::string, SDL_Scancode> defaults;
    std::unordered_map<SDL_Scancode, std::string> keyMap;
    std::unordered_map<std::string, SDL_Scancode> actionMap;
};
