#pragma once
// The form that asks a server for a new account: server, user name and the
// password typed twice, checked while the player types.
#include <optional>
#include <string>

#include "screens/WidgetDisplay.h"

class RegisterDisplay : public WidgetDisplay {
public:
    RegisterDisplay();
    ~RegisterDisplay() override;

    // No value when the form may be sent; what of the name and password is
    // too long to be sent; else an empty text (shown as nothing) while a
    // field is empty; "Passwords do not match!" otherwise.
    std::optional<std::string> getError() const;
    void onRegister();

    std::string server;
    std::string userName;
    std::string password;
    std::string retyped;
};
