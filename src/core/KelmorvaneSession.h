#pragma once
// The session base shared by the client, the dedicated server and the
// developer tool, with the one entry point start().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KelmorvaneSession {
public:
    KelmorvaneSession() = default;
    virtual ~KelmorvaneSession() = default;

    // Shared start-up, run(), shared shutdown; returns run's result.
    int start(int argc, char** argv);

    virtual int run() = 0;
    virtual std::string getSessionTypeName() = 0;

    std::vector<std::string> args;
    int64_t startTime = 0; // steady clock, nanoseconds
};

struct EnvVars {
    bool dumpTerrainNoise = false;
    bool devMode = false;
};

extern std::unique_ptr<KelmorvaneSession> kelmorvane;
extern EnvVars envVars;

// The registries and services initialised by start, in order, and the ones
// shut down after run, in order. Exposed so that their order can be checked.
struct SessionStep {
    const char* name;
    void (*call)();
};
const std::vector<SessionStep>& sessionInitSteps();
const std::vector<SessionStep>& sessionShutdownSteps();
