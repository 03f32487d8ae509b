#include "screens/ConnectingDisplay.h"

#include "net/Authenticator.h"
#include "render/GraphicsContext.h"

ConnectingDisplay::ConnectingDisplay(std::shared_ptr<Authenticator> authenticator, std::string address)
    : authenticator(std::move(authenticator)), address(std::move(address)) {}

ConnectingDisplay::~ConnectingDisplay() = default;

void ConnectingDisplay::draw(GraphicsContext& context) {
    context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
    context.beginGui();
    context.endGui();
}
