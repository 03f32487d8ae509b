#pragma once
// One-to-one binding of input action names to key scancodes.
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>

class KeyActionMap {
public:
    // A physical key position: SDL's scancode number (the USB HID usage id),
    // held as a plain number so that the settings need no SDL.
    using Scancode = int;

    KeyActionMap();

    void setActionScancode(const std::string& action, Scancode key);
    std::optional<std::string> getActionForScancode(Scancode key) const;
    std::optional<Scancode> getScancodeForAction(const std::string& action) const;
    void resetActionMapping(const std::string& action);
    // Applies entries "name:scancode;" on top of the current bindings, in text
    // order; pieces without a name or a decimal number are skipped. Numbers
    // are kept as given, also outside the range of known scancodes.
    void deserialize(const std::string& text);

    friend std::ostream& operator<<(std::ostream& stream, const KeyActionMap& map);

private:
    std::unordered_map<std::string, Scancode> defaults;
    std::unordered_map<Scancode, std::string> keyMap;
    std::unordered_map<std::string, Scancode> actionMap;
};
