#pragma once
// A named image used by the GUI. The images themselves come with the loading screen.
#include <string>
#include <utility>

class Material {
public:
    explicit Material(std::string name) : name(std::move(name)) {}
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    const std::string& getName() const { return name; }

    static Material alert;

private:
    std::string name;
};
