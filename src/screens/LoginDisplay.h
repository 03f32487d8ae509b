#pragma once
// The form that logs in to a server with a user name and password; a valid
// entry remembers the server and goes on to the connecting screen.
#include <string>

#include "screens/WidgetDisplay.h"

class LoginDisplay : public WidgetDisplay {
public:
    LoginDisplay(std::string message, std::string server, std::string userName);
    ~LoginDisplay() override;

    // All three fields hold something.
    bool canLogIn() const;
    void onLogin();

    std::string server;
    std::string userName;
    std::string password;
};
