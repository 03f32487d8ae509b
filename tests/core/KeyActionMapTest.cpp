// Key bindings: one key per action and one action per key, the defaults, and
// the text form read on top of the current bindings.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/KeyActionMap.h"

namespace {

using Scancode = KeyActionMap::Scancode;

// Every binding of the map, read back through its text form.
std::map<std::string, Scancode> bindingsOf(const KeyActionMap& map) {
    std::ostringstream out;
    out << map;
    std::map<std::string, Scancode> result;
    std::string text = out.str();
    // Each entry is "\\\n    name:number;".
    const std::string lead = "\\\n    ";
    for (size_t at = 0; (at = text.find(lead, at)) != std::string::npos;) {
        at += lead.size();
        size_t colon = text.find(':', at), semicolon = text.find(';', at);
        result[text.substr(at, colon - at)] = std::stoi(text.substr(colon + 1, semicolon - colon - 1));
    }
    return result;
}

TEST(KeyActionMapTest, DefaultsAreOneToOne) {
    KeyActionMap map;
    const std::map<std::string, Scancode> defaults = {
        {"forward", 26},      {"backwards", 22},  {"left", 4},          {"right", 7},           {"jump", 44},
        {"crouch", 224},      {"sprint", 225},    {"inventory", 8},     {"dropItem", 20},       {"thirdPerson", 62},
        {"toggleGadgets", 61}, {"playerList", 43}, {"chat", 23},         {"progressionTree", 58}, {"map", 16},
        {"modPanel", 64},     {"debugOverlay", 60}, {"gpuDebugMode", 66}, {"debugPopup", 65},
    };
    EXPECT_EQ(bindingsOf(map), defaults);
    for (const auto& [action, key] : defaults) EXPECT_EQ(map.getActionForScancode(key), action);
    EXPECT_FALSE(map.getActionForScancode(5).has_value());
    EXPECT_FALSE(map.getScancodeForAction("fly").has_value());
}

TEST(KeyActionMapTest, TextFormOnTopOfTheDefaults) {
    struct Case {
        std::string text;
        // Expected: action -> key (nullopt: unbound), and key -> action checks.
        std::vector<std::pair<std::string, std::optional<Scancode>>> actions;
        std::vector<std::pair<Scancode, std::optional<std::string>>> keys;
    };
    const std::vector<Case> cases = {
        {"", {{"forward", 26}, {"chat", 23}}, {{23, "chat"}}},
        // chat takes W: forward loses its key, T has no action.
        {"chat:26;", {{"chat", 26}, {"forward", std::nullopt}}, {{23, std::nullopt}, {26, "chat"}}},
        // White space (blanks, tabs, line ends) around name and number.
        {" map : 50 ;", {{"map", 50}}, {{16, std::nullopt}, {50, "map"}}},
        {"\tmap\r\n:\n50\t", {{"map", 50}}, {{50, "map"}}},
        // Unknown action names are bound and kept; left loses A.
        {"foo:4;", {{"foo", 4}, {"left", std::nullopt}}, {{4, "foo"}}},
        // Pieces without a colon or a number, or with an empty name, change nothing.
        {"jump;jump:;:44;;", {{"jump", 44}}, {{44, "jump"}}},
        // The number is read up to the first non-digit; a sign is allowed.
        {"jump:26x;", {{"jump", 26}, {"forward", std::nullopt}}, {{26, "jump"}}},
        // A number that does not read, or lies outside 32 bits, skips only its entry.
        {"jump:abc;sprint:99999999999;chat:5", {{"jump", 44}, {"sprint", 225}, {"chat", 5}}, {{5, "chat"}}},
        // Numbers outside SDL's scancodes are kept as they are.
        {"jump:9999;crouch:-3", {{"jump", 9999}, {"crouch", -3}}, {{44, std::nullopt}, {9999, "jump"}}},
        // Entries apply in order: the later one that takes a key wins it.
        {"jump:7;right:7;", {{"right", 7}, {"jump", std::nullopt}}, {{7, "right"}, {44, std::nullopt}}},
        {"jump:7;jump:8;", {{"jump", 8}, {"right", std::nullopt}, {"inventory", std::nullopt}}, {{7, std::nullopt}, {8, "jump"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: " + c.text);
        KeyActionMap map;
        map.deserialize(c.text);
        for (const auto& [action, key] : c.actions) EXPECT_EQ(map.getScancodeForAction(action), key) << action;
        for (const auto& [key, action] : c.keys) EXPECT_EQ(map.getActionForScancode(key), action) << key;
        // Both directions stay inverse to each other.
        for (const auto& [action, key] : bindingsOf(map)) EXPECT_EQ(map.getActionForScancode(key), action);

        // Written and read again into fresh defaults: every binding comes
        // back. The text holds bound actions only, so an action left without
        // a key gets its default key again when nothing else holds it.
        std::ostringstream out;
        out << map;
        std::string joined = out.str();
        for (size_t at; (at = joined.find("\\\n")) != std::string::npos;) joined.erase(at, 2);
        KeyActionMap again;
        again.deserialize(joined);
        std::map<std::string, Scancode> reread = bindingsOf(again);
        for (const auto& [action, key] : bindingsOf(map)) {
            EXPECT_EQ(again.getScancodeForAction(action), key) << action;
            reread.erase(action);
        }
        for (const auto& [action, key] : reread) {
            EXPECT_FALSE(map.getScancodeForAction(action).has_value()) << action;
            EXPECT_FALSE(map.getActionForScancode(key).has_value()) << action;
        }
    }
}

TEST(KeyActionMapTest, ResetRestoresTheDefaultAndUnbindsItsHolder) {
    KeyActionMap map;
    map.deserialize("jump:26;forward:44;");
    map.resetActionMapping("forward");
    EXPECT_EQ(map.getScancodeForAction("forward"), 26);
    EXPECT_FALSE(map.getScancodeForAction("jump").has_value()); // jump held W until forward took it back
    EXPECT_FALSE(map.getActionForScancode(44).has_value());
    // A name without a default gets scancode 0.
    map.resetActionMapping("fly");
    EXPECT_EQ(map.getScancodeForAction("fly"), 0);
    EXPECT_EQ(map.getActionForScancode(0), "fly");
}

} // namespace
