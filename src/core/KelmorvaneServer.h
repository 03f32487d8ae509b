#pragma once
#include "core/KelmorvaneSession.h"

// The dedicated, headless multiplayer server.
class KelmorvaneServer : public KelmorvaneSession {
public:
    int run() override;
    std::string getSessionTypeName() override { return "server"; }
};
