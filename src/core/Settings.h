#pragma once
// The typed settings of the running session, read from and rewritten to
// "kelmorvane-<session type>.conf" in the working folder.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/TemperatureScale.h"
#include "core/KeyActionMap.h"

class Settings {
public:
    std::string sessionType;
    // Lines whose key was not accepted, in the order first seen; written back by save.
    std::vector<std::pair<std::string, std::string>> unknownKeys;

    int horizontalViewDistance = 16;
    int verticalViewDistance = 16;
    int fov = 70;
    int cameraSensitivity = 10;
    int godRaySamples = 40;
    int framebufferResolution = 100;
    bool specularLighting = false;
    bool particleEffects = true;
    bool fxaa = true;
    bool ambientOcclusion = true;
    bool shadows = true;
    int masterVolume = 100;
    TemperatureScale preferredTemperatureScale = TemperatureScale::Celsius;
    bool allowRegisterRequests = false;
    bool autoApproveRegisterRequests = false;
    std::string motto = "A Kelmorvane server!";
    int serverPort = 14201;
    // The server's port as the settings file wrote it when the value was
    // refused: the server does not start on another port, and the rewritten
    // file keeps the line as the administrator wrote it. A refused change
    // made while the session runs leaves it as it was.
    std::optional<std::string> refusedServerPort;
    std::optional<int> numAsyncThreads;
    bool validationLayers = false;
    KeyActionMap keyBindings;

    // Reads the session's settings file and rewrites it.
    void init();
    // Returns an empty text when the value was stored, otherwise the error.
    std::string set(std::string key, std::string value, bool keepUnknown);
    void save();

    std::string getFileName() const;

private:
    void printComments(std::ostream& out, const char* label, const char* description);
};

extern Settings settings;
