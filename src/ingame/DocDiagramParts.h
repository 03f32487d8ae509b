#pragma once
// Building blocks of the machine diagrams of the document view: sample
// stacks, gaps, centred rows and columns and the titled frame they share.
#include <initializer_list>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "items/ItemStack.h"

class Material;
class Widget;

namespace doc_diagrams {

// The item or block of that name with the count and options set (an option
// the item does not take is ignored); the empty stack for an unknown name.
ItemStack sample(const std::string& name, int count, std::initializer_list<std::string> options = {});
// A read-only slot of a sample stack with a fixed highlight.
Widget* slot(const std::string& name, int count, glm::vec4 highlight, std::initializer_list<std::string> options = {});
// A transparent spacer.
Widget* gap(int width, int height);
// Rows and columns whose every child is centred.
Widget* centredRow(std::vector<Widget*> children);
Widget* centredColumn(std::vector<Widget*> children);
// The diagram's frame: a form titled by the icon and the caption in white.
Widget* titled(Material& icon, const std::string& title, Widget* content);
// "energy=<joules>", the option of a charged battery.
std::string energyOption(int joules);

} // namespace doc_diagrams
