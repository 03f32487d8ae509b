/*
 * Collects the account details and hands them to RegisteringDisplay, which does the sending. One
 * function, getError, decides everything: the line at the top shows its text, the button is
 * enabled by it, and onRegister asks it again before going on.
 */
#include "screens/RegisterDisplay.h"

#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Form.h"
#include "gui/Panel.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/TextField.h"
#include "net/ClientLogin.h"
#include "render/Material.h"
#include "screens/RegisteringDisplay.h"

RegisterDisplay::RegisterDisplay() {
    const glm::vec4 white(1, 1, 1, 1);
    // No value and an empty text both show as a blank line; the difference between them shows only
    // in the button.
    auto* error = new Builder<std::optional<std::string>>(
        [this] { return getError(); },
        [](std::optional<std::string> text) -> Widget* { return new Label(text.value_or(""), Color::error); });
    auto* serverField = new TextField(server, [this] { onRegister(); }, false);
    Widget* body = new Column(error, new Panel({100, 2}, {0, 0, 0, 0}), new Label("Server:", white), serverField,
                              new Label("User name:", white), new TextField(userName, [this] { onRegister(); }, false),
                              new Label("Password:", white), new TextField(password, [this] { onRegister(); }, true),
                              new Label("Re-type password:", white),
                              new TextField(retyped, [this] { onRegister(); }, true));
    // The test is whether there is a value, not whether it has text: with all fields empty
    // getError holds "", which shows nothing but still disables the button.
    Button* send = (new Button("Register", [this] { onRegister(); }))
                       ->withIcon(Material::registerIcon)
                       ->enabledIf([this] { return !getError(); });
    setWidget(new Center(Form::buildForm(new IconText(Material::registerIcon, "Register", white), body,
                                         Layout::WithProportion<1>{}, send, Layout::WithProportion<1>{},
                                         new BackButton("Cancel"))));
    Widget::focused = serverField;
}

RegisterDisplay::~RegisterDisplay() = default;

// The checks run in order of precedence. A name or password that is too long is reported even
// while other fields are empty. The retyped password is not among the fields tested for emptiness,
// so "abc" with nothing retyped gives the mismatch text.
std::optional<std::string> RegisterDisplay::getError() const {
    if (auto tooLong = credentialLengthError(CredentialGreeting::Registration, userName, password)) return tooLong;
    if (server.empty() || userName.empty() || password.empty()) return std::string();
    if (password != retyped) return std::string("Passwords do not match!");
    return std::nullopt;
}

void RegisterDisplay::onRegister() {
    // The text fields call this too, without passing the button's enabled state, so the form is
    // checked again here.
    if (getError()) return;
    Display::setCurrent<RegisteringDisplay>(userName, password, server); // releases this screen
}
