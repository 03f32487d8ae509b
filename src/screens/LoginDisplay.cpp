/*
 * Collects server, user name and password and starts a login attempt with them. The text fields
 * are given the members, and the error line, the button and onLogin all judge those members
 * through lengthError and canLogIn, so they agree on what may be sent. A valid form replaces this
 * screen with a ConnectingDisplay, which can lead back to a new form carrying a message.
 */
#include "screens/LoginDisplay.h"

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
#include "net/PasswordAuthenticator.h"
#include "net/ServerSession.h"
#include "render/Material.h"
#include "screens/ConnectingDisplay.h"

LoginDisplay::LoginDisplay(std::string message, std::string server, std::string userName)
    : server(std::move(server)), userName(std::move(userName)) {
    const glm::vec4 white(1, 1, 1, 1);
    auto gap = [](int width, int height) { return new Panel({width, height}, {0, 0, 0, 0}); };
    // The message, or what of the name and password is too long to be sent.
    auto* error = new Builder<std::string>(
        [this, message] { return lengthError().value_or(message); },
        [](std::string text) -> Widget* { return new Label(text, Color::error); });
    // The fields must be given the members through this->, as the parameters of the same names
    // have been moved from.
    auto* serverField = new TextField(this->server, [this] { onLogin(); }, false);
    Widget* body = new Column(error, gap(100, 2), new Label("Server:", white), serverField,
                              gap(0, 2), new Label("User name:", white),
                              new TextField(this->userName, [this] { onLogin(); }, false), gap(0, 2),
                              new Label("Password:", white), new TextField(password, [this] { onLogin(); }, true));
    Button* logIn = (new Button("Log in", [this] { onLogin(); }))
                        ->withIcon(Material::loginIcon)
                        ->enabledIf([this] { return canLogIn(); });
    setWidget(new Center(Form::buildForm(new IconText(Material::loginIcon, "Log in", white), body,
                                         Layout::WithProportion<1>{}, logIn, Layout::WithProportion<1>{},
                                         new BackButton("Cancel"))));
    // Gives the first field the focus, so the user can type without clicking.
    Widget::focused = serverField;
}

LoginDisplay::~LoginDisplay() = default;

// Empty when both texts fit the limits for a password login; otherwise the text to show.
std::optional<std::string> LoginDisplay::lengthError() const {
    return credentialLengthError(CredentialGreeting::PasswordLogin, userName, password);
}

bool LoginDisplay::canLogIn() const {
    return !server.empty() && !userName.empty() && !password.empty() && !lengthError();
}

void LoginDisplay::onLogin() {
    // The disabled button is not enough, since the text fields call this method too.
    if (!canLogIn()) return;
    // Remembered at once, so that a failed login still lists the server.
    setServerSession(server, userName, UserDB::SessionID{});
    auto authenticator = std::make_shared<PasswordAuthenticator>(userName, password);
    // The new screen takes its own copy of the server name before this one is released, so nothing
    // may use the members after this call.
    Display::setCurrent<ConnectingDisplay>(authenticator, server); // releases this screen
}
