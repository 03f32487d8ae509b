#pragma once
// The last stage, only with the setting fxaa on: filters the combined
// picture of the intermediate target into the swapchain image.
#include "render/world/PipelineStage.h"

class AntiAliasStage : public DrawStage {
public:
    explicit AntiAliasStage(FrameDrawer& drawer);
    bool isEnabled() const override;
    void onFrameBegins() override;
    VkExtent2D getFramebufferExtent() const override;
};
