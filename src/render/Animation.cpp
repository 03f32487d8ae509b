/*
 * Loads an animation's numbered images into a list of materials and picks the one to show from the
 * time alone. load fills the list; getCurrentFrame passes the steady clock's milliseconds to
 * getFrameAt, so no playback position is stored.
 */
#include "render/Animation.h"

#include <filesystem>

#include "core/AssetManager.h"
#include "core/Log.h"
#include "platform/Clock.h"
#include "render/Material.h"

Animation Animation::logo("logo", 33);
Animation Animation::pinging("pinging", 111);

namespace {
// Frame uploads count here; nothing reads it.
std::atomic<uint32_t> frameCounter{0};
} // namespace

Animation::Animation(const char* animationName, uint32_t msPerFrame)
    : name(animationName), millisecondsPerFrame(msPerFrame) {}

void Animation::load(std::atomic<uint32_t>& progress) {
    // A load replaces the frames of an earlier one.
    std::vector<std::shared_ptr<Material>> loaded;
    for (int n = 1;; ++n) {
        std::string path = assets.resolve(formatString("animations/$+/$+.png", name, n));
        std::error_code error;
        if (!std::filesystem::exists(path, error)) break;
        auto frame = std::make_shared<Material>(nullptr, 0);
        frame->load(path, frameCounter);
        loaded.push_back(std::move(frame));
    }
    if (loaded.empty()) crash(formatString("No frames found for animation '$+'!", name));
    frames = std::move(loaded);
    progress.fetch_add(1);
}

Material* Animation::getCurrentFrame() const { return getFrameAt(platform::steadyMillis()); }

Material* Animation::getFrameAt(uint64_t milliseconds) const {
    // Before the first load there is no frame, and the modulo below would divide by zero.
    if (frames.empty()) return nullptr;
    uint32_t step = static_cast<uint32_t>(milliseconds / millisecondsPerFrame);
    // With 10 frames at 33 ms each, 100 ms gives step 3, the image 4.png; 340 ms gives step 10,
    // which wraps to 1.png.
    return frames[step % frames.size()].get();
}
