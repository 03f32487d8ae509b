#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

// Three-part version number of a build or a world; 0.0.0 stands for none.
struct Version {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t patch = 0;

    static const Version ofThisBuild;

    static std::optional<Version> fromString(const std::string& text);

    explicit operator bool() const { return major || minor || patch; }
    bool operator!() const { return !static_cast<bool>(*this); }
    auto operator<=>(const Version&) const = default;
    bool operator==(const Version&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Version& version);
