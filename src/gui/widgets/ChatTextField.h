#pragma once
// The chat line: a text field whose Up and Down keys walk through the lines
// the player sent before, and which stamps the owner's activity time on
// every edit.
#include "gui/widgets/TextField.h"

class Player;

class ChatTextField : public TextField {
public:
    ChatTextField(std::string& text, Player& player, uint32_t& activityTime, std::function<void()> onEnter);

    void onKeyDown(uint32_t keycode) override;

private:
    const std::vector<std::string>& history;
    int historyIndex; // one past the newest when the field opens
};
