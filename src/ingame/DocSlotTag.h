#pragma once
// The caption of a kind of machine slot: a small swatch framed in the slot's
// highlight colour and the caption in that colour. The parts are not read.
#include <string>

#include <glm/vec4.hpp>

#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocSlotTag : public CompoundWidget {
public:
    DocSlotTag(const doc_tags::Parts& parts, glm::vec4 highlight, const std::string& caption);
    static std::string check(const doc_tags::Parts&) { return {}; }
};
