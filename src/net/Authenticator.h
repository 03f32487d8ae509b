#pragma once
// How a client proves who it is when it connects to a server.

class Authenticator {
public:
    virtual ~Authenticator() = default;
};
