#pragma once
// The form that logs in to a server with a user name and password; a valid
// entry remembers the server and goes on to the connecting screen.
#include <optional>
#include <string>

#include "screens/WidgetDisplay.h"

class LoginDisplay : public WidgetDisplay {
public:
    LoginDisplay(std::string message, std::string server, std::string userName);
    ~LoginDisplay() override;

    // What of the name and password is too long to be sent, shown in place
    // of the message while it is.
    std::optional<std::string> lengthError() const;
    // All three fields hold something and the name and password can be sent.
    bool canLogIn() const;
    void onLogin();

    std::string server;
    std::string userName;
    std::string password;
};
