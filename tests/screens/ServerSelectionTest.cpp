// The multi-player screens against a local server: the server list with its
// pinged rows, logging in with a password or a remembered session (and what
// a refusal shows), and registering an account.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Settings.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/ConnectingDisplay.h"
#include "screens/LoginDisplay.h"
#include "screens/MessageDisplay.h"
#include "screens/RegisterDisplay.h"
#include "screens/RegisteringDisplay.h"
#include "screens/ServerSelection.h"
#include "screens/WorldDisplay.h"
#include "support/LoopbackServer.h"
#include "support/client/BelowDisplay.h"
#include "support/client/ScreenTest.h"

namespace server_selection_test {

// A port of 127.0.0.1 that nobody listens on.
uint16_t closedPort() {
    std::string error;
    uint64_t probe = openListeningSocket("127.0.0.1", 0, error);
    uint16_t port = getSocketLocalPort(probe);
    closeSocket(probe);
    return port;
}

class ServerScreensTest : public testutil::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        settings = Settings();
        for (Material* icon : {&Material::loginIcon, &Material::registerIcon, &Material::multiplayer, &Material::alert,
                               &Material::accept, &Material::pingError, &Material::ping1, &Material::ping2,
                               &Material::ping3, &Material::ping4})
            icon->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        server = std::make_unique<testutil::LoopbackServer>();
        Display::navPush<testutil::BelowDisplay>();
    }
    void TearDown() override {
        // The in-game screen's world lets go of its connection first.
        while (Display::navStack.size() > 0) Display::navStack.pop_back();
        server.reset();
        settings = Settings();
        ScreenTest::TearDown();
    }
    // Clicks into the field under the label and types the text.
    void fill(const std::string& label, const std::string& text) {
        drawCurrent();
        auto found = recorder.findText(Font::generic, label);
        ASSERT_TRUE(found) << label;
        clickAt(found->position + glm::ivec2(3, 12));
        type(text);
    }
    // Updates the screens and serves the server until the current screen is a T.
    template <typename T>
    std::shared_ptr<T> until() {
        std::shared_ptr<T> reached;
        server->serveUntil([&] {
            if (!Display::navStack.empty()) Display::getCurrent()->update();
            reached = std::dynamic_pointer_cast<T>(Display::getCurrent());
            return reached != nullptr;
        });
        return reached;
    }
    std::unique_ptr<testutil::LoopbackServer> server;
};

TEST_F(ServerScreensTest, APasswordLoginOpensTheGameAndRemembersTheSession) {
    server->addUser("alice", "pw");
    Display::navPush<LoginDisplay>("", "", "");
    drawCurrent();
    EXPECT_TRUE(drew("Log in"));
    EXPECT_TRUE(drew("Cancel"));
    // Disabled until all three fields hold something; Enter does nothing.
    type(server->address());
    fill("User name:", "alice");
    pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(std::dynamic_pointer_cast<LoginDisplay>(Display::getCurrent()));
    fill("Password:", "pw");
    EXPECT_FALSE(drew("pw"));
    pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(std::dynamic_pointer_cast<ConnectingDisplay>(Display::getCurrent()));
    drawCurrent();
    EXPECT_TRUE(drew("Connecting..."));
    auto game = until<WorldDisplay>();
    ASSERT_TRUE(game);
    EXPECT_NE(server->world.getPlayer("alice"), nullptr);
    std::vector<ServerSession> remembered = getServerSessions();
    ASSERT_FALSE(remembered.empty());
    EXPECT_EQ(remembered[0].address, server->address());
    EXPECT_EQ(remembered[0].userName, "alice");
    EXPECT_FALSE(remembered[0].sessionId.isZero());
}

TEST_F(ServerScreensTest, RefusedLoginsShowWhyAndStillListTheServer) {
    server->addUser("bob", "pw");
    const struct {
        std::string address, user, password, title, text;
    } cases[] = {
        {server->address(), "bob", "wrong", "Could not log in", "Wrong username or password."},
        {"127.0.0.1:" + std::to_string(closedPort()), "bob", "pw", "Could not connect",
         "Connection failed."},
    };
    for (const auto& c : cases) {
        Display::navPush<LoginDisplay>("", c.address, c.user);
        fill("Password:", c.password);
        pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        auto message = until<MessageDisplay>();
        ASSERT_TRUE(message) << c.text;
        EXPECT_EQ(message->getTitle(), c.title);
        EXPECT_EQ(message->getLines(), std::vector<std::string>{c.text});
        EXPECT_EQ(getServerSessions()[0].address, c.address);
        drawCurrent();
        ASSERT_TRUE(clickText("OK"));
        EXPECT_TRUE(std::dynamic_pointer_cast<testutil::BelowDisplay>(Display::getCurrent()));
    }
}

// A row of the list pings its server; activating it logs in with the
// remembered session, which the server refuses when it is not the one it
// started: the log-in form opens with both fields filled.
TEST_F(ServerScreensTest, TheServerListPingsItsRowsAndActivatesThem) {
    server->addUser("carol", "pw");
    setServerSession(server->address(), "carol", UserDB::SessionID::generate());
    Display::navPush<ServerSelection>();
    drawCurrent();
    EXPECT_TRUE(drew("Select server"));
    EXPECT_TRUE(drew("carol@" + server->address()));
    EXPECT_TRUE(server->serveUntil([&] {
        drawCurrent();
        return drew(settings.motto);
    }));
    ASSERT_TRUE(clickText("carol@" + server->address()));
    ASSERT_TRUE(clickText("carol@" + server->address()));
    auto form = until<LoginDisplay>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->server, server->address());
    EXPECT_EQ(form->userName, "carol");
    EXPECT_TRUE(form->password.empty());
    drawCurrent();
    EXPECT_TRUE(drew("Session expired. Please enter your password."));
    // Cancel returns to the list, which shows a new server first once told.
    ASSERT_TRUE(clickText("Cancel"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ServerSelection>(Display::getCurrent()));
    setServerSession("example.invalid:1", "dave", UserDB::SessionID{});
    Display::getCurrent()->update();
    auto list = std::dynamic_pointer_cast<ServerSelection>(Display::getCurrent());
    ASSERT_EQ(list->getItems().size(), getServerSessions().size());
    EXPECT_EQ(list->getItems()[0].userName, "dave");
}

// A row remembered without a session (after a registration, or a log-in
// that failed) opens the log-in form at once, both fields filled, without
// claiming a session expired; the password given there logs in.
TEST_F(ServerScreensTest, ARowWithoutASessionAsksForThePassword) {
    server->addUser("erin", "pw");
    setServerSession(server->address(), "erin", UserDB::SessionID{});
    Display::navPush<ServerSelection>();
    std::dynamic_pointer_cast<ServerSelection>(Display::getCurrent())->activate(getServerSessions()[0]);
    auto form = std::dynamic_pointer_cast<LoginDisplay>(Display::getCurrent());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->server, server->address());
    EXPECT_EQ(form->userName, "erin");
    drawCurrent();
    EXPECT_FALSE(drew("Session expired. Please enter your password."));
    EXPECT_TRUE(drew("Please enter your password."));
    fill("Password:", "pw");
    pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(until<WorldDisplay>());
    EXPECT_FALSE(getServerSessions()[0].sessionId.isZero());
}

// The list stays open under the game: after a password log-in from one of
// its rows and a log-out, the same row logs in with the session the log-in
// remembered, although the row was built before it.
TEST_F(ServerScreensTest, ARowLogsInAgainWithTheSessionRememberedSinceItWasBuilt) {
    server->addUser("gina", "pw");
    // The server's folder holds no "servers.dat": the list starts empty.
    initServerSessionTable();
    const std::string label = "gina@" + server->address();
    setServerSession(server->address(), "gina", UserDB::SessionID::generate());
    Display::navPush<ServerSelection>();
    auto list = std::dynamic_pointer_cast<ServerSelection>(Display::getCurrent());
    // The first time the stale session is refused: the password is asked.
    drawCurrent();
    ASSERT_TRUE(clickText(label));
    ASSERT_TRUE(clickText(label));
    ASSERT_TRUE(until<LoginDisplay>());
    fill("Password:", "pw");
    pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(until<WorldDisplay>());
    const UserDB::SessionID started = getLastKnownSessionID(server->address(), "gina");
    ASSERT_FALSE(started.isZero());

    // Logged out through the escape menu, back on the same list.
    pressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    drawCurrent();
    ASSERT_TRUE(clickText("Log out"));
    ASSERT_EQ(until<ServerSelection>(), list);
    ASSERT_TRUE(server->serveUntil([&] { return server->world.getPlayer("gina") == nullptr; }));
    // Its items follow the table; the row shown was built before.
    list->update();
    ASSERT_EQ(list->getItems().size(), 1u);
    EXPECT_TRUE(list->getItems()[0].sessionId == started);

    // The row is still selected: one click activates it when it comes within
    // a second of the last one, two otherwise.
    drawCurrent();
    ASSERT_TRUE(clickText(label));
    if (Display::getCurrent() == list) {
        ASSERT_TRUE(clickText(label));
    }
    ASSERT_TRUE(std::dynamic_pointer_cast<ConnectingDisplay>(Display::getCurrent()));
    bool asked = false;
    ASSERT_TRUE(server->serveUntil([&] {
        Display::getCurrent()->update();
        asked = asked || std::dynamic_pointer_cast<LoginDisplay>(Display::getCurrent()) != nullptr;
        return asked || std::dynamic_pointer_cast<WorldDisplay>(Display::getCurrent()) != nullptr;
    }));
    EXPECT_FALSE(asked) << "the password was asked again";
    EXPECT_NE(server->world.getPlayer("gina"), nullptr);
    EXPECT_TRUE(getLastKnownSessionID(server->address(), "gina") == started);
}

TEST_F(ServerScreensTest, RegistrationChecksTheFormAndShowsTheServersAnswer) {
    const struct {
        bool allowed;
        std::string user;
        std::string title;
        std::string text;
    } cases[] = {
        {true, "erin", "Account created", "You can now log in."},
        {false, "frank", "Could not register", "This server is not accepting new accounts at the moment."},
    };
    for (const auto& c : cases) {
        settings.allowRegisterRequests = c.allowed;
        settings.autoApproveRegisterRequests = true;
        Display::navPush<RegisterDisplay>();
        drawCurrent();
        EXPECT_TRUE(drew("Register"));
        type(server->address());
        fill("User name:", c.user);
        fill("Password:", "secret");
        fill("Re-type password:", "secreT");
        drawCurrent();
        EXPECT_TRUE(drew("Passwords do not match!"));
        pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        ASSERT_TRUE(std::dynamic_pointer_cast<RegisterDisplay>(Display::getCurrent()));
        pressKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
        type("t");
        drawCurrent();
        EXPECT_FALSE(drew("Passwords do not match!"));
        pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        ASSERT_TRUE(std::dynamic_pointer_cast<RegisteringDisplay>(Display::getCurrent()));
        auto message = until<MessageDisplay>();
        ASSERT_TRUE(message) << c.user;
        EXPECT_EQ(message->getTitle(), c.title);
        EXPECT_EQ(message->getLines(), std::vector<std::string>{c.text});
        UserDB::User user;
        EXPECT_EQ(userDB.getUserInfo(c.user, user), c.allowed) << c.user;
        drawCurrent();
        ASSERT_TRUE(clickText("OK"));
    }
}

// A name and password too long to be sent: each form says what is too long
// and goes nowhere until they fit.
TEST_F(ServerScreensTest, FormsRefuseNamesAndPasswordsTooLongToBeSent) {
    const std::string together = "The user name and the password are too long: at most 254 bytes together.";
    Display::navPush<LoginDisplay>("", server->address(), std::string(252, 'n'));
    fill("Password:", "pwd");
    drawCurrent();
    EXPECT_TRUE(drew(together));
    pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(std::dynamic_pointer_cast<LoginDisplay>(Display::getCurrent()));
    pressKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    drawCurrent();
    EXPECT_FALSE(drew(together));
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginDisplay>(Display::getCurrent())->canLogIn());
    Display::navStack.pop_back();

    const std::string name = "The user name is too long: at most 255 bytes.";
    Display::navPush<RegisterDisplay>();
    auto form = std::dynamic_pointer_cast<RegisterDisplay>(Display::getCurrent());
    type(server->address());
    form->userName = std::string(256, 'n');
    fill("Password:", "secret");
    fill("Re-type password:", "secret");
    drawCurrent();
    EXPECT_TRUE(drew(name));
    pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(std::dynamic_pointer_cast<RegisterDisplay>(Display::getCurrent()));
    form->userName.pop_back();
    drawCurrent();
    EXPECT_FALSE(drew(name));
    EXPECT_EQ(form->getError(), std::nullopt);
}

} // namespace server_selection_test
