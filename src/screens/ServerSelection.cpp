#include "screens/ServerSelection.h"

#include "gui/Center.h"
#include "gui/Form.h"
#include "gui/Panel.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ListBox.h"
#include "net/SessionAuthenticator.h"
#include "render/Material.h"
#include "screens/ConnectingDisplay.h"
#include "screens/LoginDisplay.h"
#include "screens/RegisterDisplay.h"
#include "screens/SessionRow.h"

ServerSelection::ServerSelection() : items(getServerSessions()), generation(getServerSessionsGeneration()) {
    auto* list = new ListBox<ServerSession>(
        items, selected, [](ServerSession entry) -> Widget* { return new SessionRow(entry); },
        [this](ServerSession entry) { activate(entry); }, [](ServerSession, ToolTip&) {});
    Button* logIn = (new Button("", [] { Display::navPush<LoginDisplay>("", "", ""); }))
                        ->withIcon(Material::loginIcon)
                        ->withToolTip("Log in to another server");
    Button* registerButton = (new Button("", [] { Display::navPush<RegisterDisplay>(); }))
                                 ->withIcon(Material::registerIcon)
                                 ->withToolTip("Register a new account on a server");
    setWidget(new Center(Form::buildForm(new IconText(Material::multiplayer, "Select server", {1, 1, 1, 1}), list,
                                         logIn, registerButton, Layout::WithProportion<1>{},
                                         new Panel({0, 0}, {0, 0, 0, 0}), Layout::WithProportion<0>{},
                                         new BackButton("Back"))));
    Widget::focused = list;
}

ServerSelection::~ServerSelection() = default;

void ServerSelection::update() {
    WidgetDisplay::update();
    uint64_t now = getServerSessionsGeneration();
    if (now == generation) return;
    generation = now;
    items = getServerSessions();
}

void ServerSelection::activate(const ServerSession& entry) {
    // The row keeps the entry it was built from, and a row is not rebuilt
    // when only its session changed (entries are equal by address and user
    // name): the session is the one remembered now.
    const UserDB::SessionID sessionId = getLastKnownSessionID(entry.address, entry.userName);
    // A row remembered from a registration or a failed log-in holds no
    // session: the server would only refuse it as expired.
    if (sessionId.isZero()) {
        Display::navPush<LoginDisplay>("Please enter your password.", entry.address, entry.userName);
        return;
    }
    auto authenticator = std::make_shared<SessionAuthenticator>(entry.userName, sessionId);
    Display::navPush<ConnectingDisplay>(authenticator, entry.address);
}
