#pragma once
// Base of every world: local, hosted and remote.
#include <string>

class World {
public:
    virtual ~World() = default;

    // The world's fatal-error text, empty while the world is sound. A world
    // that failed to open reports the reason here.
    std::string getFatalError() const { return fatalError; }

    // Once per frame.
    virtual void fastUpdate() {}
    // One 16 ms step.
    virtual void update() {}

protected:
    std::string fatalError;
};
