/*
 * Supplies the shared pieces from which the document view's machine diagrams assemble their widget
 * trees. A slot starts as a stack made by sample and is then handed to doc_tags::slotOf, while the
 * layout helpers nest the widgets they are given. Those helpers return a newly allocated widget as
 * a raw pointer, which the caller has to place in a parent.
 */
#include "ingame/DocDiagramParts.h"

#include "core/Format.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Form.h"
#include "gui/Frame.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/IconText.h"
#include "ingame/DocTagParts.h"

namespace doc_diagrams {

ItemStack sample(const std::string& name, int count, std::initializer_list<std::string> options) {
    ItemStack stack = ItemStack::fromItemOrBlockName(name, count).value_or(ItemStack());
    // An unknown name has become the empty stack by now, and options are tried only on a real one.
    if (!stack.isEmpty()) {
        for (const std::string& option : options) stack.trySetOption(option);
    }
    return stack;
}

Widget* slot(const std::string& name, int count, glm::vec4 highlight, std::initializer_list<std::string> options) {
    return doc_tags::slotOf(sample(name, count, options), highlight);
}

Widget* gap(int width, int height) {
    return new Panel({width, height}, {0, 0, 0, 0});
}

Widget* centredRow(std::vector<Widget*> children) {
    return new Deck<Row, Center>(std::move(children));
}

Widget* centredColumn(std::vector<Widget*> children) {
    return new Deck<Column, Center>(std::move(children));
}

Widget* titled(Material& icon, const std::string& title, Widget* content) {
    return new Frame(Form::buildForm(new IconText(icon, title, {1, 1, 1, 1}), content));
}

std::string energyOption(int joules) {
    return formatString("energy=$+", joules);
}

} // namespace doc_diagrams
