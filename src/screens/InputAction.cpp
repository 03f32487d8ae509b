/*
 * Defines the action names, whose text is the key that ties bindings to handlers. Each must be
 * unique, since InputManager ends the process on a second handler for one name, and bindings
 * stored as text refer to actions by these strings.
 */
#include "screens/InputAction.h"

// Built during static initialisation, whose order between source files is not fixed, so another
// file's global constructor cannot count on them.
const std::string InputAction::forward = "forward";
const std::string InputAction::backwards = "backwards";
const std::string InputAction::left = "left";
const std::string InputAction::right = "right";
const std::string InputAction::jump = "jump";
const std::string InputAction::crouch = "crouch";
const std::string InputAction::sprint = "sprint";
const std::string InputAction::inventory = "inventory";
const std::string InputAction::dropItem = "dropItem";
const std::string InputAction::thirdPerson = "thirdPerson";
const std::string InputAction::toggleGadgets = "toggleGadgets";
const std::string InputAction::playerList = "playerList";
const std::string InputAction::chat = "chat";
const std::string InputAction::progressionTree = "progressionTree";
const std::string InputAction::map = "map";
const std::string InputAction::modPanel = "modPanel";
const std::string InputAction::debugOverlay = "debugOverlay";
const std::string InputAction::gpuDebugMode = "gpuDebugMode";
const std::string InputAction::debugPopup = "debugPopup";
