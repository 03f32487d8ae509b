#pragma once
// Sends a registration on a worker thread while it shows "Registering...",
// then replaces itself by a message screen with the server's answer.
#include <atomic>
#include <memory>
#include <string>

#include "core/CommandQueue.h"
#include "screens/WidgetDisplay.h"

class Material;

class RegisteringDisplay : public WidgetDisplay {
public:
    RegisteringDisplay(std::string userName, std::string password, std::string server);
    ~RegisteringDisplay() override;

    void update() override;
    // A message screen in place of this one.
    static void finish(Material& icon, const std::string& title, const std::string& text);

    struct Handoff {
        CommandQueue<RegisteringDisplay> queue;
        std::atomic<bool> screenGone{false};
    };

private:
    std::shared_ptr<Handoff> handoff;
};
