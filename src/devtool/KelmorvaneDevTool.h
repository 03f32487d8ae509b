/*
 * Owns one object per command name and leaves the choice between them to run.
 */
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "core/KelmorvaneSession.h"
#include "devtool/DevCommand.h"

// The developer tool: runs exactly one command on world files.
class KelmorvaneDevTool : public KelmorvaneSession {
public:
    KelmorvaneDevTool();

    int run() override;
    std::string getSessionTypeName() override { return "devtool"; }

private:
    // Registering a name again replaces and destroys the earlier command.
    template <typename Command>
    void registerCommand(const std::string& name) {
        commands[name] = std::make_unique<Command>();
    }

    // Unordered: iterating it would not give the registration order.
    std::unordered_map<std::string, std::unique_ptr<DevCommand>> commands;
};
