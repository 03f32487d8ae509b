#pragma once
// Text that panels add to a slot's tool tip from code the server shares:
// each line of the text (split at line feeds; a last line without one counts
// too) becomes a tool tip line in the colour. Nothing where no client draws.
#include <string>

#include <glm/vec4.hpp>

class ToolTip;

void addToolTipText(ToolTip& tip, glm::vec4 color, const std::string& text);
