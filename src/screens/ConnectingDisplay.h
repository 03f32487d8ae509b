#pragma once
// Connects to a server and logs in, then opens the in-game screen or an error message.
#include <memory>
#include <string>

#include "screens/Display.h"

class Authenticator;

class ConnectingDisplay : public Display {
public:
    ConnectingDisplay(std::shared_ptr<Authenticator> authenticator, std::string address);
    ~ConnectingDisplay() override;

    void draw(GraphicsContext& context) override;
    void update() override {}

    const std::shared_ptr<Authenticator>& getAuthenticator() const { return authenticator; }
    const std::string& getAddress() const { return address; }

private:
    std::shared_ptr<Authenticator> authenticator;
    std::string address;
};
