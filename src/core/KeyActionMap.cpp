/*
 * Two hash maps mirror each other, action to scancode and scancode to action, so a lookup in
 * either direction is direct. The constructor, a reset and deserialized text all change bindings
 * through setActionScancode, which clears stale pairs before it writes the new one. Skipping that
 * step would leave the maps disagreeing.
 */
#include "core/KeyActionMap.h"

#include "core/Parse.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The scancodes here are all different; a repeated one would make the later entry unbind the
// earlier one during construction.
const std::pair<const char*, int> defaultBindings[] = {
    {"forward", 26},        {"backwards", 22},   {"left", 4},        {"right", 7},          {"jump", 44},
    {"crouch", 224},        {"sprint", 225},     {"inventory", 8},   {"dropItem", 20},      {"thirdPerson", 62},
    {"toggleGadgets", 61},  {"playerList", 43},  {"chat", 23},       {"progressionTree", 58}, {"map", 16},
    {"modPanel", 64},       {"debugOverlay", 60}, {"gpuDebugMode", 66}, {"debugPopup", 65},
};

} // namespace

KeyActionMap::KeyActionMap() {
    for (const auto& [name, code] : defaultBindings) {
        setActionScancode(name, code);
        defaults[name] = code;
    }
}

// Both old partners are released first. With the defaults, moving jump to 26 drops 44 from keyMap
// and forward from actionMap, so forward ends up with no key.
void KeyActionMap::setActionScancode(const std::string& action, Scancode key) {
    if (auto it = actionMap.find(action); it != actionMap.end()) keyMap.erase(it->second);
    if (auto it = keyMap.find(key); it != keyMap.end()) actionMap.erase(it->second);
    actionMap[action] = key;
    keyMap[key] = action;
}

std::optional<std::string> KeyActionMap::getActionForScancode(Scancode key) const {
    auto it = keyMap.find(key);
    if (it == keyMap.end()) return std::nullopt;
    return it->second;
}

std::optional<KeyActionMap::Scancode> KeyActionMap::getScancodeForAction(const std::string& action) const {
    auto it = actionMap.find(action);
    if (it == actionMap.end()) return std::nullopt;
    return it->second;
}

// May take the key from another action: if jump now holds 26, resetting forward leaves jump
// unbound.
void KeyActionMap::resetActionMapping(const std::string& action) {
    // A name without a default is recorded with scancode 0.
    setActionScancode(action, defaults[action]);
}

void KeyActionMap::deserialize(const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        // Without a further semicolon, end is the text size, so start passes it and the loop ends.
        start = end + 1;
        size_t colon = piece.find(':');
        if (piece.empty() || colon == std::string::npos) continue;
        std::string name = trim(piece.substr(0, colon));
        std::string number = trim(piece.substr(colon + 1));
        if (name.empty() || number.empty()) continue;
        // An entry whose number does not read as a 32-bit decimal is skipped,
        // so one damaged entry costs the user no other binding.
        int scancode = 0;
        // std::stoi reports non-numbers and overflow with exceptions that both derive from
        // logic_error.
        try {
            scancode = std::stoi(number);
        } catch (const std::logic_error&) {
            continue;
        }
        setActionScancode(name, scancode);
    }
}

std::ostream& operator<<(std::ostream& stream, const KeyActionMap& map) {
    for (const auto& [name, key] : map.actionMap) stream << "\\\n    " << name << ':' << key << ';';
    return stream;
}
