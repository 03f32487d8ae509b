#pragma once
// An icon, a 1-pixel gap and a label, centred on one line.
#include <string>

#include <glm/vec4.hpp>

#include "gui/CompoundWidget.h"

class Material;

class IconText : public CompoundWidget {
public:
    IconText(Material& icon, std::string text, glm::vec4 color);
};
