#pragma once
// A named image of the interface: icons, cursors, button faces, item
// pictures. Named materials are global constants whose image is
// "images/<name>.png"; they start empty and are filled by load(), which the
// loading screen runs. Unnamed materials hold animation frames and font sheets.
//
// A loaded material keeps its decoded pixels for CPU readers and has, on the
// GPU, the image with four 1 × 1 companions (blue, its grey colour, black and
// clear), the 12-byte metadata record (width, height, attribute word) and a
// descriptor set of its own binding them. The loading thread records the
// upload; the render thread submits it at the start of a frame, and only then
// is the descriptor set ready. Without a graphics context (a test, a tool)
// a material is complete with its pixels.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/RGBABytes.h"

namespace Vk {
class Buffer;
class CommandBuffer;
class DescriptorPool;
class DescriptorSet;
class Device;
class Image;
class ImageView;
} // namespace Vk

// Every named material, one X(name) each.
#define KELMORVANE_MATERIALS(X) \
    X(accept) \
    X(achievementsTab) \
    X(add) \
    X(alert) \
    X(alternator) \
    X(apple) \
    X(audioSettings) \
    X(backpack) \
    X(badAvatar) \
    X(bakedApple) \
    X(bannedIcon) \
    X(basicAxe) \
    X(battery) \
    X(blackDye) \
    X(blackHoleBattery) \
    X(blobAvatar) \
    X(blueChannel) \
    X(blueDye) \
    X(brassCopperBundle) \
    X(brassDust) \
    X(brassIngot) \
    X(bread) \
    X(brick) \
    X(bronzeAxe) \
    X(bronzeDust) \
    X(bronzeIngot) \
    X(bronzePickaxe) \
    X(brownDye) \
    X(capsuleLargeLead) \
    X(capsuleLargeTin) \
    X(capsuleSmallLead) \
    X(capsuleSmallTin) \
    X(carvedMap) \
    X(charcoal) \
    X(chargedBattery) \
    X(cheatBattery) \
    X(cheatCoolant) \
    X(cheatFertilizer) \
    X(cheatGrower) \
    X(cheatMap) \
    X(chemicalReactorDone) \
    X(chemicalReactorTodo) \
    X(chisel) \
    X(clone) \
    X(coal) \
    X(coil) \
    X(coloredRightArrow) \
    X(compass) \
    X(compost) \
    X(cookedMushroom) \
    X(copperDust) \
    X(copperIngot) \
    X(coralDye) \
    X(create) \
    X(crosshair) \
    X(cursor) \
    X(cyanDye) \
    X(darkBlueDye) \
    X(darkBrownDye) \
    X(darkGreenDye) \
    X(darkPinkDye) \
    X(darkRedDye) \
    X(darkYellowDye) \
    X(dataInputs) \
    X(dataOutputs) \
    X(diamond) \
    X(diamondAxe) \
    X(diamondPickaxe) \
    X(disconnectIcon) \
    X(distiller) \
    X(dough) \
    X(downArrow) \
    X(dropdown) \
    X(edit) \
    X(efficiencyUpgrade) \
    X(electricDrill) \
    X(electricFurnaceDone) \
    X(electricInputIcon) \
    X(electricOutputIcon) \
    X(emerald) \
    X(encyclopediaIcon) \
    X(exitIcon) \
    X(fan1) \
    X(filterIcon) \
    X(filterRemove) \
    X(flameIcon) \
    X(flameStatus) \
    X(flour) \
    X(fluidInputIcon) \
    X(fluidOutputIcon) \
    X(frogAvatar) \
    X(goldDust) \
    X(goldIngot) \
    X(graphicsSettings) \
    X(greenChannel) \
    X(greenDye) \
    X(heart) \
    X(heatSink) \
    X(infoIcon) \
    X(ironAxe) \
    X(ironDust) \
    X(ironIngot) \
    X(ironPickaxe) \
    X(ironPotIconDone) \
    X(ironPotIconTodo) \
    X(itemCheatBookIcon) \
    X(jetpack) \
    X(kelmorvaneAvatar) \
    X(keyBindings) \
    X(kick) \
    X(laser) \
    X(leadDust) \
    X(leadIngot) \
    X(leftArrow) \
    X(lightRedDye) \
    X(lightYellowDye) \
    X(limeDye) \
    X(loginIcon) \
    X(maceratorAvatar) \
    X(maceratorDone) \
    X(magentaChannel) \
    X(magentaDye) \
    X(mapPanTool) \
    X(mapPin) \
    X(mapPinBottom) \
    X(mapPinTop) \
    X(memoryChip) \
    X(memoryChipColorLabel) \
    X(menuBackground) \
    X(moveDown) \
    X(moveUp) \
    X(multiplayer) \
    X(mushroomLeather) \
    X(nickelDust) \
    X(nickelIngot) \
    X(none) \
    X(offlineIcon) \
    X(oilCheatCapsule) \
    X(ondrelAvatar) \
    X(onlineIcon) \
    X(orangeDye) \
    X(outputBeltDefault) \
    X(outputBeltNeg) \
    X(outputBeltPos) \
    X(paperMap) \
    X(paperSheet) \
    X(pebble) \
    X(pendingIcon) \
    X(petrolCheatCapsule) \
    X(ping1) \
    X(ping2) \
    X(ping3) \
    X(ping4) \
    X(pingError) \
    X(pinkDye) \
    X(plutoniumCaptureCell) \
    X(plutoniumCheatCapsule) \
    X(plutoniumFissionCell) \
    X(potTemperature) \
    X(progress) \
    X(progressionTree) \
    X(purpleDye) \
    X(quartz) \
    X(quartzFork) \
    X(rake) \
    X(random) \
    X(recipeBookIcon) \
    X(redChannel) \
    X(redDye) \
    X(redOrangeDye) \
    X(refuCheatCapsule) \
    X(registerIcon) \
    X(reset) \
    X(rightArrow) \
    X(rubber) \
    X(rubberTreeSap) \
    X(runningShoes) \
    X(ruzuAvatar) \
    X(scancodePicker) \
    X(screwdriver) \
    X(settings) \
    X(siliconDust) \
    X(siliconIngot) \
    X(siliconSheet) \
    X(silverDust) \
    X(silverIngot) \
    X(singleplayer) \
    X(spawnPoint) \
    X(speedUpgrade) \
    X(statsIcon) \
    X(steamGeneratorDone) \
    X(steamGeneratorTodo) \
    X(steelAxe) \
    X(steelClaws) \
    X(steelDust) \
    X(steelIngot) \
    X(steelPickaxe) \
    X(stick) \
    X(stoneAgeIcon) \
    X(stoneAxe) \
    X(stonePickaxe) \
    X(stonePotIconDone) \
    X(stonePotIconTodo) \
    X(sub) \
    X(switchUI) \
    X(taviskAvatar) \
    X(tealDye) \
    X(tempCelsius) \
    X(tempFahrenheit) \
    X(tempKelvin) \
    X(textCursor) \
    X(tinCopperBundle) \
    X(tinDust) \
    X(tinIngot) \
    X(trash) \
    X(treeIcon) \
    X(turbine) \
    X(upgradeIcon) \
    X(uraniumDust) \
    X(uraniumFissionCell) \
    X(violetDye) \
    X(waterCheatCapsule) \
    X(wheat) \
    X(whiteDye) \
    X(wireActivated) \
    X(wireDeactivated) \
    X(woodPulp) \
    X(worldAdvanced) \
    X(worldBasics) \
    X(yellowDye) \
    X(yellowGreenDye) \

class Material {
public:
    // Attribute bits of the metadata word.
    static constexpr uint32_t FixedColor = 1; // a font sheet whose pixels keep their own colours

    // The name is not copied and must outlive the material; a named material
    // enters the table (replacing an earlier one of the same name) and leaves
    // it when destroyed.
    explicit Material(const char* name, uint8_t grey = 0);
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Logs "Loading material '<name>' ..." and loads "images/<name>.png".
    void load(std::atomic<uint32_t>& progress);
    // Decodes the image file at path (fatal when it cannot) and raises
    // progress by one once the material is complete.
    void load(const std::string& path, std::atomic<uint32_t>& progress);

    // The named material, or null.
    static Material* byName(const std::string& name);
    static const std::unordered_map<std::string, Material*>& materialTable();

    const char* getName() const { return name; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // RGBA bytes, row 0 first; empty until loaded.
    const std::vector<uint8_t>& getPixels() const { return pixels; }
    RGBABytes getGreyColor() const { return greyColor; }
    uint32_t getMetadataWord() const { return metadataWord; }
    void setMetadataWord(uint32_t word) { metadataWord = word; }
    // Takes pixels made in the program (width × height × 4 bytes).
    void setPixels(int width, int height, std::vector<uint8_t> rgba);
    // The size the metadata and addComponent(device, commands, pixels) use.
    void setSize(int width, int height);

    // One uploaded image: its staging buffer (gone once finalized), the image and its view.
    struct Component {
        std::shared_ptr<Vk::Buffer> staging;
        std::shared_ptr<Vk::Image> image;
        std::shared_ptr<Vk::ImageView> view;
    };

    // The GPU steps, in this order on one thread; the commands are recorded
    // into the caller's command buffer and finalize() runs once they are done.
    // Appends an sRGB image of width × height RGBA pixels (copied at once).
    void addComponent(const std::shared_ptr<Vk::Device>& device, Vk::CommandBuffer& commands, const uint8_t* rgba,
                      int width, int height);
    void addComponent(const std::shared_ptr<Vk::Device>& device, Vk::CommandBuffer& commands, const uint8_t* rgba);
    void buildMetadata(const std::shared_ptr<Vk::Device>& device, Vk::CommandBuffer& commands);
    // Binds component i at binding i and the metadata at binding 5; a binding
    // without a component of its own shows component 0.
    void buildDescriptorSet(const std::shared_ptr<Vk::Device>& device);
    // Releases the staging buffers; from now on the descriptor set may be drawn with.
    void finalize();

    // Null until the upload is complete. Render thread.
    Vk::DescriptorSet* descriptorSet() const;
    size_t getComponentCount() const { return components.size(); }
    const Component& getComponent(size_t index) const { return components[index]; }
    const std::shared_ptr<Vk::Buffer>& getMetadataStaging() const { return metadataStaging; }
    // Drops the material's GPU objects (not while a frame may still read them).
    void releaseGpuObjects();
    // Drops the GPU objects of every material (the device is idle and going away).
    static void releaseAllGpuObjects();

#define KELMORVANE_DECLARE_MATERIAL(n) static Material n;
    KELMORVANE_MATERIALS(KELMORVANE_DECLARE_MATERIAL)
#undef KELMORVANE_DECLARE_MATERIAL
    // Built by the graphics context from pixels, not loaded: 1 × 1 white and
    // the 64 × 64 game icon. Neither is in the table.
    static Material white;
    static Material internalGameIcon;

private:
    static std::unordered_map<std::string, Material*>& table();

    const char* name;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> pixels;
    RGBABytes greyColor;
    uint32_t metadataWord = 0;
    std::vector<Component> components;
    std::shared_ptr<Vk::DescriptorPool> descriptorPool;
    std::shared_ptr<Vk::DescriptorSet> set;
    std::shared_ptr<Vk::Buffer> metadataStaging;
    std::shared_ptr<Vk::Buffer> metadataBuffer;
    // Set by finalize on the render thread, read there when drawing.
    std::atomic<bool> ready{false};
    bool tracked = false;
};
