#pragma once
// The tree shapes of world generation; saplings grow into one of them.
#include <string>

class Tree {
public:
    // One tree shape, shared by the generator and the saplings.
    class Sculpture {
    public:
        explicit Sculpture(std::string name) : name(std::move(name)) {}
        Sculpture(const Sculpture&) = delete;
        Sculpture& operator=(const Sculpture&) = delete;
        const std::string& getName() const { return name; }

    private:
        std::string name;
    };

    static Sculpture oak, birch, rubber, cactus, maple;
};
