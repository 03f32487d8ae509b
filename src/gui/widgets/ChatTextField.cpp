/*
 * Lets the player recall sent lines. The base field handles each key first, then Up and Down move
 * an index through the player's history and load that entry over the text. The history is held by
 * reference, so it must outlive the field.
 */
#include "gui/widgets/ChatTextField.h"

#include <algorithm>

#include "entities/Player.h"
#include "platform/Sdl.h"
#include "platform/SdlKeycodes.h"

ChatTextField::ChatTextField(std::string& text, Player& player, uint32_t& activityTime, std::function<void()> onEnter)
    : TextField(text, std::move(onEnter), false), history(player.chatHistory),
      historyIndex(static_cast<int>(player.chatHistory.size())) {
    changedCallback = [&activityTime] { activityTime = static_cast<uint32_t>(sdl::getTicks()); };
}

void ChatTextField::onKeyDown(uint32_t keycode) {
    TextField::onKeyDown(keycode);
    // With three lines the index starts at 3: Up loads entry 2, the newest, and further presses
    // stop at entry 0.
    const int count = static_cast<int>(history.size());
    if (count == 0) return;
    if (keycode == KeyUp) {
        if (historyIndex > 0) --historyIndex;
        // The clamp keeps the lookup in range if the index is at or beyond the current end.
        load(history[std::min(historyIndex, count - 1)]);
    } else if (keycode == KeyDown) {
        // On the newest entry Down loads it again; before the first Up, with the index one past
        // the end, it does nothing.
        if (historyIndex + 1 < count)
            load(history[++historyIndex]);
        else if (historyIndex < count)
            load(history[historyIndex]);
    }
}
