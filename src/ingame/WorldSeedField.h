#pragma once
// The seed field of a world's creation form: a text field bound to the seed
// text and a "Random" button that puts a fresh random 64-bit seed into it.
#include <functional>
#include <string>

#include "gui/CompoundWidget.h"

class WorldSeedField : public CompoundWidget {
public:
    // Enter in the field runs onEnter; the button does not.
    WorldSeedField(std::string& seed, std::function<void()> onEnter);

    // The decimal text of the first output of a 64-bit Mersenne twister
    // seeded from the system's random device.
    static std::string randomSeedText();
};
