/*
 * Puts the engine's window, event, input and clipboard calls onto SDL2. Ticks count from a clock
 * reading that initVideo stores, so it must run before the tick functions mean anything. Events
 * come in through pollEvent or a watcher; a caller tests the kind with an is... function and only
 * then reads fields with a get... function, because SDL_Event is a union. The make... functions
 * build events that the same tests and getters understand. Held keys and the mouse position come
 * from SDL unless a replacement source is set.
 */
#include "platform/Sdl.h"

#include <SDL_vulkan.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/Clock.h"

namespace sdl {

namespace {
// The steady clock's reading at initVideo. Until then it is 0, and getTicks returns the clock's
// own value.
uint64_t videoStart = 0;

// One registered watcher with its data. SDL keeps the address of this struct, so each is allocated
// on its own: growing the list moves the pointers, not the structs.
struct Watch {
    EventWatcher watcher;
    void* data;
};
// Changed on the main thread only; SDL holds its watchers' lock while it calls
// one. Never destroyed: a watch may end during the static objects' destruction.
std::vector<std::unique_ptr<Watch>>& watches() {
    static auto* list = new std::vector<std::unique_ptr<Watch>>;
    return *list;
}

// The one callback SDL gets for every watcher; the Watch passed as user data tells them apart. SDL
// ignores the result of an event watch, so the 1 filters nothing.
int callWatch(void* watch, SDL_Event* event) {
    const auto* called = static_cast<const Watch*>(watch);
    called->watcher(called->data, *event);
    return 1;
}
} // namespace

void setAppId(const char* id) {
    SDL_SetHint(SDL_HINT_APP_NAME, id);
    // SDL2 takes the X11 window class from the environment; a value the user set stays.
    setenv("SDL_VIDEO_X11_WMCLASS", id, 0);
}

bool initVideo() {
    videoStart = platform::steadyMillis();
    // The signals stay the game's own: only the frame loop turns them into
    // endGame, and before and after it they end the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL2 returns 0 for success and a negative number for failure.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    // SDL2 falls back to drivers without a screen when no display is reachable;
    // SDL3 uses them only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL_GetHint also sees the SDL_VIDEODRIVER environment variable, so a request made there
    // counts as well.
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    bool headless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
                               SDL_strcmp(driver, "evdev") == 0);
    // The driver's name is looked for anywhere in the request, so a list works too. With "dummy"
    // running, no request ends in false, while "dummy" or "x11,dummy" keeps it. SDL is shut down
    // before the refusal because SDL_Init had succeeded.
    if (headless && !(requested && SDL_strstr(requested, driver))) {
        SDL_Quit();
        return false;
    }
    return true;
}

void quit() { SDL_Quit(); }

uint64_t getTicks() { return platform::steadyMillis() - videoStart; }

// With a start of 5000, a clock time of 5250 gives tick 250. The subtraction is unsigned, so the
// time must not lie before initVideo.
uint64_t ticksAt(uint64_t steadyMillis) { return steadyMillis - videoStart; }

// Returned as a copy, since SDL reuses its error buffer for later errors.
std::string getError() { return SDL_GetError(); }

SDL_Window* createVulkanWindow(const std::string& title, int width, int height, bool resizable) {
    // Without this flag SDL refuses to create a Vulkan surface for the window.
    Uint32 flags = SDL_WINDOW_VULKAN;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
}

void destroyWindow(SDL_Window* window) {
    if (window) SDL_DestroyWindow(window);
}

// Asks twice: first with no array to learn the count, then with room for that many names. The last
// resize fits the list to the count SDL reports after filling it. The strings belong to SDL and
// must not be freed; use the list only when the result is true.
bool getVulkanInstanceExtensions(SDL_Window* window, std::vector<const char*>& extensions) {
    unsigned int count = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr)) return false;
    extensions.resize(count);
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, extensions.data())) return false;
    extensions.resize(count);
    return true;
}

// The instance must have been created with the extensions getVulkanInstanceExtensions lists for
// this window.
bool createVulkanSurface(SDL_Window* window, VkInstance instance, VkSurfaceKHR* surface) {
    return SDL_Vulkan_CreateSurface(window, instance, surface) == SDL_TRUE;
}

void getWindowSize(SDL_Window* window, int* width, int* height) { SDL_GetWindowSize(window, width, height); }

void getWindowSizeInPixels(SDL_Window* window, int* width, int* height) {
    SDL_GetWindowSizeInPixels(window, width, height);
}

void maximizeWindow(SDL_Window* window) { SDL_MaximizeWindow(window); }

void setWindowFullscreen(SDL_Window* window, bool fullscreen) {
    // The desktop form keeps the desktop's resolution instead of switching the display mode; 0
    // returns to a normal window.
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Outside relative mode SDL also queues a motion event for the jump, so handlers see it like a
// movement by hand.
void warpMouseInWindow(SDL_Window* window, int x, int y) { SDL_WarpMouseInWindow(window, x, y); }

// Global in SDL2; SDL3 takes the window.
void setRelativeMouseMode(bool enabled) { SDL_SetRelativeMouseMode(enabled ? SDL_TRUE : SDL_FALSE); }

bool pollEvent(SDL_Event& event) { return SDL_PollEvent(&event) == 1; }

// SDL_PushEvent gives 0 when a filter drops the event and a negative number on error; both become
// false here.
bool pushEvent(SDL_Event& event) { return SDL_PushEvent(&event) == 1; }

// Registering the same pair twice makes two entries, and the watcher then runs twice per event.
// Each needs its own unwatchEvents.
void watchEvents(EventWatcher watcher, void* data) {
    watches().push_back(std::make_unique<Watch>(Watch{watcher, data}));
    SDL_AddEventWatch(callWatch, watches().back().get());
}

// Removes the first entry that matches both function and data; a pair that isn't registered is
// ignored.
void unwatchEvents(EventWatcher watcher, void* data) {
    std::vector<std::unique_ptr<Watch>>& list = watches();
    auto found = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<Watch>& watch) {
        return watch->watcher == watcher && watch->data == data;
    });
    if (found == list.end()) return;
    // SDL must let go of the entry before erase frees it, or callWatch could be handed a dangling
    // pointer. SDL finds the watch by function and data together, so the same address has to be
    // passed as when it was added.
    SDL_DelEventWatch(callWatch, found->get());
    list.erase(found);
}

bool isQuitEvent(const SDL_Event& event) { return event.type == SDL_QUIT; }

// All window events share one type and differ in a second field, which holds a window event's kind
// only once the type has matched.
bool isWindowShownEvent(const SDL_Event& event) {
    return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SHOWN;
}

// SDL sends SIZE_CHANGED for any change of size and follows it with RESIZED when the user or the
// system caused it. One drag step can therefore match twice, so handling it must bear repeating.
bool isWindowResizedEvent(const SDL_Event& event) {
    return event.type == SDL_WINDOWEVENT &&
           (event.window.event == SDL_WINDOWEVENT_RESIZED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

bool isKeyDownEvent(const SDL_Event& event) { return event.type == SDL_KEYDOWN; }

bool isKeyUpEvent(const SDL_Event& event) { return event.type == SDL_KEYUP; }

// Valid for key events only. The scancode names the physical key, while getKeycode gives what the
// keyboard layout makes of it.
SDL_Scancode getScancode(const SDL_Event& event) { return event.key.keysym.scancode; }

std::string getKeyNameOfScancode(int scancode) {
    // Zero, negative and too large numbers stop here, so a stored key binding may hold any int.
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return "";
    // SDL2's form takes the scancode alone: no modifiers apply.
    SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    if (key == SDLK_UNKNOWN) return "";
    return SDL_GetKeyName(key);
}

// A key code that no key gives yields SDL_SCANCODE_UNKNOWN, which is 0; getKeyNameOfScancode
// answers that with an empty name.
int getScancodeFromKey(uint32_t keycode) {
    return static_cast<int>(SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(keycode)));
}

SDL_Keycode getKeycode(const SDL_Event& event) { return event.key.keysym.sym; }

SDL_Event makeKeyEvent(bool down, SDL_Scancode scancode, SDL_Keycode key) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event makeWindowShownEvent() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SHOWN;
    return event;
}

SDL_Event makeQuitEvent() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

namespace {
// Null means isKeyHeld asks SDL.
bool (*keyHeldSource)(SDL_Scancode) = nullptr;
}

// A replacement source gets the scancode as it is, before any range check. SDL's own array belongs
// to SDL and is not freed; it changes as events are pumped, so a loop that never polls sees no
// change.
bool isKeyHeld(SDL_Scancode scancode) {
    if (keyHeldSource) return keyHeldSource(scancode);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return scancode >= 0 && scancode < count && state[scancode] != 0;
}

void setKeyHeldSource(bool (*source)(SDL_Scancode)) { keyHeldSource = source; }

// Reads the modifiers stored in the event, not the keyboard's present state, so the answer holds
// even if Shift was released before the event is handled. KMOD_SHIFT covers the left and right
// bits.
bool isShiftInKeyEvent(const SDL_Event& event) { return (event.key.keysym.mod & KMOD_SHIFT) != 0; }

SDL_Event makeKeyEvent(bool down, SDL_Scancode scancode, SDL_Keycode key, bool shift) {
    SDL_Event event = makeKeyEvent(down, scancode, key);
    // Left Shift stands for either key: isShiftInKeyEvent tests for both bits and finds this one.
    if (shift) event.key.keysym.mod = KMOD_LSHIFT;
    return event;
}

bool isMouseMotionEvent(const SDL_Event& event) { return event.type == SDL_MOUSEMOTION; }

bool isMouseButtonDownEvent(const SDL_Event& event) { return event.type == SDL_MOUSEBUTTONDOWN; }

bool isMouseButtonUpEvent(const SDL_Event& event) { return event.type == SDL_MOUSEBUTTONUP; }

bool isMouseWheelEvent(const SDL_Event& event) { return event.type == SDL_MOUSEWHEEL; }

bool isTextInputEvent(const SDL_Event& event) { return event.type == SDL_TEXTINPUT; }

bool isWindowFocusLostEvent(const SDL_Event& event) {
    return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
}

void getMouseMotionPosition(const SDL_Event& event, int& x, int& y) {
    x = event.motion.x;
    y = event.motion.y;
}

void getMouseMotionRelative(const SDL_Event& event, int& dx, int& dy) {
    dx = event.motion.xrel;
    dy = event.motion.yrel;
}

// The type is tested first because other events use those bytes differently. A repeat also passes
// isKeyDownEvent, so code that wants only the first press must check both.
bool isKeyRepeat(const SDL_Event& event) { return event.type == SDL_KEYDOWN && event.key.repeat != 0; }

namespace {
// Null means getMousePosition asks SDL.
void (*mousePositionSource)(int&, int&) = nullptr;
}

void getMousePosition(int& x, int& y) {
    if (mousePositionSource) {
        mousePositionSource(x, y);
        return;
    }
    SDL_GetMouseState(&x, &y);
}

void setMousePositionSource(void (*source)(int&, int&)) { mousePositionSource = source; }

uint8_t getMouseButton(const SDL_Event& event) { return event.button.button; }

int getWheelAmount(const SDL_Event& event) { return event.wheel.y; }

std::string getInputText(const SDL_Event& event) { return event.text.text; }

// Sets the position alone; a test of movement needs makeRelativeMouseMotionEvent, which sets only
// the movement.
SDL_Event makeMouseMotionEvent(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event makeRelativeMouseMotionEvent(int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return event;
}

SDL_Event makeKeyRepeatEvent(SDL_Scancode scancode, SDL_Keycode key) {
    SDL_Event event = makeKeyEvent(true, scancode, key);
    event.key.repeat = 1;
    return event;
}

SDL_Event makeMouseButtonEvent(bool down, uint8_t button) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event makeMouseWheelEvent(int amount) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = amount;
    return event;
}

SDL_Event makeTextInputEvent(const std::string& text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // SDL2's text field has 32 bytes and one is kept for the closing zero, so 31 at most are
    // copied. The loop then steps back over UTF-8 continuation bytes: if a two-byte character
    // fills bytes 30 and 31 of a longer text, the length falls from 31 to 30 and the whole
    // character is left out. Text that fits is not shortened.
    size_t length = std::min(text.size(), sizeof event.text.text - 1);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    text.copy(event.text.text, length);
    return event;
}

SDL_Event makeWindowFocusLostEvent() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return event;
}

// SDL2 starts and stops text input for the whole application.
void startTextInput(SDL_Window*) { SDL_StartTextInput(); }

void stopTextInput(SDL_Window*) { SDL_StopTextInput(); }

void hideCursor() { SDL_ShowCursor(SDL_DISABLE); }

bool hasClipboardText() { return SDL_HasClipboardText() == SDL_TRUE; }

// SDL allocates the text, so it is copied and then released with SDL_free, not with free or
// delete.
std::string getClipboardText() {
    char* text = SDL_GetClipboardText();
    if (!text) return {};
    std::string result(text);
    SDL_free(text);
    return result;
}

// SDL reads up to the first zero byte, so anything after one in the string is not copied. It
// returns 0 on success.
bool setClipboardText(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

} // namespace sdl
