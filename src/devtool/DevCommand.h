#pragma once
#include <string>
#include <vector>

// One command of the developer tool. execute gets the whole argument vector
// (program, command name, operands) and returns the process exit code.
class DevCommand {
public:
    virtual ~DevCommand() = default;
    virtual int execute(const std::vector<std::string>& args) = 0;
};
