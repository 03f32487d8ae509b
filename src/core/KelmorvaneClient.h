#pragma once
// The graphical game: the client session and its frame loop.
#include <atomic>
#include <cstdint>

#include "core/KelmorvaneSession.h"
#include "platform/Sdl.h"

class KelmorvaneClient : public KelmorvaneSession {
public:
    // Fills in the client services the shared start-up calls.
    KelmorvaneClient();

    int run() override;
    std::string getSessionTypeName() override { return "client"; }

    // Creates the window and runs passes until the game ends.
    void mainLoop();
    // Acts on the command line once the loading screen has put the main menu up.
    void onPreloadingFinished();

    // What a pass of the loop talks to besides the screens: the window and its
    // graphics context in the game, stand-ins in tests.
    class LoopHost {
    public:
        virtual ~LoopHost() = default;
        virtual bool pollEvent(SDL_Event& event) = 0;
        // Milliseconds; the loop uses the low 32 bits.
        virtual uint64_t getTicks() = 0;
        virtual void maximizeWindow() = 0;
        virtual void requestScreenshot() = 0;
        // Draws a frame; untilUpdate: milliseconds until the next update is due.
        virtual void drawFrame(uint32_t untilUpdate) = 0;
    };
    // One pass: events, the per-frame call, the due fixed updates, one frame.
    // The screen stack must hold a screen.
    void runPass(LoopHost& host);

    // Fixed updates run since the process started.
    static uint64_t getUpdateCounter();
    // Means of the last 120 durations, in milliseconds; 0.01 before the first.
    static double getAverageFastUpdateTime();
    static double getAverageUpdateTime();
    static double getAverageFrameTime();
    // The graphics context reports how long drawing a frame took.
    static void notifyFrameTime(double ms);

    static constexpr uint32_t updateStep = 16;        // milliseconds per fixed update
    static constexpr uint32_t maxUpdatesPerPass = 16; // the catch-up limit

    // Set by SIGINT and SIGTERM: from the next pass on, every pass asks the
    // current screen to quit, so the game leaves the way closing the window
    // does (an open world is saved and purged first) and then ends.
    static std::atomic<bool> quitRequested;

    // Set when the window is first shown, which maximises it once.
    bool windowMaximized = false;

private:
    static uint64_t updateCounter;
    // Tick at which the interval of the next fixed update began. It advances by
    // one step per update run, so no time is lost between passes.
    uint32_t last = 0;
};
