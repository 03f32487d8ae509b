#pragma once
// A selectable kind of world ("main:flat", "main:survival"): its name, how its
// settings are read back from the world header and from the developer tool's
// command line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class WorldTypeSettings;

class WorldType {
public:
    virtual ~WorldType() = default;
    // The display name.
    virtual std::string getName() const = 0;
    // The settings decoded from their serial form, or none when they do not decode.
    virtual std::shared_ptr<WorldTypeSettings> deserializeSettings(const uint8_t* data, size_t length) const = 0;
    // The settings read from the `mkworld` options after the type id, or none
    // after logging what is wrong with them.
    virtual std::shared_ptr<WorldTypeSettings> parseSettingsFromCmdArgs(const std::string* args,
                                                                        size_t count) const = 0;
};
