/*
 * Splits the text into lines and builds the whole box in the constructor; nothing in it changes
 * afterwards. The lines are kept as well as shown, so that the getters can report them. The icon
 * is held by reference and must outlive the screen.
 */
#include "screens/MessageDisplay.h"

#include <sstream>

#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Form.h"
#include "gui/Panel.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/Label.h"

MessageDisplay::MessageDisplay(Material& icon, std::string title, std::string text)
    : icon(icon), title(std::move(title)) {
    // As a line-reading stream splits: a final line feed adds no empty line.
    std::istringstream in(text);
    // The text "a\n\nb" gives "a", "" and "b", so blank lines in the middle are kept; an empty
    // text gives no line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    const glm::vec4 white(1, 1, 1, 1);
    const glm::vec4 none(0, 0, 0, 0);
    std::vector<Widget*> body;
    body.push_back(new Panel({150, 0}, none)); // keeps the box at least 150 wide
    for (const std::string& line : lines) body.push_back(new Label(line, white));
    body.push_back(new Panel({0, 2}, none));
    body.push_back(new Center((new Button("OK", [] { Display::navPop(); }))->withFixedMinWidth(50)));
    body.push_back(new Panel({0, 1}, none));
    // The parameter title was moved from in the initialiser list, so the member is read here.
    setWidget(new Center(new Form(new IconText(icon, this->title, white), new Center(new Column(body)))));
}

MessageDisplay::~MessageDisplay() = default;

void MessageDisplay::close() { Display::navPop(); }
