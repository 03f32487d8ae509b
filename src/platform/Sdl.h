#pragma once
// The one place that knows which SDL is installed: SDL2 standing in for the
// SDL3 calls the engine makes. Event, scancode and window types are SDL's own;
// where the two versions differ, the difference stays behind these calls.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// Vulkan handles as the Vulkan headers declare them, so that this header does
// not pull those in.
typedef struct VkInstance_T* VkInstance;
typedef struct VkSurfaceKHR_T* VkSurfaceKHR;

namespace sdl {

// The application id (the "SDL_APP_ID" hint): the application name and the
// X11 window class. Call before initVideo.
void setAppId(const char* id);
// Initialises the video subsystem; true on success.
bool initVideo();
void quit();
// Milliseconds since initVideo, on the project clock.
uint64_t getTicks();
// The tick count at a time of the project clock (platform::steadyMillis).
uint64_t ticksAt(uint64_t steadyMillis);
// SDL's text of the last error.
std::string getError();

// A window that Vulkan can present to; null on failure.
SDL_Window* createVulkanWindow(const std::string& title, int width, int height, bool resizable);
void destroyWindow(SDL_Window* window);
// The instance extensions Vulkan surfaces need, in SDL's order; false on failure.
bool getVulkanInstanceExtensions(SDL_Window* window, std::vector<const char*>& extensions);
bool createVulkanSurface(SDL_Window* window, VkInstance instance, VkSurfaceKHR* surface);
void getWindowSize(SDL_Window* window, int* width, int* height);
void getWindowSizeInPixels(SDL_Window* window, int* width, int* height);
void maximizeWindow(SDL_Window* window);
void setWindowFullscreen(SDL_Window* window, bool fullscreen);
// Moves the mouse to a position in the window (window coordinates).
void warpMouseInWindow(SDL_Window* window, int x, int y);
// Relative mouse mode: the cursor hides and motion events report movement only.
void setRelativeMouseMode(bool enabled);

bool pollEvent(SDL_Event& event);
bool pushEvent(SDL_Event& event);
// Called with each event as SDL queues it, before SDL reads the next one.
using EventWatcher = void (*)(void* data, const SDL_Event& event);
// From now until unwatchEvents with the same two, the watcher sees every
// event as it is queued. The first poll of a pass reads all the window system
// holds, one event after another, so a watcher can change how SDL reads the
// rest of them (text input on). Any thread may queue an event: a watcher
// looks at its type before anything else.
void watchEvents(EventWatcher watcher, void* data);
void unwatchEvents(EventWatcher watcher, void* data);
bool isQuitEvent(const SDL_Event& event);
bool isWindowShownEvent(const SDL_Event& event);
bool isWindowResizedEvent(const SDL_Event& event);
bool isKeyDownEvent(const SDL_Event& event);
bool isKeyUpEvent(const SDL_Event& event);
SDL_Scancode getScancode(const SDL_Event& event);
SDL_Keycode getKeycode(const SDL_Event& event);
// A key-down or key-up event, as SDL would deliver it for that key.
SDL_Event makeKeyEvent(bool down, SDL_Scancode scancode, SDL_Keycode key);
SDL_Event makeWindowShownEvent();
SDL_Event makeQuitEvent();
// SDL's name of the key the scancode gives without modifiers; empty for none.
std::string getKeyNameOfScancode(int scancode);
// The scancode of the key that gives the key code without modifiers.
int getScancodeFromKey(uint32_t keycode);
// True while the key is held.
bool isKeyHeld(SDL_Scancode scancode);
// Replaces the keyboard state isKeyHeld reads (tests); nullptr restores SDL's.
void setKeyHeldSource(bool (*source)(SDL_Scancode scancode));
// Whether either Shift key was held when the key event happened.
bool isShiftInKeyEvent(const SDL_Event& event);
SDL_Event makeKeyEvent(bool down, SDL_Scancode scancode, SDL_Keycode key, bool shift);

// Mouse, text and window focus events; positions are in window coordinates
// truncated to integers, buttons are 1 left, 2 middle, 3 right.
bool isMouseMotionEvent(const SDL_Event& event);
bool isMouseButtonDownEvent(const SDL_Event& event);
bool isMouseButtonUpEvent(const SDL_Event& event);
bool isMouseWheelEvent(const SDL_Event& event);
bool isTextInputEvent(const SDL_Event& event);
bool isWindowFocusLostEvent(const SDL_Event& event);
void getMouseMotionPosition(const SDL_Event& event, int& x, int& y);
// The movement a motion event reports (also in relative mouse mode).
void getMouseMotionRelative(const SDL_Event& event, int& dx, int& dy);
// A key-down event that the keyboard's auto-repeat made.
bool isKeyRepeat(const SDL_Event& event);
uint8_t getMouseButton(const SDL_Event& event);
// The vertical wheel movement, positive away from the user.
int getWheelAmount(const SDL_Event& event);
std::string getInputText(const SDL_Event& event);
SDL_Event makeMouseMotionEvent(int x, int y);
SDL_Event makeRelativeMouseMotionEvent(int dx, int dy);
SDL_Event makeKeyRepeatEvent(SDL_Scancode scancode, SDL_Keycode key);
SDL_Event makeMouseButtonEvent(bool down, uint8_t button);
SDL_Event makeMouseWheelEvent(int amount);
// Text longer than one event holds is cut at a character boundary.
SDL_Event makeTextInputEvent(const std::string& text);
SDL_Event makeWindowFocusLostEvent();
// Where the mouse is now, in window coordinates, as the events handled so far
// left it.
void getMousePosition(int& x, int& y);
// Replaces the position getMousePosition reads (tests); nullptr restores SDL's.
void setMousePositionSource(void (*source)(int& x, int& y));
// Typed text arrives as text input events only between start and stop.
void startTextInput(SDL_Window* window);
void stopTextInput(SDL_Window* window);

void hideCursor();

bool hasClipboardText();
// The clipboard's text; empty when there is none or it cannot be read.
std::string getClipboardText();
bool setClipboardText(const std::string& text);

} // namespace sdl
