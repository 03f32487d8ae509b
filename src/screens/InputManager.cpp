/*
 * Connects named actions to what they do in the game. An event goes to the input methods, which
 * call onActionStarts or onActionEnds, and these look the name up in the handler table that
 * registerAll fills. The handlers keep no game state of their own: they change the player's
 * control flags, the display's debug and view fields, or its overlay widget. Most panel keys check
 * first whether the user is typing and whether a widget is already open.
 */
#include "screens/InputManager.h"

#include "core/Format.h"
#include "core/KelmorvaneSession.h"
#include "core/Log.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Frame.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/Widget.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/Switch.h"
#include "ingame/ProgressionTreeTab.h"
#include "screens/InputAction.h"
#include "screens/KeyboardInput.h"
#include "screens/WorldDisplay.h"

namespace {

// Keeps a letter typed into a text field from also working as a shortcut. The null test is needed
// because there may be no focused widget.
bool inputManagerTyping() { return Widget::focused && Widget::focused->isTextInput(); }

bool inputManagerDeveloper() { return envVars.devMode; }

// An invisible filler with no size of its own, for places where a proportion marker should stretch
// empty space.
Widget* inputManagerSpacer() { return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f)); }

} // namespace

// Only the reference to the display is stored here. The handlers read the display when they run,
// so its player need not exist yet at this point.
InputManager::InputManager(WorldDisplay& display) : display(display) {
    methods.push_back(std::make_unique<KeyboardInput>());
    registerAll();
}

InputManager::~InputManager() = default;

void InputManager::registerActionHandler(const std::string& action, std::function<void()> onStart,
                                         std::function<void()> onEnd) {
    // Checked before the assignment below, which would otherwise silently replace the first
    // handler.
    if (handlers.count(action)) crash(formatString("Duplicate callback registered for action '$+'", action));
    handlers[action] = ActionHandler{std::move(onStart), std::move(onEnd)};
}

void InputManager::onActionStarts(const std::string& action) {
    auto found = handlers.find(action);
    // Called without a test for an empty function, which would throw, so both halves of a handler
    // must always be callable.
    if (found != handlers.end()) found->second.onStart();
}

void InputManager::onActionEnds(const std::string& action) {
    auto found = handlers.find(action);
    if (found != handlers.end()) found->second.onEnd();
}

void InputManager::onEvent(SDL_Event& event) {
    for (const std::unique_ptr<InputMethod>& method : methods) method->onEvent(*this, event);
}

// The flags are read, changed and written back as a set, so held keys combine: with Forward held,
// pressing sprint gives both, and releasing sprint leaves Forward. The player is fetched on each
// call, so the handler acts on the one the screen has at that moment.
void InputManager::registerControlFlagAction(Player::ControlFlag flag, const std::string& action) {
    registerActionHandler(
        action,
        [this, flag] {
            Player& player = *display.getPlayer();
            Player::ControlFlags flags = player.getControlFlags();
            flags += flag;
            player.setControlFlags(flags);
        },
        [this, flag] {
            Player& player = *display.getPlayer();
            Player::ControlFlags flags = player.getControlFlags();
            flags -= flag;
            player.setControlFlags(flags);
        });
}

void InputManager::registerAll() {
    using Flag = Player::ControlFlag;
    // Stands in for the half an action does not use, since the handlers are called without a test.
    auto nothing = [] {};
    registerControlFlagAction(Flag::Forward, InputAction::forward);
    registerControlFlagAction(Flag::Backwards, InputAction::backwards);
    registerControlFlagAction(Flag::Left, InputAction::left);
    registerControlFlagAction(Flag::Right, InputAction::right);
    registerControlFlagAction(Flag::Crouch, InputAction::crouch);
    registerControlFlagAction(Flag::Sprint, InputAction::sprint);

    registerActionHandler(
        InputAction::jump,
        [this] {
            Player& player = *display.getPlayer();
            Player::ControlFlags flags = player.getControlFlags();
            flags += Flag::Jump;
            // Decided once, at the press: a press on the ground gives Jump alone, a press in the
            // air gives Jump and Thrust. Holding the key after leaving the ground does not add
            // Thrust; that takes a release and a second press.
            if (!player.isOnGround()) flags += Flag::Thrust;
            player.setControlFlags(flags);
        },
        [this] {
            Player& player = *display.getPlayer();
            Player::ControlFlags flags = player.getControlFlags();
            // Both flags go, because the release does not know whether the press began on the
            // ground or in the air.
            flags -= Flag::Jump;
            flags -= Flag::Thrust;
            player.setControlFlags(flags);
        });

    registerActionHandler(
        InputAction::inventory,
        [this] {
            if (inputManagerTyping()) return;
            // The key closes whatever widget is open, not just the inventory, and opens the
            // inventory only when there is none.
            if (display.isWidgetSet()) display.setOverlayWidget(nullptr, true);
            else display.getPlayer()->onOpenInventory();
        },
        nothing);

    registerActionHandler(
        InputAction::progressionTree,
        [this] {
            if (inputManagerTyping()) return;
            // An open widget is closed and not replaced, so going from another panel to the tree
            // takes two presses.
            if (display.isWidgetSet()) {
                display.setOverlayWidget(nullptr, true);
                return;
            }
            display.setOverlayWidget(
                (new Frame(Color::progressionTreeBackground, new ProgressionTreeTab(display.getPlayer())))
                    ->withMargin(0),
                false);
        },
        nothing);

    registerActionHandler(
        InputAction::map,
        [this] {
            if (inputManagerTyping()) return;
            // Same toggle as the inventory key: close what is open, otherwise ask the player to
            // open the map.
            if (display.isWidgetSet()) display.setOverlayWidget(nullptr, true);
            else display.getPlayer()->onOpenMap();
        },
        nothing);

    registerActionHandler(
        InputAction::dropItem,
        [this] {
            if (!inputManagerTyping()) display.getPlayer()->onDrop();
        },
        nothing);

    registerActionHandler(
        InputAction::debugOverlay, [this] { display.m_showDebugOverlay = !display.m_showDebugOverlay; }, nothing);

    registerActionHandler(
        InputAction::gpuDebugMode,
        [this] {
            // Steps through 0 to 4 and wraps: from 4, (4 + 1) % 5 gives 0. Outside developer mode
            // the value is left alone.
            if (inputManagerDeveloper()) display.m_gpuDebugMode = (display.m_gpuDebugMode + 1) % 5;
        },
        nothing);

    registerActionHandler(
        InputAction::debugPopup,
        [this] {
            // Tested before the close branch, so outside developer mode this key does not close
            // other panels either.
            if (!inputManagerDeveloper() || inputManagerTyping()) return;
            if (display.isWidgetSet()) {
                display.setOverlayWidget(nullptr, true);
                return;
            }
            const glm::vec4 white(1.0f);
            // The switches and sliders are handed the display's own debug fields, so their
            // callbacks have nothing to do.
            auto* column = new Column(
                new Row(new Label("Debug specular:", white), Layout::WithProportion<1>{}, inputManagerSpacer(),
                        new Switch(display.m_debugSpecular, [](bool) {})),
                new Slider<int>(display.m_debugSpecularValue, 0, 255, "$+", [] {}),
                new Row(new Label("Debug refract/micro-rough:", white), Layout::WithProportion<1>{}, inputManagerSpacer(),
                        new Switch(display.m_debugRefract, [](bool) {})),
                new Slider<int>(display.m_debugRefractValue, 0, 255, "$+", [] {}));
            // The equal stretching fillers on both sides keep the column in the middle.
            display.setOverlayWidget(
                new Row(Layout::WithProportion<1>{}, inputManagerSpacer(), column, Layout::WithProportion<1>{}, inputManagerSpacer()),
                true);
        },
        nothing);

    // Held, not toggled: the view is third person from the press until the release.
    registerActionHandler(
        InputAction::thirdPerson, [this] { display.m_thirdPerson = true; }, [this] { display.m_thirdPerson = false; });

    registerActionHandler(
        InputAction::playerList, [this] { display.m_showPlayerList = true; },
        [this] { display.m_showPlayerList = false; });

    // Acts on the release. By then the character produced by the press has gone by, so it does not
    // end up in the new chat field.
    registerActionHandler(InputAction::chat, nothing, [this] {
        if (display.isWidgetSet()) return;
        // Cleared before the overlay opens, so that it starts with an empty draft.
        display.m_chatDraft.clear();
        display.openChatOverlay();
    });

    // Also acts on the release, and only when no widget is open; each use flips the HUD's
    // visibility.
    registerActionHandler(InputAction::toggleGadgets, nothing, [this] {
        if (display.isWidgetSet()) return;
        Player& player = *display.getPlayer();
        player.setHudVisible(!player.isHudVisible());
    });

    registerActionHandler(
        InputAction::modPanel,
        [this] {
            // With a widget open this key does nothing, unlike the inventory and map keys, which
            // would close it.
            if (!inputManagerTyping() && !display.isWidgetSet()) display.getPlayer()->onRequestModPanel();
        },
        nothing);
}
