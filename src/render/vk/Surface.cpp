/*
 * Has SDL create the window's surface and destroys it with the object, holding the instance until
 * then because the surface belongs to it.
 */
#include "render/vk/Surface.h"

#include "core/Log.h"
#include "platform/Sdl.h"
#include "render/vk/Instance.h"

namespace Vk {

Surface::Surface(SDL_Window* window, std::shared_ptr<Instance> instance) : instance(std::move(instance)) {
    if (!sdl::createVulkanSurface(window, this->instance->inner(), &surface))
        crash("Failed to create the window surface!");
}

Surface::~Surface() { vkDestroySurfaceKHR(instance->inner(), surface, nullptr); }

} // namespace Vk
