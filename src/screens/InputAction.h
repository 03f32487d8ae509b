#pragma once
// The names of the in-game input actions, shared by the key bindings, the
// settings panel and the in-game screen's input manager.
#include <string>

struct InputAction {
    static const std::string forward, backwards, left, right, jump, crouch, sprint, inventory, dropItem, thirdPerson,
        toggleGadgets, playerList, chat, progressionTree, map, modPanel, debugOverlay, gpuDebugMode, debugPopup;
};
